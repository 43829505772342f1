#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace zuv
{
/** Where everything of a deck panel goes at a given size, in panel coordinates.

    The horizontal slices, top to bottom inside an inset of 8 px left and right and 6 px top and
    bottom: the painted header (48), the scrolling waveform (max (90, h - 334)), a gap of 4, the
    overview (40), a gap of 8, the control block (162), a gap of 6 and the effect row (54). Each
    slice takes its size or what is left, so from 424 px up every slice is whole and the scrolling
    waveform takes the extra height; below, the last slices shrink first.

    The control block has a left column of 124 (CUE, PLAY, SYNC with MASTER, KEYLOCK), a right
    column of 78 at the right edge (the range box, the tempo fader, and "-", "0", "+" along the
    bottom) and between them, 8 px from each, the middle: two rows of four hot cues, the loop row
    and the jump row. The middle's width M gives the hot cue width Q = M / 4 and the loop row's
    unit U = M / 9. The effect row holds FX, the effect type, the two knobs and the readout.

    Every rectangle is cut with the rectangle's removeFrom... calls, which never take more than
    is left, so a small panel gives its last parts a size of 0, never a negative one. */
struct DeckPanelLayout
{
    juce::Rectangle<int> header, scrollingView, overviewView, controls, effects;

    // The control block's left column.
    juce::Rectangle<int> cue, play, sync, master, keylock;

    // The middle.
    std::array<juce::Rectangle<int>, 8> hotcues; ///< hot cues 1-4 in the first row, 5-8 in the second
    juce::Rectangle<int> loopHalve, loopSize, loopDouble, loop, loopIn, loopOut, reloop;
    juce::Rectangle<int> jumpBack, jumpForward, tap, grid;

    // The right column.
    juce::Rectangle<int> range, tempoFader, nudgeDown, tempoReset, nudgeUp;

    // The effect row.
    juce::Rectangle<int> fxOn, fxType, fxParam, fxAmount, fxLabel;

    static DeckPanelLayout of (int width, int height);
};
} // namespace zuv
