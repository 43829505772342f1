/*
 * Cuts the bar's area into slices from left to right, so the order of the calls is the order on
 * screen.
 */
#include "autodj/AutoDjBarLayout.h"

namespace zuv
{
AutoDjBarLayout AutoDjBarLayout::of (int width, int height)
{
    AutoDjBarLayout l;
    juce::Rectangle<int> row (0, 0, juce::jmax (0, width), juce::jmax (0, height));
    // The inset shrinks with the height: 2 px normally, 1 px for a 3 px slice.
    const auto box = [] (juce::Rectangle<int> slice) { return slice.reduced (0, juce::jmin (2, slice.getHeight() / 2)); };

    l.autoDjButton = row.removeFromLeft (84);
    row.removeFromLeft (6);
    l.playlistBox = box (row.removeFromLeft (130));
    row.removeFromLeft (5);
    l.lengthBox = box (row.removeFromLeft (84));
    row.removeFromLeft (5);
    l.orderBox = box (row.removeFromLeft (92));
    row.removeFromLeft (5);
    l.styleBox = box (row.removeFromLeft (104));
    row.removeFromLeft (5);
    l.skipButton = row.removeFromLeft (56);
    row.removeFromLeft (10);
    // The fixed parts take 586 px, so a 900 px bar leaves 314.
    l.status = row;
    return l;
}
} // namespace zuv
