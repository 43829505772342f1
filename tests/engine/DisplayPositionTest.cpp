/*
 * Checks the position shown between audio blocks, which is worked out from the last published
 * playhead and the current time. The first test feeds hand-made playheads to the calculation; the
 * second goes through readPlayhead to show that the engine's published values reach it.
 */
#include "engine/DisplayPosition.h"

#include <gtest/gtest.h>

TEST (DisplayPosition, MovesOnFromTheLastBlockWhilePlayingAndWrapsAnActiveLoopOnce)
{
    struct Case
    {
        const char* name;
        // In order: position, playing, speed and block time in ms, then loop on, loop in and loop
        // out. Rows that stop after four values have no active loop.
        zuv::PublishedPlayhead playhead;
        double nowMs, expected;
    };
    // Blocks published at 1000 ms.
    const Case cases[] = {
        { "stopped: the published position", { 10.0, false, 1.0, 1000.0 }, 1050.0, 10.0 },
        { "playing 50 ms on", { 10.0, true, 1.0, 1000.0 }, 1050.0, 10.05 },
        { "at its speed", { 10.0, true, 1.5, 1000.0 }, 1050.0, 10.075 },
        { "at most 0.1 s on", { 10.0, true, 1.0, 1000.0 }, 1500.0, 10.1 },
        { "never back in time", { 10.0, true, 1.0, 1000.0 }, 900.0, 10.0 },
        { "past the loop's end: back by its length", { 11.99, true, 1.0, 1000.0, true, 10.0, 12.0 }, 1050.0, 10.04 },
        { "before the loop's end", { 11.9, true, 1.0, 1000.0, true, 10.0, 12.0 }, 1050.0, 11.95 },
        { "a loop that is not on", { 11.99, true, 1.0, 1000.0, false, 10.0, 12.0 }, 1050.0, 12.04 },
        { "a loop without length", { 11.99, true, 1.0, 1000.0, true, 12.0, 12.0 }, 1050.0, 12.04 },
        { "stopped past the loop's end", { 12.5, false, 0.0, 1000.0, true, 10.0, 12.0 }, 1050.0, 12.5 },
    };
    // For the loop row, 11.99 + 0.05 = 12.04 is past the end at 12, so the length of 2 is taken
    // off and 10.04 remains.
    for (const auto& c : cases)
        EXPECT_NEAR (zuv::displayPositionSec (c.playhead, c.nowMs), c.expected, 1.0e-12) << c.name;
}

TEST (DisplayPosition, ReadsTheEnginesPublishedState)
{
    zuv::DeckEngine engine;
    engine.positionSec = 3.0;
    engine.isPlaying = true;
    engine.speed = 2.0;
    engine.blockTimeMs = 500.0;
    engine.isLooping = true;
    engine.loopInSec = 1.0;
    engine.loopOutSec = 3.1;
    // 3 + 2 x 0.1 = 3.2, past the loop's end: 1.1.
    EXPECT_NEAR (zuv::displayPositionSec (zuv::readPlayhead (engine), 700.0), 1.1, 1.0e-12);
}
