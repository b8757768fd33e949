// Board update speed: Position::play and position copies on 19x19 games of
// random moves, and the allocations they make (there should be none).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "board/board.h"
#include "board/position.h"
#include "board/zobrist.h"

namespace {

std::size_t allocation_count = 0;

}  // namespace

// Replacing the global allocator pairs malloc with operator delete's free,
// which GCC flags once the replacements are inlined into their callers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    // Counts every allocation made through this replacement, including ones inside the timed
    // loops; the benchmarks read the count before and after a loop and report the difference.
    ++allocation_count;
    // A zero-byte request is rounded up to one byte, so malloc never gets a zero size and returns
    // no null that would be mistaken for failure and throw bad_alloc.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

// Both the plain and the sized delete are replaced so that every block from the malloc-based
// operator new goes back through free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

#pragma GCC diagnostic pop

namespace {

struct RecordedGame {
    std::vector<int> colors;
    std::vector<int> moves;
};

// Playout-like games: random legal moves that do not fill the mover's own
// eyes, until both sides pass or the game grows absurdly long.
const std::vector<RecordedGame>& recorded_games() {
    // The games are built once, on the first call, in a function-local static; all benchmarks then
    // replay the same moves, and the fixed seed gives the same games on every run.
    static const std::vector<RecordedGame> games = [] {
        // The Zobrist keys are set up before any Position is made, so the hashes used by play are
        // defined.
        init_zobrist_keys();
        std::mt19937 rng(20240601);
        std::vector<RecordedGame> result;
        for (int g = 0; g < 64; ++g) {
            Position position;
            position.set_size_and_rehash(19);
            RecordedGame game;
            int passes = 0;
            // A game ends after two passes in a row or once 1000 moves are recorded, whichever
            // comes first.
            while (passes < 2 && game.moves.size() < 1000) {
                const int color = position.side_to_move;
                std::vector<int> moves = position.legal_moves(color);
                // The last entry of legal_moves is dropped before filtering; if no candidate is
                // left after the eye filter, the mover passes.
                moves.pop_back();
                std::erase_if(moves, [&](int v) { return position.is_eye_point(color, v); });
                const int move = moves.empty() ? PASS_MOVE : moves[rng() % moves.size()];
                // Any real move resets the count, so only consecutive passes end the game.
                passes = move == PASS_MOVE ? passes + 1 : 0;
                position.play(color, move);
                // Colour and move are stored side by side, so index i of both vectors replays move
                // i exactly.
                game.colors.push_back(color);
                game.moves.push_back(move);
            }
            result.push_back(std::move(game));
        }
        return result;
    }();
    return games;
}

Position empty_19() {
    Position position;
    position.set_size_and_rehash(19);
    return position;
}

std::size_t total_moves() {
    std::size_t moves = 0;
    for (const auto& game : recorded_games()) moves += game.moves.size();
    return moves;
}

// One copy of the empty board per game, then every move with Position::play.
void BM_PositionPlay(benchmark::State& state) {
    const auto& games = recorded_games();
    // The empty 19x19 position is built and hashed outside the timed loop, so set_size_and_rehash
    // is not measured; each game starts from a copy of it.
    const Position start = empty_19();
    const std::size_t moves_per_round = total_moves();
    // The baseline is taken after all setup, so the allocations from building games and the start
    // position are not counted.
    const std::size_t allocations_before = allocation_count;
    for (auto _ : state) {
        for (const auto& game : games) {
            Position position = start;
            for (std::size_t i = 0; i < game.moves.size(); ++i)
                position.play(game.colors[i], game.moves[i]);
            // Reading the hash after each game keeps the compiler from discarding the replayed
            // moves.
            benchmark::DoNotOptimize(position.full_hash);
        }
    }
    const std::size_t allocations = allocation_count - allocations_before;
    // Moves are counted as all recorded moves times the iterations; for example, 20000 moves per
    // round over 50 iterations gives 1,000,000 moves, which kIsRate divides by elapsed time.
    const double moves =
        static_cast<double>(moves_per_round) * static_cast<double>(state.iterations());
    state.counters["moves/s"] = benchmark::Counter(moves, benchmark::Counter::kIsRate);
    // Allocations in the timed loop divided by moves played; a value above zero means play or the
    // copy allocated.
    state.counters["allocs/move"] = static_cast<double>(allocations) / moves;
}
BENCHMARK(BM_PositionPlay)->Unit(benchmark::kMillisecond);

// The same games through the unhashed Board::place_stone of the playouts.
void BM_BoardPlaceStone(benchmark::State& state) {
    const auto& games = recorded_games();
    const Position start = empty_19();
    const std::size_t moves_per_round = total_moves();
    const std::size_t allocations_before = allocation_count;
    for (auto _ : state) {
        for (const auto& game : games) {
            // The board is initialised from the empty Position, so each game starts from the same
            // 19x19 empty board.
            Board board = start;
            bool captured = false;
            for (std::size_t i = 0; i < game.moves.size(); ++i) {
                // Passes are skipped because place_stone is only given board points.
                if (game.moves[i] != PASS_MOVE)
                    board.place_stone(game.colors[i], game.moves[i], captured);
            }
            benchmark::DoNotOptimize(board.empty_count);
            // captured is updated by reference across all moves and kept live here so the calls
            // that set it are not removed.
            benchmark::DoNotOptimize(captured);
        }
    }
    const std::size_t allocations = allocation_count - allocations_before;
    const double moves =
        static_cast<double>(moves_per_round) * static_cast<double>(state.iterations());
    state.counters["moves/s"] = benchmark::Counter(moves, benchmark::Counter::kIsRate);
    state.counters["allocs/move"] = static_cast<double>(allocations) / moves;
}
BENCHMARK(BM_BoardPlaceStone)->Unit(benchmark::kMillisecond);

// A fresh copy of the position before every move, as a search descent makes
// one per simulation: copy + play per move.
void BM_CopyThenPlay(benchmark::State& state) {
    // Only the first recorded game is used, replayed move by move from stored snapshots.
    const RecordedGame& game = recorded_games().front();
    std::vector<Position> snapshots;
    Position position = empty_19();
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        // The snapshot is taken before the move, so snapshots[i] is the position on which move i
        // is played.
        snapshots.push_back(position);
        position.play(game.colors[i], game.moves[i]);
    }
    const std::size_t allocations_before = allocation_count;
    for (auto _ : state) {
        for (std::size_t i = 0; i < game.moves.size(); ++i) {
            Position copy = snapshots[i];
            copy.play(game.colors[i], game.moves[i]);
            benchmark::DoNotOptimize(copy.full_hash);
        }
    }
    const std::size_t allocations = allocation_count - allocations_before;
    // Each iteration plays exactly the first game's moves, once each.
    const double moves =
        static_cast<double>(game.moves.size()) * static_cast<double>(state.iterations());
    state.counters["moves/s"] = benchmark::Counter(moves, benchmark::Counter::kIsRate);
    state.counters["allocs/move"] = static_cast<double>(allocations) / moves;
}
BENCHMARK(BM_CopyThenPlay)->Unit(benchmark::kMicrosecond);

void BM_PositionCopy(benchmark::State& state) {
    const RecordedGame& game = recorded_games().front();
    Position position = empty_19();
    // Only the first half of the game is played, so the copied position is a mid-game board; a
    // 301-move game gives 150 moves played.
    for (std::size_t i = 0; i < game.moves.size() / 2; ++i)
        position.play(game.colors[i], game.moves[i]);
    for (auto _ : state) {
        Position copy = position;
        benchmark::DoNotOptimize(copy.empty_count);
        // ClobberMemory forces the copy's writes to be treated as observable, so the copy is not
        // elided.
        benchmark::ClobberMemory();
    }
    state.counters["copies/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PositionCopy);

}  // namespace

BENCHMARK_MAIN();
