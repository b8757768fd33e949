#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "board/game.h"
#include "board/game_clock.h"
#include "board/playout.h"
#include "frontend/commands.h"
#include "util/log.h"
#include "util/settings.h"

// The nominal game count of the benchmark, whatever the rounding per thread.
constexpr int BENCH_GAMES = 200000;

void cmd_bench(Game& game, int id, const std::string&) {
    const int threads = std::max(1, thread_count);
    const int games_per_thread = (BENCH_GAMES + threads - 1) / threads;
    float length_sum = 0.0f;
    float score_sum = 0.0f;
    const int size = game.size;

    const Timestamp start = now();
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    try {
        for (int t = 0; t < threads; ++t) {
            auto job = std::make_unique<BenchJob>(BenchJob{games_per_thread, &game, &length_sum,
                                                           &score_sum, 2 * size * size,
                                                           size * size / 3, size});
            workers.emplace_back(bench_playout_thread, job.get());
            job.release();
        }
    } catch (const std::system_error& error) {
        // The threads already running use the totals on this stack frame.
        for (std::thread& worker : workers) worker.join();
        throw std::system_error(error.code(), "thread constructor failed");
    }
    for (std::thread& worker : workers) worker.join();
    const Timestamp end = now();

    // A run too short for the clock's resolution is reported as one
    // centisecond rather than divided by zero.
    const int centiseconds = std::max(1, elapsed_centiseconds(start, end));
    const float rate = 20000000.0f / static_cast<float>(centiseconds);
    log_printf("%d games in %5.2f seconds -> %d g/s (%d g/s per thread)\n", BENCH_GAMES,
               centiseconds * 0.01, static_cast<int>(rate),
               static_cast<int>(rate / static_cast<float>(threads)));
    log_printf("Avg Len: %5.2f Score: %f\n", static_cast<double>(length_sum * 0.000005f),
               static_cast<double>(score_sum * 0.000005f));
    reply_tool_end(id);
}
