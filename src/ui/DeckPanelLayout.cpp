/*
 * Places a deck panel's children by cutting strips off rectangles: each removeFrom... call returns
 * a strip and shrinks the rectangle it is called on, so the order of the calls is the layout. of()
 * cuts the horizontal slices first, then hands parts of the control block and the effect row to
 * the helpers, which get their rectangle by value and write their results into l.
 */
#include "ui/DeckPanelLayout.h"

#include <algorithm>

namespace zuv
{
namespace
{
using Rect = juce::Rectangle<int>;

/** A child centred vertically in its column, its height no more than the column's. */
Rect centredIn (Rect column, int height)
{
    // The minimum keeps the child inside a squashed row: FX asks for 30, but in a row 20 high it
    // gets 20.
    return column.withSizeKeepingCentre (column.getWidth(), std::min (height, column.getHeight()));
}

void layOutLeftColumn (DeckPanelLayout& l, Rect column)
{
    l.cue = column.removeFromTop (46);
    column.removeFromTop (4);
    l.play = column.removeFromTop (46);
    column.removeFromTop (6);
    auto row = column.removeFromTop (28);
    l.sync = row.removeFromLeft (54);
    l.master = row;
    column.removeFromTop (4);
    l.keylock = column.removeFromTop (28);
}

void layOutRightColumn (DeckPanelLayout& l, Rect column)
{
    l.range = column.removeFromTop (24);
    column.removeFromTop (4);
    // The button row is cut from the bottom before the fader takes the rest, so a short column
    // shrinks the fader first. At the full 162 the fader gets 162 - 24 - 4 - 26 - 2 = 106.
    auto row = column.removeFromBottom (26);
    l.nudgeDown = row.removeFromLeft (26);
    l.tempoReset = row.removeFromLeft (26);
    l.nudgeUp = row.removeFromLeft (26);
    column.removeFromBottom (2);
    l.tempoFader = column;
}

void layOutMiddle (DeckPanelLayout& l, Rect middle)
{
    // Whole-pixel division, so a remainder can be left over. At a width of 403, q is 100 and u is
    // 44: the hot cues leave 3 px free at the right, while RELOOP (403 - 7 x 44 = 95) and GRID
    // (103) take what remains.
    const int q = middle.getWidth() / 4, u = middle.getWidth() / 9;

    for (int row = 0; row < 2; ++row)
    {
        auto buttons = middle.removeFromTop (34);
        for (int i = 0; i < 4; ++i)
            l.hotcues[(size_t) (row * 4 + i)] = buttons.removeFromLeft (q);
    }
    middle.removeFromTop (8);

    auto loopRow = middle.removeFromTop (30);
    l.loopHalve = loopRow.removeFromLeft (u);
    l.loopSize = loopRow.removeFromLeft (u);
    l.loopDouble = loopRow.removeFromLeft (u);
    l.loop = loopRow.removeFromLeft (2 * u);
    l.loopIn = loopRow.removeFromLeft (u);
    l.loopOut = loopRow.removeFromLeft (u);
    l.reloop = loopRow;
    middle.removeFromTop (4);

    auto jumpRow = middle.removeFromTop (30);
    l.jumpBack = jumpRow.removeFromLeft (q);
    l.jumpForward = jumpRow.removeFromLeft (q);
    l.tap = jumpRow.removeFromLeft (q);
    l.grid = jumpRow;
}

void layOutEffects (DeckPanelLayout& l, Rect row)
{
    l.fxOn = centredIn (row.removeFromLeft (56), 30);
    row.removeFromLeft (4);
    l.fxType = centredIn (row.removeFromLeft (100), 26);
    row.removeFromLeft (6);
    l.fxParam = row.removeFromLeft (56);
    l.fxAmount = row.removeFromLeft (56);
    row.removeFromLeft (6);
    l.fxLabel = row;
}
} // namespace

DeckPanelLayout DeckPanelLayout::of (int width, int height)
{
    // Not reduced(): that keeps a too-small rectangle's centre, and the slices start at the corner.
    Rect area (8, 6, std::max (0, width - 16), std::max (0, height - 12));

    DeckPanelLayout l;
    l.header = area.removeFromTop (48);
    // 334 is the sum of the insets, the gaps and the other slices: a height of 500 gives 166 here.
    // At 400 the minimum of 90 holds, and the effect row is left with 30 of its 54.
    l.scrollingView = area.removeFromTop (std::max (90, height - 334));
    area.removeFromTop (4);
    l.overviewView = area.removeFromTop (40);
    area.removeFromTop (8);
    l.controls = area.removeFromTop (162);
    area.removeFromTop (6);
    l.effects = area.removeFromTop (54);

    auto block = l.controls;
    layOutLeftColumn (l, block.removeFromLeft (124));
    layOutRightColumn (l, block.removeFromRight (78));
    block.removeFromLeft (8);
    block.removeFromRight (8);
    layOutMiddle (l, block);

    layOutEffects (l, l.effects);
    return l;
}
} // namespace zuv
