/*
 * Compares the rectangles computed for a given editor width and height with literal positions,
 * without creating a component. Each row holds one window size and the expected bounds of the
 * editor's children, while the top strip is checked by rule: full width and 42 high.
 */
#include "ui/EditorLayout.h"

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;

TEST (EditorLayout, EveryChildAtTheSmallestUsualAndLargestSize)
{
    struct Case
    {
        int w, h;
        R deckA, mixer, deckB, browser, gear, link, autoDj, cpu, banner;
    };
    // The decks share what the mixer leaves. At 1280 the content is 1264 wide inside 8 px margins,
    // and 1264 - 310 - 2 * 8 gives 938, or 469 for each deck. The gear, link and CPU readout keep
    // a fixed distance from the right edge, and the banner is centred 60 px above the bottom. In
    // the 500 px high row the decks still take 444 px, so the browser is left with a height of 0.
    const Case cases[] = {
        { 1280,
          800,
          { 8, 42, 469, 444 },
          { 485, 42, 310, 444 },
          { 803, 42, 469, 444 },
          { 8, 494, 1264, 298 },
          { 1238, 8, 26, 26 },
          { 1058, 8, 96, 26 },
          { 250, 7, 792, 28 },
          { 1166, 0, 64, 42 },
          { 260, 740, 760, 38 } },
        { 1500,
          900,
          { 8, 42, 579, 453 },
          { 595, 42, 310, 453 },
          { 913, 42, 579, 453 },
          { 8, 503, 1484, 389 },
          { 1458, 8, 26, 26 },
          { 1278, 8, 96, 26 },
          { 250, 7, 1012, 28 },
          { 1386, 0, 64, 42 },
          { 370, 840, 760, 38 } },
        { 2560,
          1600,
          { 8, 42, 1109, 514 },
          { 1125, 42, 310, 514 },
          { 1443, 42, 1109, 514 },
          { 8, 564, 2544, 1028 },
          { 2518, 8, 26, 26 },
          { 2338, 8, 96, 26 },
          { 250, 7, 2072, 28 },
          { 2446, 0, 64, 42 },
          { 900, 1540, 760, 38 } },
        // An odd content width gives the mixer the odd pixel.
        { 1281,
          800,
          { 8, 42, 469, 444 },
          { 485, 42, 311, 444 },
          { 804, 42, 469, 444 },
          { 8, 494, 1265, 298 },
          { 1239, 8, 26, 26 },
          { 1059, 8, 96, 26 },
          { 250, 7, 793, 28 },
          { 1167, 0, 64, 42 },
          { 260, 740, 760, 38 } },
        // Narrower than the banner's 800: it keeps 20 px from each side.
        { 700,
          500,
          { 8, 42, 179, 444 },
          { 195, 42, 310, 444 },
          { 513, 42, 179, 444 },
          { 8, 492, 684, 0 },
          { 658, 8, 26, 26 },
          { 478, 8, 96, 26 },
          { 250, 7, 400, 28 },
          { 586, 0, 64, 42 },
          { 20, 440, 660, 38 } },
    };

    for (const auto& c : cases)
    {
        const auto l = zuv::EditorLayout::of (c.w, c.h);
        // Names the window size in each failure, since the rows are otherwise hard to tell apart.
        const auto at = juce::String (c.w) + " x " + juce::String (c.h);
        EXPECT_EQ (l.deckA, c.deckA) << at;
        EXPECT_EQ (l.mixer, c.mixer) << at;
        EXPECT_EQ (l.deckB, c.deckB) << at;
        EXPECT_EQ (l.browser, c.browser) << at;
        EXPECT_EQ (l.gearButton, c.gear) << at;
        EXPECT_EQ (l.linkButton, c.link) << at;
        EXPECT_EQ (l.autoDjBar, c.autoDj) << at;
        EXPECT_EQ (l.cpuReadout, c.cpu) << at;
        EXPECT_EQ (l.learnBanner, c.banner) << at;
        EXPECT_EQ (l.topStrip, R (0, 0, c.w, 42)) << at;
    }
}
