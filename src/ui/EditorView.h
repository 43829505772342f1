#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace zuv
{
/** What one tick of the editor's 60 Hz timer does beyond the decks, meters and limiter readout,
    which it serves every tick. tick is the count before this tick (0 for the first). */
struct EditorTick
{
    bool autoDjAndLink = false; ///< the Auto DJ bar and the Link toggle: every third tick, from the first
    bool browser = false;       ///< the browser's refresh: every sixth, from the sixth
    bool cpuLoad = false;       ///< the load readout and the top bar's repaint: every thirtieth

    static EditorTick of (int64_t tick) noexcept;
};

/** The load readout at the right of the top bar. */
struct CpuReadout
{
    juce::String text; ///< "CPU 42%": the load in percent, a half rounded to the even neighbour
    juce::Colour colour;

    static constexpr juce::uint32 kHighLoad = 0xFFFF3030;

    /** For a load of 0 .. 1; above 0.8 it turns red. */
    static CpuReadout of (float load);
};

/** The mixer's limiter readout: "LIMIT -" and the reduction with one decimal while it is above
    0.5 dB, else empty (and hidden). */
juce::String limiterText (float reductionDb);
} // namespace zuv
