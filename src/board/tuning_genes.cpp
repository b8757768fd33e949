/*
 * Keeps the gene list the playout policy is built from, starting as a copy of the compiled-in
 * table. Also sorts canonical 3x3 codes into the 48 pattern groups whose genes scale them.
 * pattern_group counts the eight 2-bit point codes in the low 16 bits, then checks the four atari
 * flags.
 */
#include "board/tuning_genes.h"

#include <algorithm>

#include "board/board.h"

// Generated from data/tuning_genes.txt.
extern const float compiled_tuning_genes[];
extern const std::size_t compiled_tuning_gene_count;

std::vector<float> tuning_genes(compiled_tuning_genes,
                                compiled_tuning_genes + compiled_tuning_gene_count);

float tuning_gene(const std::vector<float>& genes, int index) {
    // A negative index becomes huge in the cast, so it also reads 1.0.
    return static_cast<std::size_t>(index) < genes.size() ? genes[static_cast<std::size_t>(index)]
                                                          : 1.0f;
}

namespace {

constexpr int ATARI_GROUPS = 0;
constexpr int CENTRE_GROUPS = 9;
constexpr int EDGE_GROUPS = 25;
constexpr int CORNER_GROUPS = 40;

// The side neighbours' atari bits and the shifts of their point codes.
struct SideNeighbor {
    int atari_bit;
    int point_shift;
};
// The atari flags are bits 16..19, one per side neighbour, each paired with that neighbour's
// point-code shift.
constexpr SideNeighbor SIDE_NEIGHBORS[4] = {{19, 12}, {18, 8}, {17, 6}, {16, 2}};

}  // namespace

int pattern_group(int canonical_code) {
    int counts[4] = {0, 0, 0, 0};
    for (int shift = 0; shift < 16; shift += 2) ++counts[(canonical_code >> shift) & 3];
    const int edge_kind = counts[OFF_BOARD] == 0 ? 0 : counts[OFF_BOARD] <= 4 ? 1 : 2;

    bool own_atari = false;
    bool opponent_atari = false;
    for (const SideNeighbor& side : SIDE_NEIGHBORS) {
        if (((canonical_code >> side.atari_bit) & 1) == 0) continue;
        const int color = (canonical_code >> side.point_shift) & 3;
        own_atari = own_atari || color == BLACK;
        opponent_atari = opponent_atari || color == WHITE;
    }
    if (own_atari || opponent_atari) {
        const int kind = own_atari && opponent_atari ? 2 : opponent_atari ? 1 : 0;
        // Example: an opponent string in atari on the edge gives 0 + 1*3 + 1 = 4.
        return ATARI_GROUPS + kind * 3 + edge_kind;
    }

    const int own = counts[BLACK];
    const int opponent = counts[WHITE];
    switch (edge_kind) {
        case 0:
            return CENTRE_GROUPS + std::min(own, 3) * 4 + std::min(opponent, 3);
        case 1:
            // Example: 3+ own and 3+ opponent stones would give 15, which is capped at 14, the
            // last edge group.
            return EDGE_GROUPS + std::min(std::min(own, 3) * 4 + std::min(opponent, 3), 14);
        default:
            return CORNER_GROUPS + std::min(std::min(own, 2) * 3 + std::min(opponent, 2), 7);
    }
}
