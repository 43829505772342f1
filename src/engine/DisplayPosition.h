#pragma once

#include "engine/DeckEngine.h"

#include <algorithm>

namespace zuv
{
/** What a deck engine published after its last block, as the position rule reads it. */
struct PublishedPlayhead
{
    double positionSec = 0.0;
    bool playing = false;
    double speed = 0.0;       ///< track seconds per second of output
    double blockTimeMs = 0.0; ///< when the block was published, on the hi-res millisecond clock
    bool looping = false;
    double loopInSec = -1.0;
    double loopOutSec = -1.0;
};

/** Where the deck is heard at nowMs, between two blocks: the published position, moved on while
    playing by the speed times the time since the block (at most 0.1 s, never back in time), and
    wrapped back once by the loop's length when that carried it past an active loop's end. Shared
    by everything that shows or stores the playhead, so a hot cue lands where the waveform was. */
[[nodiscard]] inline double displayPositionSec (const PublishedPlayhead& ph, double nowMs) noexcept
{
    double p = ph.positionSec;
    if (ph.playing)
    {
        p += ph.speed * std::clamp ((nowMs - ph.blockTimeMs) * 0.001, 0.0, 0.1);
        if (ph.looping && ph.loopInSec < ph.loopOutSec && ph.loopOutSec <= p)
            p -= ph.loopOutSec - ph.loopInSec;
    }
    return p;
}

/** The engine's published playhead [any thread: relaxed reads of its atomics]. */
[[nodiscard]] inline PublishedPlayhead readPlayhead (const DeckEngine& engine) noexcept
{
    return { engine.positionSec.load(), engine.isPlaying.load(), engine.speed.load(),     engine.blockTimeMs.load(),
             engine.isLooping.load(),   engine.loopInSec.load(), engine.loopOutSec.load() };
}
} // namespace zuv
