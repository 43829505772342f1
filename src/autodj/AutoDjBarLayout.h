#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zuv
{
/** Where the Auto DJ bar's children go, in one row across the bar, left to right: AUTO DJ (84 px,
    full height), a 6 px gap, the playlist box (130), the mix length box (84), the order box (92),
    the style box (104), each after a 5 px gap and 2 px from the top and the bottom, then after
    5 px SKIP (56, full height), and after 10 px the status text over the rest.

    Slices are taken with the rectangle's removeFrom... calls, which never take more than is
    left: in a bar too narrow for all of it the later children get a width of 0, never a
    negative one. */
struct AutoDjBarLayout
{
    juce::Rectangle<int> autoDjButton, playlistBox, lengthBox, orderBox, styleBox, skipButton, status;

    static AutoDjBarLayout of (int width, int height);
};
} // namespace zuv
