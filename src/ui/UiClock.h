#pragma once

#include <cstdint>

namespace zuv
{
/** The interface's clock, in one place so tests can set it. Both readings run on one steady
    clock: nowMs in whole milliseconds (hold times, double-click windows), hiResMs with a fraction
    and on the same scale as the deck engines' published blockTimeMs, so a view can extrapolate a
    deck's position from the last block. A Fake replaces both while it lives. [message thread] */
class UiClock
{
public:
    static uint32_t nowMs() noexcept;
    static double hiResMs() noexcept;

    /** A clock the test sets and advances; the real one is back once the last Fake has gone. */
    class Fake
    {
    public:
        explicit Fake (double startMs = 1000.0);
        ~Fake();

        Fake (const Fake&) = delete;
        Fake& operator= (const Fake&) = delete;

        void set (double ms) noexcept { timeMs = ms; }
        void advance (double ms) noexcept { timeMs += ms; }
        double ms() const noexcept { return timeMs; }

    private:
        double timeMs;
        Fake* previous;
    };
};
} // namespace zuv
