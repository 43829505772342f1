/*
 * Turns a panel size into the header's rectangles by cutting columns off a shrinking rest, with
 * each size clamped so that a tiny panel gives empty boxes rather than negative ones.
 */
#include "ui/DeckHeaderLayout.h"

#include <algorithm>

namespace zuv
{
DeckHeaderLayout DeckHeaderLayout::of (int width, int height)
{
    using Rect = juce::Rectangle<int>;
    const int W = std::max (0, width - 16);
    const int Hh = std::min (44, std::max (0, height - 12));
    const int T = std::min (26, Hh);
    const int N = std::min (24, Hh);

    DeckHeaderLayout l;
    l.header = { 8, 6, W, Hh };

    auto rest = l.header;
    const auto badgeColumn = rest.removeFromLeft (40);
    rest.removeFromLeft (8);
    const int R = rest.getWidth();
    const auto tempoColumn = rest.removeFromRight (120);
    const int B = tempoColumn.getWidth();

    l.badge = badgeColumn.withSizeKeepingCentre (34, 34);

    l.tempo = { tempoColumn.getX(), 6, B, T };
    auto second = Rect (tempoColumn.getX(), 6 + T, B, Hh - T);
    l.offset = second.removeFromLeft (std::min (60, R));
    l.key = second;

    // At width 600, W is 584, so the box runs from 8 + 354 = 362 to 472, where the tempo column
    // starts.
    l.timeBox = { 8 + std::max (0, W - 230), 6, std::min (110, W), Hh };
    l.time = l.timeBox.withHeight (T);
    l.length = { l.timeBox.getX(), 6 + T, l.timeBox.getWidth(), Hh - T };

    // The rest has already lost the tempo column: at width 600 it is 416, so the title gets 296.
    const int titleWidth = std::max (0, rest.getWidth() - 120);
    l.title = { rest.getX(), 6, titleWidth, N };
    l.artist = { rest.getX(), 6 + N, titleWidth, Hh - N };

    l.strip = { 0, 0, std::max (0, width), std::min (56, std::max (0, height)) };
    l.masterBar = { 3.5f, 0.5f, std::max (0.0f, (float) width - 7.0f), 2.0f };
    return l;
}
} // namespace zuv
