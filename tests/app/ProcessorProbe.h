#pragma once

#include "app/QuibeProcessor.h"

namespace zuv
{
/** Steps a processor's 30 Hz timer by hand, so that a test moves the Auto DJ in audio time: the
    processor's own timer is stopped, and the Auto DJ reads every deck's beat exactly as its
    engine published it after the last rendered block, without bringing it up to the wall clock.
    For tests only. */
struct ProcessorProbe
{
    /** Runs one tick of the processor's timer (the Auto DJ step first). */
    static void tick (QuibeProcessor& processor)
    {
        processor.stopTimer();
        processor.autoDj.clockMs = &beforeEveryBlock;
        processor.timerCallback();
    }

private:
    /** A time earlier than any engine's block time: the beat clock adds nothing to a position. */
    static double beforeEveryBlock() noexcept { return 0.0; }
};
} // namespace zuv
