/*
 * Pins the bar's layout to exact rectangles at widths from the full bar down to nothing. The
 * layout is a pure function of width and height, so no component is made.
 */
#include "autodj/AutoDjBarLayout.h"

#include <gtest/gtest.h>

using zuv::AutoDjBarLayout;
using R = juce::Rectangle<int>;

TEST (AutoDjBarLayoutTest, LaysTheControlsOutInOneRowAndCutsWhatDoesNotFit)
{
    struct Case
    {
        // Positions add up from the left: the first button ends at 84 and the playlist box starts
        // 6 px on, at 90; the boxes are 5 px apart; SKIP ends at 576 and the status starts at 586.
        // The status takes the rest, so 1012 - 586 = 426.
        int width;
        R autoDj, playlist, length, order, style, skip, status;
    };
    // A control that crosses the right edge is cut there, and those after it get width 0 at that
    // edge: at 400 the order box keeps 400 - 314 = 86 px and the style box sits at x 400.
    const Case cases[] = {
        // The editor at 1500 px gives the bar 1012.
        { 1012,
          { 0, 0, 84, 28 },
          { 90, 2, 130, 24 },
          { 225, 2, 84, 24 },
          { 314, 2, 92, 24 },
          { 411, 2, 104, 24 },
          { 520, 0, 56, 28 },
          { 586, 0, 426, 28 } },
        // Exactly room for everything but the status.
        { 586,
          { 0, 0, 84, 28 },
          { 90, 2, 130, 24 },
          { 225, 2, 84, 24 },
          { 314, 2, 92, 24 },
          { 411, 2, 104, 24 },
          { 520, 0, 56, 28 },
          { 586, 0, 0, 28 } },
        // SKIP cut short, the status left at 0.
        { 560,
          { 0, 0, 84, 28 },
          { 90, 2, 130, 24 },
          { 225, 2, 84, 24 },
          { 314, 2, 92, 24 },
          { 411, 2, 104, 24 },
          { 520, 0, 40, 28 },
          { 560, 0, 0, 28 } },
        // The editor's narrowest bar: the order box cut, the style box, SKIP and the status at 0.
        { 400,
          { 0, 0, 84, 28 },
          { 90, 2, 130, 24 },
          { 225, 2, 84, 24 },
          { 314, 2, 86, 24 },
          { 400, 2, 0, 24 },
          { 400, 0, 0, 28 },
          { 400, 0, 0, 28 } },
        { 50,
          { 0, 0, 50, 28 },
          { 50, 2, 0, 24 },
          { 50, 2, 0, 24 },
          { 50, 2, 0, 24 },
          { 50, 2, 0, 24 },
          { 50, 0, 0, 28 },
          { 50, 0, 0, 28 } },
        { 0,
          { 0, 0, 0, 28 },
          { 0, 2, 0, 24 },
          { 0, 2, 0, 24 },
          { 0, 2, 0, 24 },
          { 0, 2, 0, 24 },
          { 0, 0, 0, 28 },
          { 0, 0, 0, 28 } },
    };

    for (const auto& c : cases)
    {
        // Boxes are 24 px high, so in a height of 28 they start at y 2, while buttons fill the
        // height.
        const auto l = AutoDjBarLayout::of (c.width, 28);
        EXPECT_EQ (l.autoDjButton, c.autoDj) << c.width;
        EXPECT_EQ (l.playlistBox, c.playlist) << c.width;
        EXPECT_EQ (l.lengthBox, c.length) << c.width;
        EXPECT_EQ (l.orderBox, c.order) << c.width;
        EXPECT_EQ (l.styleBox, c.style) << c.width;
        EXPECT_EQ (l.skipButton, c.skip) << c.width;
        EXPECT_EQ (l.status, c.status) << c.width;
    }

    // A negative size is no size.
    const auto none = AutoDjBarLayout::of (-10, -5);
    EXPECT_TRUE (none.status.isEmpty() && none.autoDjButton.isEmpty());
    EXPECT_GE (none.styleBox.getWidth(), 0);
}
