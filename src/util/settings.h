#pragma once

#include <string>
#include <vector>

// Process-wide settings, given their start values by set_default_settings()
// and changed only by the command-line options during start-up.
extern bool ponder_enabled;
extern int thread_count;
extern int playout_limit;
extern bool nets_enabled;
extern bool komi_adjust;
extern int move_time_margin;  // centiseconds
extern std::vector<int> gpu_device_ids;
extern int row_tile_count;
extern std::string log_file_name;
extern bool quiet_mode;
// GTP mode answers every command line exactly once; the console loop lets
// some commands speak through diagnostics alone.
extern bool gtp_mode;

// Tuning constants, set once at start-up. The last four are written by every
// search instead.
extern float own_atari_factor;
extern float own_two_libs_factor;
extern float opp_atari_factor;
extern float opp_two_libs_factor;
extern float self_atari_near_weak_factor;
extern float self_atari_factor;
extern float distant_candidate_factor;
extern float min_candidate_weight;
extern float pass_weight;
extern float first_play_value;
extern float prior_window_base;
extern float prior_window_slope;
extern float puct_coefficient;
extern float low_prior_penalty;
extern float policy_temperature;
extern float value_weight_early;
extern float value_weight_late;
extern int value_eval_visits;
extern int pattern_child_limit;
extern int net_reeval_visits;
extern int maturity_visits;
extern float expand_divisor;
extern float rave_first_play_value;
extern float uct_coefficient;
extern float rave_equivalence;
extern float rave_prior_bias;

// The most threads the engine uses, whatever the hardware reports.
constexpr int MAX_THREADS = 128;

// Number of CPUs this process may run on (its affinity mask), capped at
// MAX_THREADS and never below 1.
int hardware_thread_count();
