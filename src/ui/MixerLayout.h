#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace zuv
{
/** Where the mixer panel's widgets, captions and letters go at a given size, in panel
    coordinates.

    The panel keeps 6 px free on every side. The crossfader runs along the bottom 40 px; above it
    a 20 px header holds the strip letters, and the body below the header holds deck A's strip at
    the left, deck B's at the right and the centre column between them. Each strip has five knob
    rows (gain, high, mid, low, filter) with their captions on the outer side and the three kill
    buttons under the captions of the EQ rows, then the CUE button, then the channel fader with
    its meter on the inner side. The centre column stacks the master, cue mix and cue volume
    knobs, QUANT, and the master meter with the limiter readout over its foot.

    Every slice is taken with the rectangle's removeFrom... calls, which never take more than is
    left, so a panel too short for its rows gives the later rows, the CUE buttons, the meters and
    the faders a height of 0, never a negative one. */
struct MixerLayout
{
    /** The knob rows of a strip, top to bottom. */
    enum Row
    {
        gainRow,
        highRow,
        midRow,
        lowRow,
        filterRow,
        numRows
    };

    struct Strip
    {
        juce::Rectangle<int> area;                          ///< the strip's part of the body
        std::array<juce::Rectangle<int>, numRows> knobs;    ///< the knob beside each caption
        std::array<juce::Rectangle<int>, numRows> captions; ///< where the panel draws each caption
        std::array<juce::Rectangle<int>, 3> kills;          ///< high, mid, low kill buttons
        juce::Rectangle<int> cue, meter, fader;
    };

    int knobRowHeight = 0;
    std::array<Strip, 2> strips; ///< deck A, deck B
    juce::Rectangle<int> master, cueMix, cueVol, quantize, masterMeter;
    juce::Rectangle<int> limiter; ///< over the foot of the master meter
    juce::Rectangle<int> crossfader;
    std::array<juce::Rectangle<int>, 2> letters;           ///< "A" and "B" in the header
    std::array<juce::Rectangle<int>, 2> crossfaderLetters; ///< "A" and "B" at the crossfader's ends

    /** The kill button in a knob row, or -1 for the gain and filter rows. */
    static constexpr int killOfRow (int row) noexcept { return row >= highRow && row <= lowRow ? row - highRow : -1; }

    /** 44 px below 436 px of panel height, then a fifth of what the other rows leave, at most 50. */
    static int knobRowHeightFor (int height) noexcept;

    static MixerLayout of (int width, int height);
};
} // namespace zuv
