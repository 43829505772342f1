/*
 * Checks how the deck panel is divided: first into horizontal slices, then into the controls
 * within them, and last for rectangles that are negative or stick out at a wide range of sizes.
 * DeckPanelLayout::of takes only a width and a height, so no component is created. The expected
 * numbers are written out for chosen sizes, while the sweep checks rules that hold at any size.
 */
#include "ui/DeckPanelLayout.h"

#include <gtest/gtest.h>

#include <vector>

using R = juce::Rectangle<int>;

TEST (DeckPanelLayout, SlicesTakeTheirSizeOrWhatIsLeft)
{
    struct Case
    {
        int w, h;
        R header, scrolling, overview, controls, effects;
    };
    // The margins are 8 at the sides and 6 above and below. Header, overview, controls and effects
    // take 48 + 40 + 162 + 54, and the gaps 4 + 8 + 6, together 322. The scrolling view gets the
    // rest: at 453 high that is 453 - 12 - 322 = 119. At 300 high the controls start at 196 and
    // the inset ends at 294, so they keep 98 and the effects get 0. At width 10 the margins leave
    // no width, which becomes 0 rather than -6.
    const Case cases[] = {
        // The editor's deck at 1500 x 900.
        { 579, 453, { 8, 6, 563, 48 }, { 8, 54, 563, 119 }, { 8, 177, 563, 40 }, { 8, 225, 563, 162 }, { 8, 393, 563, 54 } },
        { 1000, 480, { 8, 6, 984, 48 }, { 8, 54, 984, 146 }, { 8, 204, 984, 40 }, { 8, 252, 984, 162 }, { 8, 420, 984, 54 } },
        // From 424 px every slice is whole; below, the scrolling view keeps 90 and the last ones shrink.
        { 400, 424, { 8, 6, 384, 48 }, { 8, 54, 384, 90 }, { 8, 148, 384, 40 }, { 8, 196, 384, 162 }, { 8, 364, 384, 54 } },
        { 400, 300, { 8, 6, 384, 48 }, { 8, 54, 384, 90 }, { 8, 148, 384, 40 }, { 8, 196, 384, 98 }, { 8, 294, 384, 0 } },
        { 10, 100, { 8, 6, 0, 48 }, { 8, 54, 0, 40 }, { 8, 94, 0, 0 }, { 8, 94, 0, 0 }, { 8, 94, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto l = zuv::DeckPanelLayout::of (c.w, c.h);
        EXPECT_EQ (l.header, c.header) << c.w << " x " << c.h;
        EXPECT_EQ (l.scrollingView, c.scrolling) << c.w << " x " << c.h;
        EXPECT_EQ (l.overviewView, c.overview) << c.w << " x " << c.h;
        EXPECT_EQ (l.controls, c.controls) << c.w << " x " << c.h;
        EXPECT_EQ (l.effects, c.effects) << c.w << " x " << c.h;
    }
}

TEST (DeckPanelLayout, EveryChildAtTheEditorsSizesAndAtAThousandPixels)
{
    // Expected rectangles for one panel size, in the panel's own coordinates. The rows below are
    // filled by position, so a field added or moved here has to be added or moved in each of them.
    struct Case
    {
        int w, h;
        // Left column.
        R cue, play, sync, master, keylock;
        // Middle: hot cues 1 and 6 (the others follow Q apart), the loop row, the jump row.
        R hotcue1, hotcue6;
        // Width of one hot cue pad, a quarter of the middle column rounded down. The loop at the
        // end of the test uses it to work out all eight pads.
        int q;
        // The loop row counts nine units of U: one each for halve, size, double, in and out, two
        // for loop, and the last two with the remainder for reloop. The jump row has four parts of
        // Q, the last taking the remainder.
        R loopHalve, loopSize, loopDouble, loop, loopIn, loopOut, reloop, jumpBack, jumpForward, tap, grid;
        // Right column.
        R range, fader, nudgeDown, tempoReset, nudgeUp;
        // Effect row.
        R fxOn, fxType, fxParam, fxAmount, fxLabel;
    };
    // The middle column lies between the 124 px left column and the 78 px right one, with 8
    // between them. At width 1000 it runs from 140 to 906, which is 766. Then Q = 766 / 4 = 191
    // and U = 766 / 9 = 85, both rounded down. Reloop gets 766 - 7 * 85 = 171 and grid 766 - 3 *
    // 191 = 193, so both rows end exactly at the column's edge. The control block is 162 high in
    // all four cases, so only its top moves with the panel's height.
    const Case cases[] = {
        // Middle 766 wide from x 140, so Q 191 and U 85.
        { 1000,
          480,
          { 8, 252, 124, 46 },
          { 8, 302, 124, 46 },
          { 8, 354, 54, 28 },
          { 62, 354, 70, 28 },
          { 8, 386, 124, 28 },
          { 140, 252, 191, 34 },
          { 331, 286, 191, 34 },
          191,
          { 140, 328, 85, 30 },
          { 225, 328, 85, 30 },
          { 310, 328, 85, 30 },
          { 395, 328, 170, 30 },
          { 565, 328, 85, 30 },
          { 650, 328, 85, 30 },
          { 735, 328, 171, 30 },
          { 140, 362, 191, 30 },
          { 331, 362, 191, 30 },
          { 522, 362, 191, 30 },
          { 713, 362, 193, 30 },
          { 914, 252, 78, 24 },
          { 914, 280, 78, 106 },
          { 914, 388, 26, 26 },
          { 940, 388, 26, 26 },
          { 966, 388, 26, 26 },
          { 8, 432, 56, 30 },
          { 68, 434, 100, 26 },
          { 174, 420, 56, 54 },
          { 230, 420, 56, 54 },
          { 292, 420, 700, 54 } },
        // The editor at 1500 x 900: middle 345, Q 86, U 38.
        { 579,
          453,
          { 8, 225, 124, 46 },
          { 8, 275, 124, 46 },
          { 8, 327, 54, 28 },
          { 62, 327, 70, 28 },
          { 8, 359, 124, 28 },
          { 140, 225, 86, 34 },
          { 226, 259, 86, 34 },
          86,
          { 140, 301, 38, 30 },
          { 178, 301, 38, 30 },
          { 216, 301, 38, 30 },
          { 254, 301, 76, 30 },
          { 330, 301, 38, 30 },
          { 368, 301, 38, 30 },
          { 406, 301, 79, 30 },
          { 140, 335, 86, 30 },
          { 226, 335, 86, 30 },
          { 312, 335, 86, 30 },
          { 398, 335, 87, 30 },
          { 493, 225, 78, 24 },
          { 493, 253, 78, 106 },
          { 493, 361, 26, 26 },
          { 519, 361, 26, 26 },
          { 545, 361, 26, 26 },
          { 8, 405, 56, 30 },
          { 68, 407, 100, 26 },
          { 174, 393, 56, 54 },
          { 230, 393, 56, 54 },
          { 292, 393, 279, 54 } },
        // The editor at its smallest, 1280 x 800: middle 235, Q 58, U 26.
        { 469,
          444,
          { 8, 216, 124, 46 },
          { 8, 266, 124, 46 },
          { 8, 318, 54, 28 },
          { 62, 318, 70, 28 },
          { 8, 350, 124, 28 },
          { 140, 216, 58, 34 },
          { 198, 250, 58, 34 },
          58,
          { 140, 292, 26, 30 },
          { 166, 292, 26, 30 },
          { 192, 292, 26, 30 },
          { 218, 292, 52, 30 },
          { 270, 292, 26, 30 },
          { 296, 292, 26, 30 },
          { 322, 292, 53, 30 },
          { 140, 326, 58, 30 },
          { 198, 326, 58, 30 },
          { 256, 326, 58, 30 },
          { 314, 326, 61, 30 },
          { 383, 216, 78, 24 },
          { 383, 244, 78, 106 },
          { 383, 352, 26, 26 },
          { 409, 352, 26, 26 },
          { 435, 352, 26, 26 },
          { 8, 396, 56, 30 },
          { 68, 398, 100, 26 },
          { 174, 384, 56, 54 },
          { 230, 384, 56, 54 },
          { 292, 384, 169, 54 } },
        // The editor at its largest, 2560 x 1600: middle 875, Q 218, U 97.
        { 1109,
          514,
          { 8, 286, 124, 46 },
          { 8, 336, 124, 46 },
          { 8, 388, 54, 28 },
          { 62, 388, 70, 28 },
          { 8, 420, 124, 28 },
          { 140, 286, 218, 34 },
          { 358, 320, 218, 34 },
          218,
          { 140, 362, 97, 30 },
          { 237, 362, 97, 30 },
          { 334, 362, 97, 30 },
          { 431, 362, 194, 30 },
          { 625, 362, 97, 30 },
          { 722, 362, 97, 30 },
          { 819, 362, 196, 30 },
          { 140, 396, 218, 30 },
          { 358, 396, 218, 30 },
          { 576, 396, 218, 30 },
          { 794, 396, 221, 30 },
          { 1023, 286, 78, 24 },
          { 1023, 314, 78, 106 },
          { 1023, 422, 26, 26 },
          { 1049, 422, 26, 26 },
          { 1075, 422, 26, 26 },
          { 8, 466, 56, 30 },
          { 68, 468, 100, 26 },
          { 174, 454, 56, 54 },
          { 230, 454, 56, 54 },
          { 292, 454, 809, 54 } },
    };
    for (const auto& c : cases)
    {
        const auto l = zuv::DeckPanelLayout::of (c.w, c.h);
        const auto at = juce::String (c.w) + " x " + juce::String (c.h) + ": ";
        // Pairs each rectangle, first as laid out and then as expected, with a name, so that a
        // failure says which control is wrong and at which size.
        const std::vector<std::pair<const char*, std::pair<R, R>>> rows {
            { "cue", { l.cue, c.cue } },
            { "play", { l.play, c.play } },
            { "sync", { l.sync, c.sync } },
            { "master", { l.master, c.master } },
            { "keylock", { l.keylock, c.keylock } },
            { "hot cue 1", { l.hotcues[0], c.hotcue1 } },
            { "hot cue 6", { l.hotcues[5], c.hotcue6 } },
            { "<", { l.loopHalve, c.loopHalve } },
            { "loop size", { l.loopSize, c.loopSize } },
            { ">", { l.loopDouble, c.loopDouble } },
            { "loop", { l.loop, c.loop } },
            { "in", { l.loopIn, c.loopIn } },
            { "out", { l.loopOut, c.loopOut } },
            { "reloop", { l.reloop, c.reloop } },
            { "<< jump", { l.jumpBack, c.jumpBack } },
            { "jump >>", { l.jumpForward, c.jumpForward } },
            { "tap", { l.tap, c.tap } },
            { "grid", { l.grid, c.grid } },
            { "range", { l.range, c.range } },
            { "tempo fader", { l.tempoFader, c.fader } },
            { "-", { l.nudgeDown, c.nudgeDown } },
            { "0", { l.tempoReset, c.tempoReset } },
            { "+", { l.nudgeUp, c.nudgeUp } },
            { "fx", { l.fxOn, c.fxOn } },
            { "fx type", { l.fxType, c.fxType } },
            { "param", { l.fxParam, c.fxParam } },
            { "amount", { l.fxAmount, c.fxAmount } },
            { "fx label", { l.fxLabel, c.fxLabel } },
        };
        for (const auto& [what, seenAndExpected] : rows)
            EXPECT_EQ (seenAndExpected.first, seenAndExpected.second) << at << what;

        // Two rows of four, Q apart, 34 high, from the control block's top.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (l.hotcues[(size_t) i], R (140 + (i % 4) * c.q, c.cue.getY() + (i / 4) * 34, c.q, 34))
                << at << "hot cue " << i + 1;
    }
}

TEST (DeckPanelLayout, NothingIsNegativeOrOutsideAtAnySize)
{
    // The steps of 7 and 11 give 172 widths and 55 heights, from an empty panel to one larger than
    // the slices need.
    for (int w = 0; w <= 1200; w += 7)
        for (int h = 0; h <= 600; h += 11)
        {
            const auto l = zuv::DeckPanelLayout::of (w, h);
            // The area inside the margins. Below 16 wide or 12 high it is clamped to 0, since a
            // negative size would make the containment check meaningless.
            const R inset (8, 6, std::max (0, w - 16), std::max (0, h - 12));
            std::vector<R> all { l.header,  l.scrollingView, l.overviewView, l.controls,   l.effects,     l.cue,        l.play,
                                 l.sync,    l.master,        l.keylock,      l.loopHalve,  l.loopSize,    l.loopDouble, l.loop,
                                 l.loopIn,  l.loopOut,       l.reloop,       l.jumpBack,   l.jumpForward, l.tap,        l.grid,
                                 l.range,   l.tempoFader,    l.nudgeDown,    l.tempoReset, l.nudgeUp,     l.fxOn,       l.fxType,
                                 l.fxParam, l.fxAmount,      l.fxLabel };
            // The pads go in after the 31 single rectangles, so in a failure message rectangle 0
            // is the header and 31 to 38 are hot cues 1 to 8.
            all.insert (all.end(), l.hotcues.begin(), l.hotcues.end());
            for (size_t i = 0; i < all.size(); ++i)
            {
                const auto& r = all[i];
                // ASSERT leaves the test at the first failure, so one broken rule does not print a
                // message for each of the thousands of sizes.
                ASSERT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << w << " x " << h << ", rectangle " << i;
                // A rectangle with no width or no height covers no pixels, so its position is not
                // held to the inset. This lets controls that find no room collapse wherever the
                // layout has got to.
                ASSERT_TRUE (r.isEmpty() || inset.contains (r)) << w << " x " << h << ", rectangle " << i;
            }
        }
}
