#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zuv
{
/** Where the deck panel's painted header puts its readouts, in panel coordinates.

    The header is the panel inset by 8 px left and right and 6 px at the top, W = width - 16 wide
    and Hh = min (44, height - 12) high, each at least 0. From its left: the badge column (40) and
    a gap (8); the rest, R, holds from its right the tempo column (B = min (120, R)), the time
    column's text box (from x = 8 + W - 230, 110 wide) and the title box after the gap, which
    leaves 120 px for the time (W - 288 wide normally). Each column has a top line (T = min (26,
    Hh) for the tempo and the time, N = min (24, Hh) for the title) and a second line below it.
    Sizes never go below 0. */
struct DeckHeaderLayout
{
    juce::Rectangle<int> header;
    juce::Rectangle<int> badge;         ///< 34 x 34, centred in the badge column
    juce::Rectangle<int> tempo;         ///< the tempo column's top line
    juce::Rectangle<int> offset, key;   ///< its second line: the offset in the left 60, the key right of it
    juce::Rectangle<int> timeBox;       ///< the time column's whole box, where a click toggles the readout
    juce::Rectangle<int> time, length;  ///< its top and second lines
    juce::Rectangle<int> title, artist; ///< the title box's top and second lines
    juce::Rectangle<int> strip;         ///< what refresh repaints every tick: (0, 0, width, min (56, height))
    juce::Rectangle<float> masterBar;   ///< the tempo master's mark along the top edge

    static DeckHeaderLayout of (int width, int height);
};
} // namespace zuv
