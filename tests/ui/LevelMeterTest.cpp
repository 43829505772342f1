/*
 * Checks the meter's decibel scale, its fall and peak hold, and the pixels it draws. Time is
 * counted in calls to setLevels, so a test advances the meter by feeding it values and needs no
 * clock. Pixels are read from a rendered picture at segment centres worked out for one fixed
 * height, and the last test follows repaint requests through a parent component as well.
 */
#include "ui/LevelMeter.h"

#include "support/RepaintRecorder.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using zuv::LevelMeter;
using zuv::test::UiProbe;

namespace
{
// 0 dB on a scale from -60 to +3 dB: 60 of 63 dB up, about 0.952.
constexpr float kZeroDb = 60.0f / 63.0f;

/** A 12 x 242 meter: 24 segments of 10 px. */
constexpr int kHeight = 242;

// Segments count from 1 at the bottom. With sh = 10, segment 1 gives 241 - 10 + 0.5 + 4.5 = 236
// and segment 24 gives 6, each in the middle of its 9 px body and clear of the gap.
int segmentCentreY (int j)
{
    const float sh = (kHeight - 2) / 24.0f;
    return (int) ((kHeight - 1) - j * sh + 0.5f + (sh - 1.0f) / 2.0f);
}

/** The segments of column x that are lit. */
std::vector<int> litSegments (const UiProbe& probe, int x)
{
    // Any colour other than stepOff counts as lit, so x has to lie inside a column: the border
    // would count too.
    std::vector<int> lit;
    for (int j = 1; j <= 24; ++j)
        if (probe.at (x, segmentCentreY (j)) != zuv::colours::stepOff)
            lit.push_back (j);
    return lit;
}
} // namespace

TEST (LevelMeter, ScaleRunsFromMinusSixtyToPlusThreeDecibels)
{
    struct Case
    {
        float gain, n;
    };
    // 1.4125376 is +3 dB, the top, and 0.001 is -60 dB, the bottom; values beyond them are
    // clamped. NaN reads as silence and infinity as full scale.
    const Case cases[] = {
        { 1.0f, kZeroDb },
        { 1.4125376f, 1.0f },
        { 4.0f, 1.0f },
        { 0.5f, (60.0f - 6.0206f) / 63.0f },
        { 0.001f, 0.0f },
        { 0.0001f, 0.0f },
        { 0.0f, 0.0f },
        { -1.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (LevelMeter::normalise (c.gain), c.n, 1e-5) << c.gain;
}

TEST (LevelMeter, LevelFallsAtOnceAndTheHeldPeakWaitsFortyUpdates)
{
    LevelMeter meter;
    meter.setLevels (1.0f, 0.5f);
    EXPECT_FLOAT_EQ (meter.displayedLevel (0), kZeroDb);
    EXPECT_FLOAT_EQ (meter.heldPeak (1), LevelMeter::normalise (0.5f));

    struct Step
    {
        int silentUpdates; ///< counted from the 0 dB update
        float level, peak;
    };
    // The level drops 0.025 an update and reaches 0 on the 39th (0.952 / 0.025 = 38.1). The peak
    // stands through 39 silent updates, loses 0.01 on the 40th, and by the 50th has taken 11 such
    // steps.
    const Step steps[] = {
        { 1, kZeroDb - 0.025f, kZeroDb },
        { 10, kZeroDb - 0.25f, kZeroDb },
        { 38, kZeroDb - 0.95f, kZeroDb },
        { 39, 0.0f, kZeroDb },
        { 40, 0.0f, kZeroDb - 0.01f },
        { 50, 0.0f, kZeroDb - 0.11f },
        { 200, 0.0f, 0.0f },
    };
    int done = 0;
    for (const auto& s : steps)
    {
        // done carries over from row to row, so the second row adds nine updates to the first, not
        // ten.
        for (; done < s.silentUpdates; ++done)
            meter.setLevels (0.0f, 0.0f);
        EXPECT_NEAR (meter.displayedLevel (0), s.level, 1e-5) << s.silentUpdates;
        EXPECT_NEAR (meter.heldPeak (0), s.peak, 1e-5) << s.silentUpdates;
    }

    meter.setLevels (0.5f, 0.0f);
    EXPECT_NEAR (meter.heldPeak (0), LevelMeter::normalise (0.5f), 1e-6) << "a new peak is held again";
}

TEST (LevelMeter, LitSegmentsAndTheirColours)
{
    struct Case
    {
        float gain;
        size_t lit;
    };
    // Gain 1 sits at 0.952 x 24 = 22.86 segments and lights 23; gain 0.5 sits at 20.56 and lights
    // 21, so both end on the next whole segment.
    const Case cases[] = { { 1.0f, 23 }, { 1.4125376f, 24 }, { 0.5f, 21 }, { 0.001f, 0 } };
    for (const auto& c : cases)
    {
        LevelMeter meter;
        meter.setSize (12, kHeight);
        meter.setLevels (c.gain, c.gain);
        const auto probe = UiProbe::of (meter, "meter");
        const auto lit = litSegments (probe, 5);
        EXPECT_EQ (lit.size(), c.lit) << c.gain;
        for (size_t i = 0; i < lit.size(); ++i)
            EXPECT_EQ (lit[i], (int) i + 1) << c.gain << ": lit from the bottom up";
    }

    LevelMeter meter;
    meter.setSize (12, kHeight);
    // Gain 2 is about +6 dB, past the top, so all 24 segments are lit and the colour borders can
    // be read: amber begins at 20, red at 23.
    meter.setLevels (2.0f, 2.0f);
    const auto probe = UiProbe::of (meter, "colours");
    EXPECT_TRUE (probe.is (5, segmentCentreY (19), juce::Colour (0xFF4FD18B)));
    EXPECT_TRUE (probe.is (5, segmentCentreY (20), juce::Colour (0xFFFFB347)));
    EXPECT_TRUE (probe.is (5, segmentCentreY (22), juce::Colour (0xFFFFB347)));
    EXPECT_TRUE (probe.is (5, segmentCentreY (23), juce::Colour (0xFFFF3030)));
}

TEST (LevelMeter, OneColumnOrTwoWithAOnePixelGap)
{
    LevelMeter mono;
    mono.setSize (12, kHeight);
    mono.setLevels (1.0f, 0.0f);
    const auto m = UiProbe::of (mono, "mono");
    const int y = segmentCentreY (1);
    EXPECT_TRUE (m.is (0, y, zuv::colours::background));
    EXPECT_TRUE (m.isNot (1, y, zuv::colours::stepOff));
    EXPECT_TRUE (m.isNot (10, y, zuv::colours::stepOff));
    EXPECT_TRUE (m.is (11, y, zuv::colours::background)) << "one column, 2 px narrower than the meter";

    // 13 px: two 5 px columns at x 1 and 7.
    LevelMeter stereo;
    stereo.stereo = true;
    stereo.setSize (13, kHeight);
    stereo.setLevels (1.0f, 0.0f);
    const auto s = UiProbe::of (stereo, "stereo");
    EXPECT_TRUE (s.isNot (5, y, zuv::colours::stepOff)) << "left lit";
    EXPECT_TRUE (s.is (6, y, zuv::colours::background)) << "the gap";
    EXPECT_TRUE (s.is (7, y, zuv::colours::stepOff)) << "right silent";
    EXPECT_TRUE (s.is (11, y, zuv::colours::stepOff));
    EXPECT_TRUE (s.is (12, y, zuv::colours::background));
}

// After a channel goes silent the level falls to nothing within a second, while the held peak
// keeps falling for longer: each step of it down the segments is repainted, and so is its going
// out, after which a silent meter asks for nothing.
TEST (LevelMeter, RepaintsTheFallingPeakUntilItIsOutThenNothing)
{
    juce::Component strip;
    strip.setSize (40, 300);
    strip.setVisible (true);
    LevelMeter meter;
    meter.setBounds (10, 20, 12, kHeight);
    strip.addAndMakeVisible (meter);
    auto& recorder = zuv::test::RepaintRecorder::attachTo (strip);

    EXPECT_TRUE (meter.isOpaque()) << "it fills its bounds, so nothing beneath repaints with it";

    meter.setLevels (1.0f, 1.0f);
    EXPECT_EQ (recorder.take().getBounds(), meter.getBounds());

    int update = 0;
    while (meter.displayedLevel (0) > 0.0f)
    {
        meter.setLevels (0.0f, 0.0f);
        ++update;
    }
    // Drops the repaints of the falling level, so the loop below counts those of the peak alone.
    recorder.take();

    int repaintsWhileThePeakFell = 0, lastRepaint = 0;
    // A segment is 1/24 = 0.0417 of the scale, about four steps of 0.01. From 0 dB the peak needs
    // 96 steps and is out by the 135th silent update, which leaves over 100 of these 200 updates
    // for quiet.
    for (int i = 0; i < 200; ++i, ++update)
    {
        meter.setLevels (0.0f, 0.0f);
        if (! recorder.take().isEmpty())
        {
            ++repaintsWhileThePeakFell;
            lastRepaint = update;
        }
    }
    EXPECT_GE (repaintsWhileThePeakFell, 10) << "about every fourth update while the peak steps down";
    EXPECT_LT (repaintsWhileThePeakFell, 40) << "not on every update";
    EXPECT_EQ (meter.heldPeak (0), 0.0f);
    EXPECT_LT (lastRepaint, update - 60) << "the meter went quiet";

    const auto dark = UiProbe::of (meter, "silent");
    EXPECT_TRUE (litSegments (dark, 5).empty());
}
