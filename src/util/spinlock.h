#pragma once

#include <atomic>
#include <cstdint>

// A one-byte lock for critical sections of a few hundred instructions that
// never block inside: taking it is an exchange loop, releasing it a plain
// store of 0. It meets the Lockable requirements, so std::lock_guard works.
class Spinlock {
  public:
    void lock() noexcept {
        while (flag_.exchange(1, std::memory_order_acquire) != 0) {
            // Wait on a plain load so the cache line stays shared until the
            // holder lets go, instead of bouncing it with more exchanges.
            while (flag_.load(std::memory_order_relaxed) != 0) {
                relax();
            }
        }
    }

    bool try_lock() noexcept { return flag_.exchange(1, std::memory_order_acquire) == 0; }

    void unlock() noexcept { flag_.store(0, std::memory_order_release); }

  private:
    static void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<std::uint8_t> flag_{0};
};

static_assert(sizeof(Spinlock) == 1);
