/*
 * Compares the deck header's rectangles with worked-out values at three sizes, then sweeps many
 * small sizes for negative widths or heights. Both tests call DeckHeaderLayout::of, which needs
 * only a width and a height.
 */
#include "ui/DeckHeaderLayout.h"

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;

TEST (DeckHeaderLayout, ColumnsAtTheDeckSizes)
{
    struct Case
    {
        int w, h;
        R header, badge, tempo, offset, key, timeBox, time, length, title, artist, strip;
    };
    // The columns are laid from the right. At width 579 the header ends at 571, the tempo column
    // takes 120 and starts at 451, the time box takes 110 and starts at 341, and the title runs
    // from 56 to 331, 10 short of it. At height 40 the header is 28 high, so a second row starting
    // 26 down keeps 2.
    const Case cases[] = {
        // The editor's deck at 1500 x 900: W 563, R 515, the title box W - 288 wide.
        { 579,
          453,
          { 8, 6, 563, 44 },
          { 11, 11, 34, 34 },
          { 451, 6, 120, 26 },
          { 451, 32, 60, 18 },
          { 511, 32, 60, 18 },
          { 341, 6, 110, 44 },
          { 341, 6, 110, 26 },
          { 341, 32, 110, 18 },
          { 56, 6, 275, 24 },
          { 56, 30, 275, 20 },
          { 0, 0, 579, 56 } },
        { 1000,
          480,
          { 8, 6, 984, 44 },
          { 11, 11, 34, 34 },
          { 872, 6, 120, 26 },
          { 872, 32, 60, 18 },
          { 932, 32, 60, 18 },
          { 762, 6, 110, 44 },
          { 762, 6, 110, 26 },
          { 762, 32, 110, 18 },
          { 56, 6, 696, 24 },
          { 56, 30, 696, 20 },
          { 0, 0, 1000, 56 } },
        // Narrow: the tempo column takes what is left, the title none; the time box keeps to the left edge.
        { 150,
          40,
          { 8, 6, 134, 28 },
          { 11, 3, 34, 34 },
          { 56, 6, 86, 26 },
          { 56, 32, 60, 2 },
          { 116, 32, 26, 2 },
          { 8, 6, 110, 28 },
          { 8, 6, 110, 26 },
          { 8, 32, 110, 2 },
          { 56, 6, 0, 24 },
          { 56, 30, 0, 4 },
          { 0, 0, 150, 40 } },
    };
    for (const auto& c : cases)
    {
        const auto l = zuv::DeckHeaderLayout::of (c.w, c.h);
        const auto at = juce::String (c.w) + " x " + juce::String (c.h);
        EXPECT_EQ (l.header, c.header) << at;
        EXPECT_EQ (l.badge, c.badge) << at;
        EXPECT_EQ (l.tempo, c.tempo) << at;
        EXPECT_EQ (l.offset, c.offset) << at;
        EXPECT_EQ (l.key, c.key) << at;
        EXPECT_EQ (l.timeBox, c.timeBox) << at;
        EXPECT_EQ (l.time, c.time) << at;
        EXPECT_EQ (l.length, c.length) << at;
        EXPECT_EQ (l.title, c.title) << at;
        EXPECT_EQ (l.artist, c.artist) << at;
        EXPECT_EQ (l.strip, c.strip) << at;
    }
}

TEST (DeckHeaderLayout, NothingNegativeAtAnySize)
{
    // Heights go up pixel by pixel past the strip's full 56, so each height at which a row is cut
    // short is met.
    for (int w = 0; w <= 700; w += 7)
        for (int h = 0; h <= 80; ++h)
        {
            const auto l = zuv::DeckHeaderLayout::of (w, h);
            for (const auto& r :
                 { l.header, l.badge, l.tempo, l.offset, l.key, l.timeBox, l.time, l.length, l.title, l.artist, l.strip })
                EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << w << " x " << h << ": " << r.toString();
            EXPECT_GE (l.masterBar.getWidth(), 0.0f);
        }
}
