#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

namespace zuv
{
/** A segmented peak meter: 24 segments over -60 .. +3 dB, one column (a channel strip) or two
    (left and right, the master). The interface's 60 Hz timer feeds it the peak of each side since
    the previous update; the shown level falls 0.025 of full scale per update and a held peak
    waits 40 updates, then falls 0.01 per update.

    It repaints when a shown level moves by more than 0.001 or the held-peak segment moves or goes
    out, so a silent channel's last peak does not stay lit. It fills its bounds and says so
    (opaque), so its repaints stop at it instead of repainting the panels beneath. [message thread] */
class LevelMeter : public juce::Component
{
public:
    static constexpr int kSegments = 24;
    static constexpr int kHoldUpdates = 40;

    LevelMeter();

    /** One update with the linear peak gain of each side. */
    void setLevels (float left, float right);

    void paint (juce::Graphics& g) override;

    /** 0 .. 1 of the scale (0 = -60 dB, 1 = +3 dB), side 0 left, 1 right. */
    float displayedLevel (int side) const noexcept { return level[(size_t) side]; }
    float heldPeak (int side) const noexcept { return peak[(size_t) side]; }

    /** A gain on the meter's scale: -60 dB and below give 0, +3 dB and above 1. */
    static float normalise (float gain) noexcept;

    /** The segment (1 .. 24) a held peak lights, or 0 when it lights none. */
    static int peakSegment (float peak) noexcept;

    /** Two columns (left, right) instead of one (left). The owner sets it after construction. */
    bool stereo = false;

private:
    std::array<float, 2> level {}, peak {};
    std::array<int32_t, 2> hold {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace zuv
