/*
 * Computes the editor's rectangles from its size alone: the top bar from the right edge inwards,
 * then the deck row, and the browser from whatever height is left.
 */
#include "ui/EditorLayout.h"

namespace zuv
{
EditorLayout EditorLayout::of (int width, int height)
{
    const int W = width, H = height;
    EditorLayout l;

    l.topStrip = { 0, 0, W, juce::jmin (H, 42) };

    l.gearButton = { W - 42, 8, 26, 26 };
    const int gx = l.gearButton.getX();
    l.linkButton = { gx - 180, 8, 96, 26 };
    l.autoDjBar = { 250, 7, juce::jmax (400, gx - 250 - 196), 28 };
    l.cpuReadout = l.topStrip.reduced (16, 0).withTrimmedRight (34).removeFromRight (64);

    // Content: 8 px from the sides and the bottom, below the top bar.
    const int cw = juce::jmax (0, W - 16);
    const int top = juce::jmin (H, 42);
    const int rest = H - top;
    const int rem = rest - juce::jmin (rest, 8);

    // At a height of 800, rem is 750 and 14 % of it, 105, is raised to 110: the decks get 444 and
    // the browser 750 - 444 - 8 = 298.
    const int dh = juce::jmin (rem, 334 + juce::jlimit (110, 180, (int) (0.14 * rem)));
    // 326 is the mixer's 310 plus the two 8 px gaps beside it.
    const int dw = (cw - 326) / 2;
    const int wa = juce::jmin (cw, dw);
    const int wb = juce::jmin (dw, cw - wa);

    l.deckA = { 8, top, wa, dh };
    l.deckB = { cw - wb + 8, top, wb, dh };
    l.mixer = { wa + 16, top, juce::jmax (0, cw - wa - wb - 16), juce::jmax (0, dh) };

    const int gap = juce::jmin (rem - dh, 8);
    l.browser = { 8, top + dh + gap, cw, rem - dh - gap };

    const int bw = juce::jmin (W, 800) - 40;
    l.learnBanner = { W / 2 - bw / 2, H - 60, bw, 38 };
    return l;
}
} // namespace zuv
