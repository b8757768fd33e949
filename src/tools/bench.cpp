#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "board/game.h"
#include "board/game_clock.h"
#include "board/playout.h"
#include "tools/tool_commands.h"
#include "util/job_threads.h"
#include "util/log.h"
#include "util/settings.h"

// The nominal game count of the benchmark, whatever the rounding per thread.
constexpr int BENCH_GAMES = 200000;

void cmd_bench(Game& game, const CommandId& id, const std::string&) {
    const int threads = std::max(1, thread_count);
    const int games_per_thread = (BENCH_GAMES + threads - 1) / threads;
    float length_sum = 0.0f;
    float score_sum = 0.0f;
    const int size = game.size;

    const Timestamp start = now();
    run_job_threads(threads,
                    BenchJob{games_per_thread, &game, &length_sum, &score_sum, 2 * size * size,
                             size * size / 3, size},
                    bench_playout_thread);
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
