#pragma once

#include <atomic>

// Adds delta to a float shared between threads with a compare-and-swap loop,
// for totals that threads add to once at their end.
inline void atomic_add_float(float* target, float delta) {
    std::atomic_ref<float> shared(*target);
    float expected = shared.load(std::memory_order_relaxed);
    while (!shared.compare_exchange_weak(expected, expected + delta, std::memory_order_relaxed)) {
    }
}
