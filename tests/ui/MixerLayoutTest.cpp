/*
 * Checks the mixer's geometry as plain rectangles, with no component created. MixerLayout::of
 * takes a panel's width and height and returns the places of its widgets, which are compared with
 * a hand-written table at six heights. The table lists deck A's strip and the centre; deck B's
 * places are derived by mirroring, with a few written out as a cross-check. Two further tests
 * cover the knob row height by itself and panels too small to hold the widgets.
 */
#include "ui/MixerLayout.h"

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;
using zuv::MixerLayout;

namespace
{
/** A rectangle of deck A's strip as it shows in deck B's: the panel mirrored about its middle. */
R mirrored (R r, int width)
{
    // The new left edge is the old right edge's distance from the far side. In 310 px deck A's
    // first caption, x 6 and 38 wide, ends at 44 and lands at 266; size and y stay.
    return r.withX (width - r.getRight());
}
} // namespace

TEST (MixerLayout, EveryWidgetCaptionAndLetterAtTheTableSizes)
{
    // Deck A's strip and the centre; deck B's strip is deck A's mirrored (checked below). At 310 px
    // wide: strips of 107 at x 6 and 197, the centre column at x 117, 76 wide, captions in the
    // 38 px outer column.
    struct Case
    {
        int h, rowH;
        // Index 0 is gain, 1 to 3 the high, mid and low bands, 4 the filter. Where the height
        // allows, rows 1 to 3 have a 20 px caption 2 px below the row's top, which leaves room for
        // the kill button beneath it; rows 0 and 4 have a caption as tall as the row.
        std::array<R, 5> knobs, captions;
        // One for each of the three bands, centred in what is left below the first 20 px of its
        // row: in the 453 case the high band spans 73 to 120, so 22 px are centred in 93 to 120
        // and start at 95.
        std::array<R, 3> kills;
        R cue, meter, fader;
        R master, cueMix, cueVol, quantize, masterMeter, limiter, crossfader;
    };
    // The 453 case shows how the heights add up. Five rows of 47 from y 26 end at 261, the cue
    // button follows at 265 and ends at 291, and the fader runs from 295 to 407, which is 453 -
    // 46. The meter is inset 4 px at each end, 299 to 403. The crossfader takes 40 px from 407 and
    // leaves 6 px below.
    const Case cases[] = {
        { 400,
          44,
          { R (44, 26, 69, 44), { 44, 70, 69, 44 }, { 44, 114, 69, 44 }, { 44, 158, 69, 44 }, { 44, 202, 69, 44 } },
          { R (6, 26, 38, 44), { 6, 72, 38, 20 }, { 6, 116, 38, 20 }, { 6, 160, 38, 20 }, { 6, 202, 38, 44 } },
          { R (11, 91, 28, 22), { 11, 135, 28, 22 }, { 11, 179, 28, 22 } },
          { 16, 250, 87, 26 },
          { 103, 284, 10, 66 },
          { 14, 280, 81, 74 },
          { 117, 26, 76, 62 },
          { 117, 92, 76, 58 },
          { 117, 150, 76, 58 },
          { 117, 216, 76, 26 },
          { 144, 250, 22, 104 },
          { 117, 340, 76, 14 },
          { 24, 354, 262, 40 } },
        { 444,
          45,
          { R (44, 26, 69, 45), { 44, 71, 69, 45 }, { 44, 116, 69, 45 }, { 44, 161, 69, 45 }, { 44, 206, 69, 45 } },
          { R (6, 26, 38, 45), { 6, 73, 38, 20 }, { 6, 118, 38, 20 }, { 6, 163, 38, 20 }, { 6, 206, 38, 45 } },
          { R (11, 92, 28, 22), { 11, 137, 28, 22 }, { 11, 182, 28, 22 } },
          { 16, 255, 87, 26 },
          { 103, 289, 10, 105 },
          { 14, 285, 81, 113 },
          { 117, 26, 76, 62 },
          { 117, 92, 76, 58 },
          { 117, 150, 76, 58 },
          { 117, 216, 76, 26 },
          { 144, 250, 22, 148 },
          { 117, 384, 76, 14 },
          { 24, 398, 262, 40 } },
        { 453,
          47,
          { R (44, 26, 69, 47), { 44, 73, 69, 47 }, { 44, 120, 69, 47 }, { 44, 167, 69, 47 }, { 44, 214, 69, 47 } },
          { R (6, 26, 38, 47), { 6, 75, 38, 20 }, { 6, 122, 38, 20 }, { 6, 169, 38, 20 }, { 6, 214, 38, 47 } },
          { R (11, 95, 28, 22), { 11, 142, 28, 22 }, { 11, 189, 28, 22 } },
          { 16, 265, 87, 26 },
          { 103, 299, 10, 104 },
          { 14, 295, 81, 112 },
          { 117, 26, 76, 62 },
          { 117, 92, 76, 58 },
          { 117, 150, 76, 58 },
          { 117, 216, 76, 26 },
          { 144, 250, 22, 157 },
          { 117, 393, 76, 14 },
          { 24, 407, 262, 40 } },
        { 466,
          50,
          { R (44, 26, 69, 50), { 44, 76, 69, 50 }, { 44, 126, 69, 50 }, { 44, 176, 69, 50 }, { 44, 226, 69, 50 } },
          { R (6, 26, 38, 50), { 6, 78, 38, 20 }, { 6, 128, 38, 20 }, { 6, 178, 38, 20 }, { 6, 226, 38, 50 } },
          { R (11, 100, 28, 22), { 11, 150, 28, 22 }, { 11, 200, 28, 22 } },
          { 16, 280, 87, 26 },
          { 103, 314, 10, 102 },
          { 14, 310, 81, 110 },
          { 117, 26, 76, 62 },
          { 117, 92, 76, 58 },
          { 117, 150, 76, 58 },
          { 117, 216, 76, 26 },
          { 144, 250, 22, 170 },
          { 117, 406, 76, 14 },
          { 24, 420, 262, 40 } },
        // Taller panels keep 50 px rows; the meters and faders take the height.
        { 600,
          50,
          { R (44, 26, 69, 50), { 44, 76, 69, 50 }, { 44, 126, 69, 50 }, { 44, 176, 69, 50 }, { 44, 226, 69, 50 } },
          { R (6, 26, 38, 50), { 6, 78, 38, 20 }, { 6, 128, 38, 20 }, { 6, 178, 38, 20 }, { 6, 226, 38, 50 } },
          { R (11, 100, 28, 22), { 11, 150, 28, 22 }, { 11, 200, 28, 22 } },
          { 16, 280, 87, 26 },
          { 103, 314, 10, 236 },
          { 14, 310, 81, 244 },
          { 117, 26, 76, 62 },
          { 117, 92, 76, 58 },
          { 117, 150, 76, 58 },
          { 117, 216, 76, 26 },
          { 144, 250, 22, 304 },
          { 117, 540, 76, 14 },
          { 24, 554, 262, 40 } },
        // Too short for the rows: the gain row fits, the high row gets the last 4 px and everything
        // below is 0 high at the body's foot. The kill buttons keep their size, centred on rows
        // shorter than themselves.
        { 120,
          44,
          { R (44, 26, 69, 44), { 44, 70, 69, 4 }, { 44, 74, 69, 0 }, { 44, 74, 69, 0 }, { 44, 74, 69, 0 } },
          { R (6, 26, 38, 44), { 6, 72, 38, 4 }, { 6, 76, 38, 0 }, { 6, 76, 38, 0 }, { 6, 74, 38, 0 } },
          { R (11, 63, 28, 22), { 11, 63, 28, 22 }, { 11, 63, 28, 22 } },
          { 16, 74, 87, 0 },
          { 103, 74, 10, 0 },
          { 14, 74, 81, 0 },
          { 117, 26, 76, 48 },
          { 117, 74, 76, 0 },
          { 117, 74, 76, 0 },
          { 117, 74, 76, 0 },
          { 144, 74, 22, 0 },
          { 117, 74, 76, 0 },
          { 24, 74, 262, 40 } },
    };

    constexpr int W = 310;
    for (const auto& c : cases)
    {
        const auto l = MixerLayout::of (W, c.h);
        const auto at = "310 x " + juce::String (c.h);
        EXPECT_EQ (l.knobRowHeight, c.rowH) << at;

        const auto& a = l.strips[0];
        const auto& b = l.strips[1];
        // 26 px above and 46 below leave h - 72 for the strip, 48 at the 120 px panel; jmax keeps
        // shorter heights from going negative.
        EXPECT_EQ (a.area, R (6, 26, 107, juce::jmax (0, c.h - 72))) << at;
        EXPECT_EQ (b.area, R (197, 26, 107, juce::jmax (0, c.h - 72))) << at;
        for (size_t r = 0; r < 5; ++r)
        {
            EXPECT_EQ (a.knobs[r], c.knobs[r]) << at << " row " << r;
            EXPECT_EQ (a.captions[r], c.captions[r]) << at << " row " << r;
            EXPECT_EQ (b.knobs[r], mirrored (c.knobs[r], W)) << at << " row " << r;
            EXPECT_EQ (b.captions[r], mirrored (c.captions[r], W)) << at << " row " << r;
        }
        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ (a.kills[k], c.kills[k]) << at << " kill " << k;
            EXPECT_EQ (b.kills[k], mirrored (c.kills[k], W)) << at << " kill " << k;
        }
        EXPECT_EQ (a.cue, c.cue) << at;
        EXPECT_EQ (a.meter, c.meter) << at;
        EXPECT_EQ (a.fader, c.fader) << at;
        EXPECT_EQ (b.cue, mirrored (c.cue, W)) << at;
        EXPECT_EQ (b.meter, mirrored (c.meter, W)) << at;
        EXPECT_EQ (b.fader, mirrored (c.fader, W)) << at;

        EXPECT_EQ (l.master, c.master) << at;
        EXPECT_EQ (l.cueMix, c.cueMix) << at;
        EXPECT_EQ (l.cueVol, c.cueVol) << at;
        EXPECT_EQ (l.quantize, c.quantize) << at;
        EXPECT_EQ (l.masterMeter, c.masterMeter) << at;
        EXPECT_EQ (l.limiter, c.limiter) << at;
        EXPECT_EQ (l.crossfader, c.crossfader) << at;

        EXPECT_EQ (l.letters[0], R (0, 6, 110, 18)) << at;
        EXPECT_EQ (l.letters[1], R (200, 6, 110, 18)) << at;
        // The letters flank the crossfader, which runs from x 24 to 286: one ends at 22, the other
        // starts at 288, and both hang on the panel's foot whatever its height.
        EXPECT_EQ (l.crossfaderLetters[0], R (8, c.h - 30, 14, 20)) << at;
        EXPECT_EQ (l.crossfaderLetters[1], R (288, c.h - 30, 14, 20)) << at;
    }

    // Deck B's strip against a few absolute places, so the mirror above cannot hide a fault in it.
    const auto b = MixerLayout::of (W, 453).strips[1];
    EXPECT_EQ (b.captions[0], R (266, 26, 38, 47)) << "captions at deck B's right edge";
    EXPECT_EQ (b.meter, R (197, 299, 10, 104)) << "meter at deck B's left edge";
    EXPECT_EQ (b.fader, R (215, 295, 81, 112));
}

TEST (MixerLayout, KnobRowsGrowFrom44To50WithThePanel)
{
    // The values follow (h - 216) / 5 cut to a whole number and held between 44 and 50: 453 gives
    // 237 / 5 = 47, 435 would give 43 and stays at 44, and 1600 stops at 50. Between 436 and 466 a
    // row therefore gains one pixel for every five of the panel.
    const std::pair<int, int> cases[] = { { 0, 44 },   { 400, 44 }, { 435, 44 }, { 436, 44 }, { 441, 45 },
                                          { 444, 45 }, { 453, 47 }, { 466, 50 }, { 467, 50 }, { 1600, 50 } };
    for (const auto& [h, row] : cases)
        EXPECT_EQ (MixerLayout::knobRowHeightFor (h), row) << h;
}

TEST (MixerLayout, NothingIsNegativeOnAnyPanel)
{
    // Crosses ten widths with ten heights. At 60 high the 72 px of margins already exceed the
    // panel, so a plain subtraction would give -12.
    for (int w : { 0, 1, 12, 50, 90, 95, 96, 200, 310, 311 })
        for (int h : { 0, 1, 12, 46, 60, 72, 100, 120, 300, 453 })
        {
            const auto l = MixerLayout::of (w, h);
            std::vector<R> all { l.master,  l.cueMix,     l.cueVol,     l.quantize,  l.masterMeter,
                                 l.limiter, l.crossfader, l.letters[0], l.letters[1] };
            for (const auto& s : l.strips)
            {
                all.insert (all.end(), s.knobs.begin(), s.knobs.end());
                all.insert (all.end(), s.captions.begin(), s.captions.end());
                all.insert (all.end(), { s.area, s.cue, s.meter, s.fader });
            }
            for (const auto& r : all)
            {
                // juce::Rectangle keeps a negative size as given, so an unclamped subtraction
                // shows up here; 0 is allowed and simply leaves nothing to draw.
                EXPECT_GE (r.getWidth(), 0) << w << " x " << h;
                EXPECT_GE (r.getHeight(), 0) << w << " x " << h;
            }
        }
}
