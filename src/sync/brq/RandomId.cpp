/*
 * Makes non-zero 64-bit ids by seeding a generator with two 32-bit draws mixed with the clock.
 * randomId draws from the system device; when that cannot be opened it passes a draw that throws,
 * so both kinds of failure end in the same fallback inside randomIdWith.
 */
#include "sync/brq/RandomId.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <unistd.h>

namespace brq
{
namespace
{
uint64_t steadyNanos() noexcept
{
    using namespace std::chrono;
    return (uint64_t) duration_cast<nanoseconds> (steady_clock::now().time_since_epoch()).count();
}

uint64_t mix (uint64_t x) noexcept
{
    // splitmix64's finaliser: spreads every input bit over the whole word.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

/** Whatever varies between processes and calls when no random device answers. */
uint64_t fallbackEntropy() noexcept
{
    static std::atomic<uint64_t> counter { 0 };
    int local = 0;
    uint64_t e = mix (steadyNanos());
    e = mix (e ^ (uint64_t) std::chrono::system_clock::now().time_since_epoch().count());
    // The shift puts the process id in the upper half; mixing after each input keeps one from
    // simply cancelling another.
    e = mix (e ^ ((uint64_t)::getpid() << 32));
    e = mix (e ^ (uint64_t) std::hash<std::thread::id>() (std::this_thread::get_id()));
    e = mix (e ^ (uint64_t) reinterpret_cast<uintptr_t> (&local));
    // The counter separates calls that see the same clock values on the same thread.
    e = mix (e ^ counter.fetch_add (1, std::memory_order_relaxed));
    return e;
}
} // namespace

uint64_t randomIdWith (const std::function<uint32_t()>& draw)
{
    uint64_t drawn = 0;
    try
    {
        const uint64_t high = draw();
        const uint64_t low = draw();
        // Draws of 1 and 2 give 0x0000000100000002.
        drawn = (high << 32) | low;
    }
    catch (...)
    {
        drawn = fallbackEntropy();
    }

    std::mt19937_64 generator (drawn ^ steadyNanos());
    for (;;)
    {
        const auto id = generator();
        // Zero is not a usable id: decode rejects a message whose sender is 0.
        if (id != 0)
            return id;
    }
}

uint64_t randomId()
{
    try
    {
        std::random_device device ("/dev/urandom");
        return randomIdWith ([&device] { return (uint32_t) device(); });
    }
    catch (...)
    {
        return randomIdWith ([]() -> uint32_t { throw std::runtime_error ("no random device"); });
    }
}
} // namespace brq
