/*
 * Holds the storage for the process-wide settings and tuning constants declared in settings.h, and
 * counts the CPUs the engine may use. Each global here starts zero-initialised, as every
 * namespace-scope object without an initialiser does, until set_default_settings() gives it its
 * start value.
 */
#include "util/settings.h"

#include <sched.h>

#include <algorithm>
#include <thread>

bool ponder_enabled;
int thread_count;
int playout_limit;
bool nets_enabled;
bool komi_adjust;
int move_time_margin;
std::vector<int> gpu_device_ids;
int row_tile_count;
std::string log_file_name;
bool quiet_mode;
bool gtp_mode;

float own_atari_factor;
float own_two_libs_factor;
float opp_atari_factor;
float opp_two_libs_factor;
float self_atari_near_weak_factor;
float self_atari_factor;
float distant_candidate_factor;
float min_candidate_weight;
float pass_weight;
float first_play_value;
float prior_window_base;
float prior_window_slope;
float puct_coefficient;
float low_prior_penalty;
float policy_temperature;
float value_weight_early;
float value_weight_late;
int value_eval_visits;
int pattern_child_limit;
int net_reeval_visits;
int maturity_visits;
float expand_divisor;
float rave_first_play_value;
float uct_coefficient;
float rave_equivalence;
float rave_prior_bias;

int hardware_thread_count() {
    // A container or taskset may give the process fewer CPUs than the
    // machine has; more threads than those only take turns on them.
    cpu_set_t allowed;
    // With pid 0 the call asks about the calling thread; if it fails, hardware_concurrency()
    // answers instead, and that may be 0 when the count is unknown, which the clamp below turns
    // into 1.
    int reported = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                       ? CPU_COUNT(&allowed)
                       : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(reported, 1, MAX_THREADS);
}
