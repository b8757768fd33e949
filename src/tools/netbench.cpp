#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "board/game.h"
#include "board/game_clock.h"
#include "network/network.h"
#include "tools/tool_commands.h"
#include "util/job_threads.h"
#include "util/log.h"
#include "util/settings.h"

namespace {

constexpr int NETBENCH_PREDICTIONS = 2000;
constexpr int NETBENCH_EVALUATIONS = 10000;

// Runs total evaluations split over thread_count threads running body and
// returns the wall-clock centiseconds, thread start and join included.
int time_threads(const Game& game, int total, void (*body)(NetbenchJob*)) {
    const int threads = thread_count;
    const int per_thread = (total + threads - 1) / threads;
    const Timestamp start = now();
    run_job_threads(threads, NetbenchJob{per_thread, &game}, body);
    // A run shorter than the clock's resolution counts as one centisecond
    // rather than dividing by zero.
    return std::max(1, elapsed_centiseconds(start, now()));
}

}  // namespace

void cmd_netbench(Game& game, const CommandId& id, const std::string&) {
    ensure_networks_ready();
    const int policy_cs = time_threads(game, NETBENCH_PREDICTIONS, netbench_policy_thread);
    log_printf("%5d predictions in %5.2f seconds -> %d p/s\n", NETBENCH_PREDICTIONS,
               policy_cs * 0.01, static_cast<int>(200000.0 / policy_cs));
    const int value_cs = time_threads(game, NETBENCH_EVALUATIONS, netbench_value_thread);
    log_printf("%5d evaluations in %5.2f seconds -> %d p/s\n", NETBENCH_EVALUATIONS,
               value_cs * 0.01, static_cast<int>(1000000.0 / value_cs));
    gtp_reply_ok(id, "%s", "");
}
