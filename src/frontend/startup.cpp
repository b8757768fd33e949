/*
 * Sets the process-wide settings: defaults first, then the command-line options, parsed with
 * Boost.Program_options and applied one by one, and finally unbuffered output streams. The option
 * descriptions take their shown defaults from the current settings, so set_default_settings must
 * run before apply_command_line. Parse and notifier errors, a negative lag buffer included, end
 * the process with status 1.
 */
#include "frontend/startup.h"

#include <algorithm>
#include <boost/program_options.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "network/backend.h"
#include "util/log.h"
#include "util/settings.h"

namespace po = boost::program_options;

void set_default_settings() {
    ponder_enabled = true;
    // The hardware count is also the ceiling, since apply_thread_option can only lower it.
    thread_count = hardware_thread_count();
    // The largest int value, left in place unless --playouts is given.
    playout_limit = 2147483647;
    nets_enabled = true;
    komi_adjust = false;
    // Centiseconds: 100 is one second.
    move_time_margin = 100;
    gpu_device_ids.clear();
    row_tile_count = 5;
    log_file_name.clear();
    quiet_mode = false;
    gtp_mode = false;

    own_atari_factor = 4.16f;
    own_two_libs_factor = 1.81f;
    opp_atari_factor = 9.03f;
    opp_two_libs_factor = 2.58f;
    self_atari_near_weak_factor = 0.768f;
    self_atari_factor = 0.0326f;
    distant_candidate_factor = 10.89f;
    min_candidate_weight = 0.168f;
    pass_weight = 1.41e-5f;
    first_play_value = 1.1f;
    prior_window_base = 25.44f;
    prior_window_slope = 4.72f;
    puct_coefficient = 1.1f;
    low_prior_penalty = 0.0025f;
    policy_temperature = 0.62f;
    value_weight_early = 0.72f;
    value_weight_late = 0.42f;
    // These come from the build traits; the CPU build gives 10, 3000 and 100.
    value_eval_visits = build_traits.value_eval_visits;
    pattern_child_limit = 13;
    net_reeval_visits = build_traits.net_reeval_visits;
    maturity_visits = build_traits.maturity_visits;
    expand_divisor = 2.0f;
    rave_first_play_value = 0.0f;
    uct_coefficient = 0.0f;
    rave_equivalence = 0.0f;
    rave_prior_bias = 0.0f;
}

namespace {

// A negative margin would let every move overrun its budget by as much.
void refuse_negative_margin(int centiseconds) {
    // Runs as a notifier inside po::notify, so the thrown error reaches apply_command_line's
    // handler and ends the process with status 1.
    if (centiseconds < 0) {
        throw po::error("the argument ('" + std::to_string(centiseconds) +
                        "') for option '--lagbuffer' must not be negative");
    }
}

// The defaults shown by --help are the settings' current values, which is why the defaults must be
// set first.
po::options_description option_description() {
    po::options_description description("Allowed options");
    // clang-format off
    description.add_options()
        ("help,h", "Show commandline options.")
        ("gtp,g", "Enable GTP mode.")
        ("threads,t", po::value<int>()->default_value(thread_count),
         "Number of threads to use.")
        ("playouts,p", po::value<int>(), "Limit number of playouts.")
        ("lagbuffer,b", po::value<int>()->default_value(move_time_margin)
                            ->notifier(refuse_negative_margin),
         "Safety margin for time usage in centiseconds.")
        ("logfile,l", po::value<std::string>(), "File to log input/output to.")
        ("quiet,q", "Disable all diagnostic output.")
        ("komiadjust,k", "Adjust komi one point in my disadvantage (territory scoring).")
        ("noponder", "Disable pondering.")
        ("nonets", "Disable use of neural networks.");
    // The gpu and rowtiles options exist only in the OpenCL build; elsewhere they are unknown and
    // cause a parse error.
    if (build_traits.opencl) {
        description.add_options()
            ("gpu", po::value<std::vector<int>>(),
             "ID of the OpenCL device(s) to use (disables autodetection).")
            ("rowtiles", po::value<int>()->default_value(row_tile_count),
             "Split up the board in # tiles.");
    }
    // clang-format on
    return description;
}

// Only lowers thread_count. A request of 0 runs 1 thread, and one above the current count (say 64
// against 8) is logged and ignored.
void apply_thread_option(int requested) {
    // The search, the playout estimates and the tools need at least one thread.
    requested = std::max(requested, 1);
    if (requested > thread_count) {
        log_printf("Clamping threads to maximum = %d\n", thread_count);
    } else if (requested < thread_count) {
        log_printf("Using %d thread(s).\n", requested);
        thread_count = requested;
    }
}

}  // namespace

void apply_command_line(int argc, char** argv) {
    po::options_description description = option_description();
    po::variables_map vm;
    try {
        // An empty positional description makes any positional argument an error.
        po::positional_options_description no_positionals;
        po::store(po::command_line_parser(argc, argv)
                      .options(description)
                      .positional(no_positionals)
                      .run(),
                  vm);
        // Runs the notifiers, here the lag-buffer check, so it can throw as well.
        po::notify(vm);
    } catch (const std::exception& error) {
        log_printf("ERROR: %s\n", error.what());
        std::exit(1);
    }

    // Help ends the process after parsing but before any option has been applied.
    if (vm.count("help")) {
        std::cout << description << std::endl;
        std::exit(0);
    }
    if (vm.count("quiet")) {
        quiet_mode = true;
    }
    if (vm.count("logfile")) {
        log_file_name = vm["logfile"].as<std::string>();
        std::FILE* opened = open_log_file(log_file_name);
        if (opened == nullptr) {
            // Said even in quiet mode: the program does not start.
            std::fprintf(stderr, "ERROR: cannot open log file %s\n", log_file_name.c_str());
            std::exit(1);
        }
        // The log itself begins with the session that follows.
        log_printf("Logging to %s.\n", log_file_name.c_str());
        log_file = opened;
    }
    gtp_mode = vm.count("gtp") > 0;
    // The threads option always has a value through its default, so this runs on every start.
    apply_thread_option(vm["threads"].as<int>());
    if (vm.count("noponder")) {
        ponder_enabled = false;
    }
    if (vm.count("playouts")) {
        playout_limit = vm["playouts"].as<int>();
    }
    if (vm.count("nonets")) {
        nets_enabled = false;
    }
    if (vm.count("komiadjust")) {
        log_printf("Adjusting komi for territory scoring rules.\n");
        komi_adjust = true;
    }
    int margin = vm["lagbuffer"].as<int>();
    // Only a changed margin is announced; 50 is reported as 0.50s.
    if (margin != move_time_margin) {
        float seconds = margin * 0.01f;
        log_printf("Using per-move time margin of %.2fs.\n", seconds);
        move_time_margin = margin;
    }
    if (build_traits.opencl) {
        if (vm.count("gpu")) {
            gpu_device_ids = vm["gpu"].as<std::vector<int>>();
        }
        // Tiles are held to 1..19, so a request of 25 gives 19.
        int tiles = std::clamp(vm["rowtiles"].as<int>(), 1, 19);
        if (tiles != row_tile_count) {
            log_printf("Splitting the board in %d tiles.\n", tiles);
            row_tile_count = tiles;
        }
    }
}

void make_streams_unbuffered() {
    // Standard output and error get no buffer at the C level, and the C++ streams flush after
    // every operation.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::cout.setf(std::ios::unitbuf);
    std::cerr.setf(std::ios::unitbuf);
}
