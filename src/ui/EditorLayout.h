#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zuv
{
/** Where the editor's children go at a given size. The top bar is the first 42 px: the logo at
    the left (its position is the logo path's own), then the Auto DJ bar, the Link toggle, the
    load readout and the gear button. Below it the deck row (deck A, mixer, deck B) and the
    browser, 8 px apart and 8 px from the edges; the mixer keeps 310 px (311 when the content
    width is odd) and the decks share the rest. */
struct EditorLayout
{
    juce::Rectangle<int> topStrip; ///< the top bar, repainted for the load readout
    juce::Rectangle<int> autoDjBar, linkButton, cpuReadout, gearButton;
    juce::Rectangle<int> deckA, mixer, deckB, browser;
    juce::Rectangle<int> learnBanner; ///< the MIDI-learn overlay's banner, in editor coordinates

    static EditorLayout of (int width, int height);
};
} // namespace zuv
