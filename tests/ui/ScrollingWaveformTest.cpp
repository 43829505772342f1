/*
 * Renders a 400 x 100 waveform view, reads pixels back and compares them with colours blended by
 * hand, and feeds the view mouse events to check how it moves, nudges or zooms. The drawing tests
 * change track data and engine state through the fixture first and take a shot afterwards, so a
 * shot shows the state at that moment. At the initial 8 s across 400 px a second is 50 px and the
 * playhead sits at the centre; the expected x positions follow from that.
 */
#include "ui/ScrollingWaveform.h"

#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"
#include "ui/WaveformFixtures.h"

#include <gtest/gtest.h>

#include <optional>

using zuv::DeckEngine;
using zuv::test::UiProbe;
using Cmd = zuv::DeckEngine::Cmd;

namespace
{
const juce::Colour kBack { 0xFF030406 };

class ScrollingWaveformTest : public zuv::test::WaveformViewTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the view is built on *processor.
        WaveformViewTest::SetUp();
        view = std::make_unique<zuv::ScrollingWaveform> (*processor, 0);
        view->setBounds (0, 0, 400, 100);
    }

    void TearDown() override
    {
        // The view goes before the base tears down, so it never outlives the processor it refers
        // to.
        view.reset();
        WaveformViewTest::TearDown();
    }

    /** A silent track of 20 s: nothing of the waveform covers the lines under test. */
    void silentTrack() { info().audio = zuv::test::summaryTrack (3000); }

    UiProbe shot (const juce::String& label) { return UiProbe::of (*view, label); }

    std::unique_ptr<zuv::ScrollingWaveform> view;
};

// Replaces the alpha of c and blends it over an opaque colour, which gives the pixel a translucent
// line or fill should leave. Nest the calls for stacked layers, as the loop edges do.
juce::Colour over (juce::Colour c, juce::uint8 alpha, juce::Colour under = kBack)
{
    return UiProbe::over (c.withAlpha (alpha), under);
}
} // namespace

TEST_F (ScrollingWaveformTest, DragsScrubAStoppedDeckAndNudgeAPlayingOne)
{
    struct Case
    {
        const char* name;
        bool track, playing;
        float nudgeHeld; ///< the deck's nudge before the press (a controller's, say)
        // Empty means press and release with no drag event in between, which is not the same as a
        // drag of 0 px.
        std::optional<int> dragPx;
        std::vector<DeckEngine::Command> posted;
        float nudgeWhileDragging, nudgeAfterRelease;
    };
    // The nudge runs against the drag and does not grow linearly: 50 px to the left gives 0.15,
    // but 200 px to the right only -0.3. A deck without a track ignores the drag and keeps the
    // nudge it had.
    const Case cases[] = {
        // 8 s across 400 px, pressed at 10 s: 100 px to the right pulls the track 2 s back.
        { "scrub right", true, false, 0.0f, 100, { { Cmd::Seek, 8.0, true } }, 0.0f, 0.0f },
        { "scrub left", true, false, 0.0f, -100, { { Cmd::Seek, 12.0, true } }, 0.0f, 0.0f },
        { "scrub far right stops at 0", true, false, 0.0f, 1000, { { Cmd::Seek, 0.0, true } }, 0.0f, 0.0f },
        { "drag right while playing", true, true, 0.0f, 200, {}, -0.3f, 0.0f },
        { "drag left while playing", true, true, 0.0f, -50, {}, 0.15f, 0.0f },
        { "a click keeps a controller's nudge", true, true, 0.04f, std::nullopt, {}, 0.04f, 0.04f },
        { "a click on a stopped deck", true, false, -0.04f, std::nullopt, {}, -0.04f, -0.04f },
        { "an empty deck", false, false, 0.0f, 100, {}, 0.0f, 0.0f },
        { "an empty deck while playing", false, true, 0.04f, 200, {}, 0.04f, 0.04f },
    };
    for (const auto& c : cases)
    {
        info().audio = c.track ? zuv::test::summaryTrack (3000) : nullptr;
        playhead (10.0, c.playing);
        // Set before the press, so that a press or click that overwrote a nudge held elsewhere
        // would show up as a changed value.
        processor->nudge[0] = c.nudgeHeld;

        view->mouseDown (mouse (*view, 200.0f, 200.0f));
        if (c.dragPx)
            view->mouseDrag (mouse (*view, 200.0f + (float) *c.dragPx, 200.0f));
        // Reading the commands also has to take them away: the check after the release expects an
        // empty list even in the scrub cases, where one Seek was posted here.
        EXPECT_TRUE (zuv::test::sameCommands (posted(), c.posted)) << c.name;
        EXPECT_FLOAT_EQ (processor->nudge[0].load(), c.nudgeWhileDragging) << c.name;

        // Releases where the drag ended, or at the press point for a click. Only a drag that set
        // the nudge may reset it to 0; after a click 0.04 has to survive.
        view->mouseUp (mouse (*view, 200.0f + (float) c.dragPx.value_or (0), 200.0f));
        EXPECT_FLOAT_EQ (processor->nudge[0].load(), c.nudgeAfterRelease) << c.name;
        EXPECT_TRUE (posted().empty()) << c.name;
    }
}

TEST_F (ScrollingWaveformTest, WheelZoomsBetweenTwoAndThirtyTwoSeconds)
{
    const juce::MouseWheelDetails up { 0.0f, 0.5f, false, false, false }, down { 0.0f, -0.5f, false, false, false },
        sideways { 0.5f, 0.0f, false, false, false };
    EXPECT_DOUBLE_EQ (view->spanSec(), 8.0);

    view->mouseWheelMove (mouse (*view, 10.0f, 10.0f), up);
    // One step in multiplies the span by 0.8: 8 x 0.8 = 6.4.
    EXPECT_DOUBLE_EQ (view->spanSec(), 6.4);
    // Starts at 1 because one step is already done. The sixth step gives about 2.097 s and the
    // seventh would give 1.68 s, so the last steps test the clamp at 2 s.
    for (int i = 1; i < 10; ++i)
        view->mouseWheelMove (mouse (*view, 10.0f, 10.0f), up);
    EXPECT_DOUBLE_EQ (view->spanSec(), 2.0) << "ten steps in reach the floor";
    view->mouseWheelMove (mouse (*view, 10.0f, 10.0f), up);
    EXPECT_DOUBLE_EQ (view->spanSec(), 2.0);

    // The vertical delta is 0 here, and whatever is not a step in counts as a step out: 2 x 1.25 =
    // 2.5.
    view->mouseWheelMove (mouse (*view, 10.0f, 10.0f), sideways);
    EXPECT_DOUBLE_EQ (view->spanSec(), 2.5) << "a sideways wheel zooms out";
    // Twelve steps from 2.5 s would already pass 32 s (2.5 x 1.25^12 is about 36), so the
    // remaining ones must stay at the ceiling.
    for (int i = 0; i < 20; ++i)
        view->mouseWheelMove (mouse (*view, 10.0f, 10.0f), down);
    EXPECT_DOUBLE_EQ (view->spanSec(), 32.0);
}

TEST_F (ScrollingWaveformTest, GridLinesAtTheirAlphasCountedFromTheFirstBeatAndThePhrase)
{
    silentTrack();
    info().bpm = 120.0; // a beat is 25 px
    const auto beat = over (zuv::colours::textDim, 0x38), bar = over (zuv::colours::text, 0x59),
               phrase = over (zuv::colours::text, 0x99);

    struct Case
    {
        const char* name;
        // Beats and bars are counted from firstBeat, in both directions; phraseStart is moved to
        // the nearest beat, and -1 means there is none. For example, (2.5 - 0.25) / 0.5 = 4.5
        // beats rounds to 5, which is 2.75 s or x 125, and (1.0 - 2.25) / 0.5 = -2.5 rounds to -3,
        // which is 0.75 s or x 25.
        double firstBeat, phraseStart, position;
        std::vector<std::pair<int, juce::Colour>> lines; ///< x and the line's colour
    };
    // Played 50 ms since a block at 4.2 s, so the view shows 0.25 .. 8.25 s and x = (t - 0.25) x 50;
    // at position 4 it shows 0 .. 8 s. The playhead covers x 199 and 200, the border x 0.
    const Case cases[] = {
        { "phrase start between bars",
          0.25,
          1.75,
          4.2,
          { { 25, beat }, { 50, beat }, { 75, phrase }, { 100, bar }, { 300, bar } } },
        { "no phrase start", 0.25, -1.0, 4.2, { { 25, beat }, { 75, beat }, { 100, bar }, { 125, beat } } },
        { "phrase half a beat off rounds away from zero", 0.25, 2.5, 4.2, { { 100, bar }, { 125, phrase }, { 150, beat } } },
        { "phrase before the first beat", 2.25, 1.0, 4.2, { { 25, phrase }, { 50, beat }, { 100, bar }, { 300, bar } } },
        { "first beat a billion seconds back", -1.0e9, 1.5, 3.95, { { 25, beat }, { 75, phrase }, { 100, bar }, { 300, bar } } },
    };
    for (const auto& c : cases)
    {
        info().firstBeat = c.firstBeat;
        info().phraseStart = c.phraseStart;
        // The 50 ms are added to the block's position because the deck plays: 4.2 s is drawn as
        // 4.25 s.
        playhead (c.position, true, 50.0);
        const auto probe = shot (c.name);
        for (const auto& [x, colour] : c.lines)
        {
            // A tolerance of 1 a channel allows for rounding in the blend.
            EXPECT_TRUE (probe.is (x, 50, colour, 1)) << c.name << " at " << x;
            EXPECT_TRUE (probe.is (x, 5, colour, 1)) << c.name << " at " << x << ", full height";
        }
        EXPECT_TRUE (probe.is (23, 50, kBack)) << c.name;
        EXPECT_TRUE (probe.is (199, 50, juce::Colours::white)) << c.name << ": the playhead";
        EXPECT_TRUE (probe.is (200, 50, juce::Colours::white)) << c.name;
        EXPECT_TRUE (probe.isNot (198, 50, juce::Colours::white)) << c.name;
        EXPECT_TRUE (probe.isNot (201, 50, juce::Colours::white)) << c.name;
    }

    // The widths: a beat line 1 px, a bar line 1.5 px (half of its second pixel), a phrase line 2 px.
    info().firstBeat = 0.25;
    info().phraseStart = 1.75;
    // A stopped deck adds no elapsed time, so 4.25 s gives the same 0.25 .. 8.25 s view as the
    // playing cases at 4.2 s.
    playhead (4.25, false);
    const auto widths = shot ("widths");
    EXPECT_TRUE (widths.is (26, 50, kBack));
    EXPECT_TRUE (widths.is (76, 50, phrase, 1));
    EXPECT_TRUE (widths.is (77, 50, kBack));
    // 0x2C is half of 0x59, since the bar line covers only half of this pixel.
    EXPECT_TRUE (widths.is (101, 50, over (zuv::colours::text, 0x2C), 2));
    EXPECT_TRUE (widths.is (102, 50, kBack));

    // At position 0 the left half shows no time at all: no line before 0 s.
    playhead (0.0, false);
    const auto start = shot ("start");
    // The view spans -4 .. 4 s. Counting back from the first beat at 0.25 s would put a line at
    // -0.25 s, near x 187, so a grid that ran below 0 s would fail here. The rectangle leaves out
    // the border and the playhead.
    EXPECT_EQ (start.count ({ 1, 1, 197, 98 }, kBack), 197 * 98);
    EXPECT_LT (start.count ({ 202, 1, 197, 98 }, kBack), 197 * 98) << "lines from 0 s on";
}

TEST_F (ScrollingWaveformTest, LoopRegionEdgesAndALoneLoopIn)
{
    silentTrack();
    playhead (4.25, false); // x = (t - 0.25) x 50
    const auto loop = zuv::colours::loop;

    struct Case
    {
        const char* name;
        double in, out;
        bool looping;
        juce::uint8 fill, edge;
    };
    const Case cases[] = {
        { "looping", 1.25, 3.25, true, 0x29, 0xE6 },
        { "waiting for a reloop", 1.25, 3.25, false, 0x0F, 0x66 },
    };
    for (const auto& c : cases)
    {
        engine().loopInSec.store (c.in);
        engine().loopOutSec.store (c.out);
        engine().isLooping.store (c.looping);
        const auto probe = shot (c.name);
        // The edges are drawn on top of the fill, so their expected colour is blended over this
        // one and not over the background.
        const auto inside = over (loop, c.fill);
        EXPECT_TRUE (probe.is (100, 50, inside, 1)) << c.name;
        EXPECT_TRUE (probe.is (50, 50, over (loop, c.edge, inside), 1)) << c.name << ": the loop-in edge";
        // The loop ends at x 150 and its edge lies inside the region, hence the check at 149 and
        // clear background at 151.
        EXPECT_TRUE (probe.is (149, 50, over (loop, c.edge, inside), 1)) << c.name << ": the loop-out edge";
        EXPECT_TRUE (probe.is (151, 50, kBack)) << c.name;
        EXPECT_TRUE (probe.is (48, 50, kBack)) << c.name;
    }

    engine().loopInSec.store (1.25);
    engine().loopOutSec.store (-1.0);
    engine().isLooping.store (false);
    const auto lone = shot ("lone loop-in");
    EXPECT_TRUE (lone.is (50, 50, over (loop, 0xB2), 1));
    EXPECT_TRUE (lone.is (51, 50, over (loop, 0x59), 2)) << "half of the second pixel";
    EXPECT_TRUE (lone.is (52, 50, kBack));
    EXPECT_TRUE (lone.is (100, 50, kBack)) << "no region";
}

TEST_F (ScrollingWaveformTest, MarkersAndTheEndOfTheTrack)
{
    silentTrack();
    playhead (4.25, false); // x = (t - 0.25) x 50
    engine().cueSec.store (3.25);
    info().hotcues[0] = 2.25;
    info().hotcues[7] = 6.25;
    const auto probe = shot ("markers");
    const int H = 100;

    const auto first = zuv::hotcueColour (0);
    EXPECT_TRUE (probe.is (100, 50, over (first, 0xBF), 1)) << "hot cue 1's line";
    EXPECT_TRUE (probe.is (100, 2, first)) << "its triangle";
    EXPECT_TRUE (probe.is (103, H - 13, first)) << "its square from (mx + 1, H - 15)";
    EXPECT_TRUE (probe.is (113, H - 3, first));
    EXPECT_TRUE (probe.is (116, H - 8, kBack)) << "14 px wide";
    EXPECT_TRUE (probe.is (108, H - 17, kBack)) << "14 px high";
    EXPECT_GT (probe.count ({ 101, H - 15, 14, 14 }, juce::Colours::black, 60), 0) << "its label";
    // The square has 14 x 14 = 196 pixels; asking for more than 100 in the cue's colour leaves
    // room for the label on it.
    EXPECT_GT (probe.count ({ 301, H - 15, 14, 14 }, zuv::hotcueColour (7)), 100) << "hot cue 8's square at x 301";

    EXPECT_TRUE (probe.is (150, 50, over (zuv::colours::cue, 0xBF), 1)) << "the cue's line";
    EXPECT_TRUE (probe.is (150, 2, zuv::colours::cue));
    EXPECT_TRUE (probe.is (153, H - 8, kBack)) << "the cue has no label";

    // Near the end of the 20 s track: the part past it is shaded over the grid.
    info().hotcues = { -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0 };
    info().bpm = 120.0;
    info().firstBeat = 0.25;
    playhead (18.25, false); // x = (t - 14.25) x 50: the end at 287.5, beats every 25 px
    const auto end = shot ("end");
    const auto beat = over (zuv::colours::textDim, 0x38);
    // Both pixels checked here are plain beats: 18.75 s is beat 37 and 20.75 s beat 41 from the
    // first, and neither is a multiple of 4, so the two differ only in the shade.
    EXPECT_TRUE (end.is (225, 50, beat, 1)) << "a beat before the end";
    EXPECT_TRUE (end.is (325, 50, UiProbe::over (juce::Colour (0xCC030406), beat), 1)) << "a beat past it";
}

TEST_F (ScrollingWaveformTest, AnEmptyDeckShowsOneLineOfText)
{
    struct Case
    {
        bool loading;
        const char* status;
        const char* shown;
    };
    // Loading wins over a status text, and a status text wins over the prompt to drop a track.
    const Case cases[] = {
        { true, "", "LOADING..." },
        { true, "Can't read a.wav", "LOADING..." },
        { false, "Can't read a.wav", "Can't read a.wav" },
        { false, "", "DROP A TRACK HERE" },
    };
    for (const auto& c : cases)
    {
        info().loading = c.loading;
        info().status = c.status;
        const auto probe = shot (c.shown);
        // The expected picture is drawn with the same font and text call, so the comparison holds
        // whatever glyph shapes the machine renders.
        const auto expected = UiProbe::drawn (400, 100, kBack,
                                              [&] (juce::Graphics& g)
                                              {
                                                  g.setColour (zuv::colours::textDim);
                                                  g.setFont (zuv::labelFont (13.0f));
                                                  g.drawText (c.shown, 0, 0, 400, 100, juce::Justification::centred, true);
                                              });
        int differing = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x)
                differing += probe.at (x, y) == expected.at (x, y) ? 0 : 1;
        EXPECT_EQ (differing, 0) << c.shown << ": that text alone, no border";
        EXPECT_GT (probe.count ({ 0, 0, 400, 100 }, kBack), 0);
        // Two blank pictures would also have no differing pixels; this makes sure some text was
        // really drawn.
        EXPECT_LT (probe.count ({ 0, 0, 400, 100 }, kBack), 400 * 100) << c.shown;
    }
}
