/*
 * Turns peak gains into a falling level and a held peak per side, and draws them as a column of
 * segments. setLevels advances both by one step per call, so the speed of the fall depends on how
 * often it is called, and it asks for a repaint only on a visible change. paint reads the stored
 * values and changes nothing.
 */
#include "ui/LevelMeter.h"

#include "ui/Colours.h"

#include <cmath>

namespace zuv
{
namespace
{
constexpr float kHalfSegment = 1.0f / 48.0f;
} // namespace

LevelMeter::LevelMeter()
{
    setOpaque (true);
}

float LevelMeter::normalise (float gain) noexcept
{
    // Zero, negative and NaN gains stop here, before the logarithm. A gain of 1 is 0 dB and gives
    // 60 / 63, about 0.952.
    if (! (gain > 0.0f))
        return 0.0f;
    const float n = (juce::jmax (20.0f * std::log10 (gain), -60.0f) + 60.0f) / 63.0f;
    return juce::jlimit (0.0f, 1.0f, n);
}

int LevelMeter::peakSegment (float p) noexcept
{
    if (! (p > 0.02f))
        return 0;
    // Picks the segment whose centre is less than half a step away: 0.952 lies nearest 23 / 24, so
    // it gives 23.
    for (int j = 1; j <= kSegments; ++j)
        if (std::abs (p - (float) j / (float) kSegments) < kHalfSegment)
            return j;
    return 0;
}

void LevelMeter::setLevels (float left, float right)
{
    bool changed = false;
    const float gains[2] = { left, right };

    for (size_t s = 0; s < 2; ++s)
    {
        const float n = normalise (gains[s]);
        const float oldLevel = level[s];
        const int oldSegment = peakSegment (peak[s]);

        // A louder input shows at once, while a quieter one lets the level sink step by step,
        // never below the input.
        level[s] = juce::jmax (level[s] - 0.025f, n);

        // An equal level counts as a new peak, so a steady tone keeps restarting the hold.
        if (n >= peak[s])
        {
            peak[s] = n;
            hold[s] = kHoldUpdates;
        }
        else
        {
            // Counted down to 0 and kept there, so a meter left running never wraps.
            const int32_t before = hold[s];
            hold[s] = juce::jmax (before - 1, 0);
            if (before <= 1)
                peak[s] = juce::jmax (peak[s] - 0.01f, 0.0f);
        }

        changed = changed || std::abs (level[s] - oldLevel) > 0.001f || peakSegment (peak[s]) != oldSegment;
    }

    if (changed)
        repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    g.fillAll (colours::background);

    const int columns = stereo ? 2 : 1;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float cw = (w - 2.0f - (float) (columns - 1)) / (float) columns;
    const float sh = (h - 2.0f) / (float) kSegments;
    // Leaves only after the background fill, because an opaque component must cover its bounds
    // even when no column fits.
    if (cw <= 0.0f)
        return;

    for (int c = 0; c < columns; ++c)
    {
        const float x = 1.0f + (float) c * (cw + 1.0f);
        const float lv = level[(size_t) c], pk = peak[(size_t) c];

        for (int j = 1; j <= kSegments; ++j)
        {
            const float f = (float) j / (float) kSegments;
            const bool lit = lv >= f - kHalfSegment || (std::abs (pk - f) < kHalfSegment && pk > 0.02f);
            // With 24 segments, 23 and 24 are red, 20 to 22 amber and the rest green.
            const juce::Colour on (f > 0.95f ? 0xFFFF3030 : (f > 0.82f ? 0xFFFFB347 : 0xFF4FD18B));

            g.setColour (lit ? on : colours::stepOff);
            g.fillRect (x, (h - 1.0f) - (float) j * sh + 0.5f, cw, sh - 1.0f);
        }
    }
}
} // namespace zuv
