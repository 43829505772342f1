#pragma once

#include <atomic>

namespace zuv
{
/** Raises a peak meter to value when value is higher [audio thread]. A compare-exchange loop,
    so a reader's reset (an exchange with 0) between the load and the store is never lost. */
inline void raisePeak (std::atomic<float>& meter, float value) noexcept
{
    float seen = meter.load (std::memory_order_relaxed);
    while (value > seen && ! meter.compare_exchange_weak (seen, value, std::memory_order_relaxed))
    {
    }
}

/** Takes the largest peak since the last reading and resets the meter [message thread]. */
inline float takePeak (std::atomic<float>& meter) noexcept
{
    return meter.exchange (0.0f, std::memory_order_relaxed);
}
} // namespace zuv
