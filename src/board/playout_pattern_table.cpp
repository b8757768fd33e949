/*
 * Builds the playout pattern table. Every raw 20-bit pattern code, for each colour to move, gets
 * the weight of its canonical code, scaled by the tuning gene of that code's group. The
 * constructor also derives the draw density and the weak-string limit from the genes. install
 * swaps the process-wide pointer, and ensure_playout_patterns builds the default table only when
 * none is installed yet.
 */
#include "board/playout_pattern_table.h"

#include <algorithm>
#include <cmath>

#include "board/board.h"
#include "board/playout_policy.h"

PlayoutPatternTable* playout_patterns = nullptr;

PlayoutPatternTable::PlayoutPatternTable()
    : PlayoutPatternTable(playout_pattern_codes, playout_pattern_weights, PLAYOUT_PATTERN_COUNT) {}

PlayoutPatternTable::PlayoutPatternTable(const std::int32_t* codes, const float* row_weights,
                                         int row_count) {
    for (int gene = 0; gene < TUNING_GENE_COUNT; ++gene) {
        genes[gene] = tuning_gene(tuning_genes, gene);
    }
    // The max keeps at least one empty point per draw, even if the quotient rounds to zero.
    // Otherwise the draw count in the global move choice would divide by zero.
    empty_points_per_draw = std::max(
        1, static_cast<int>(std::lround(EMPTY_POINTS_PER_DRAW / genes[GENE_DRAW_DENSITY])));
    weak_string_limit =
        static_cast<int>(std::lround(WEAK_STRING_LIMIT * genes[GENE_WEAK_STRING_LIMIT]));

    weights[BLACK].resize(PATTERN_CODE_COUNT);
    weights[WHITE].resize(PATTERN_CODE_COUNT);

    // Canonical codes are 20-bit, so a direct array serves as the map from
    // code to weight; a code listed twice keeps its first weight.
    std::vector<float> weight_of_code(PATTERN_CODE_COUNT, 1.0f);
    std::vector<bool> listed(PATTERN_CODE_COUNT, false);
    for (int row = 0; row < row_count; ++row) {
        const int code = codes[row];
        // Rows with out-of-range codes are skipped, as are repeated codes, so only the first row
        // for a code sets its weight.
        if (code < 0 || code >= PATTERN_CODE_COUNT || listed[code]) continue;
        listed[code] = true;
        weight_of_code[code] = row_weights[row];
    }
    auto lookup = [&](int code) {
        // The listed or default weight is multiplied by the gene at GENE_FIRST_PATTERN_GROUP plus
        // the code's group.
        return weight_of_code[code] * genes[GENE_FIRST_PATTERN_GROUP + pattern_group(code)];
    };

    // Every raw code, possible on a real board or not, is laid out around the
    // centre of a 3x3 board and canonicalised from both sides.
    Board scratch;
    scratch.set_size(3);
    const int width = scratch.size + 2;
    // The board is 5 wide including its border, so the centre is at 2 * 5 + 2 = 12 and its
    // neighbours are 6, 7, 8, 11, 13, 16, 17 and 18.
    const int centre = 2 * width + 2;
    const int neighbors[8] = {centre - width - 1, centre - width,    centre - width + 1,
                              centre - 1,         centre + 1,        centre + width - 1,
                              centre + width,     centre + width + 1};
    for (int code = 0; code < PATTERN_CODE_COUNT; ++code) {
        for (int i = 0; i < 8; ++i) {
            // Neighbour i takes the two bits at 14 - 2i, the same layout pattern_code reads:
            // top-left at bits 14 and 15, down to bottom-right at bits 0 and 1.
            scratch.point_color[neighbors[i]] =
                static_cast<std::uint8_t>((code >> (14 - 2 * i)) & 3);
        }
        // The four atari bits come straight from the code's top bits, not from the scratch board.
        // The white-to-move entry swaps colours first, so both colours share the canonical codes
        // of the list.
        weights[BLACK][code] = lookup(scratch.canonical_code(centre, code >> 16, false));
        weights[WHITE][code] = lookup(scratch.canonical_code(centre, code >> 16, true));
    }
}

void PlayoutPatternTable::install(std::unique_ptr<PlayoutPatternTable> table) {
    PlayoutPatternTable* previous = playout_patterns;
    // The new table is published before the previous one is deleted, so the pointer never refers
    // to freed memory.
    playout_patterns = table.release();
    delete previous;
}

void ensure_playout_patterns() {
    if (playout_patterns == nullptr) {
        PlayoutPatternTable::install(std::make_unique<PlayoutPatternTable>());
    }
}
