#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zuv
{
/** The horizontal slices of a deck panel, top to bottom inside an inset of 8 px left and right
    and 6 px top and bottom: the painted header (48), the scrolling waveform (max (90, h - 334)),
    a gap of 4, the overview (40), a gap of 8, the control block (162), a gap of 6 and the effect
    row (54). Each slice takes its size or what is left, so from 424 px up every slice is whole and
    the scrolling waveform takes the extra height; below, the last slices shrink first. */
struct DeckPanelLayout
{
    juce::Rectangle<int> header, scrollingView, overviewView, controls, effects;

    static DeckPanelLayout of (int width, int height);
};
} // namespace zuv
