#pragma once

#include <memory>
#include <system_error>
#include <thread>
#include <vector>

// Runs body on threads threads, each with its own heap copy of job, which
// the thread frees, and joins them all. When a thread cannot be started, the
// ones already running are joined before the error is passed on: they add to
// totals that live in the caller's frame.
template <typename Job>
void run_job_threads(int threads, const Job& job, void (*body)(Job*)) {
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    try {
        for (int t = 0; t < threads; ++t) {
            auto owned = std::make_unique<Job>(job);
            workers.emplace_back(body, owned.get());
            owned.release();
        }
    } catch (const std::system_error&) {
        for (std::thread& worker : workers) worker.join();
        throw;
    }
    for (std::thread& worker : workers) worker.join();
}
