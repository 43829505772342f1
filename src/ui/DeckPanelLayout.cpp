#include "ui/DeckPanelLayout.h"

#include <algorithm>

namespace zuv
{
DeckPanelLayout DeckPanelLayout::of (int width, int height)
{
    const int x = 8, w = std::max (0, width - 16);
    int y = 6, left = std::max (0, height - 12);

    const auto slice = [&] (int size)
    {
        const int h = std::min (size, left);
        const juce::Rectangle<int> r (x, y, w, h);
        y += h;
        left -= h;
        return r;
    };

    DeckPanelLayout l;
    l.header = slice (48);
    l.scrollingView = slice (std::max (90, height - 334));
    slice (4);
    l.overviewView = slice (40);
    slice (8);
    l.controls = slice (162);
    slice (6);
    l.effects = slice (54);
    return l;
}
} // namespace zuv
