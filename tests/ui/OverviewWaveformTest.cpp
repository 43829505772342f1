/*
 * Drives the overview waveform of one deck through the fixture's deck state, then checks the
 * pixels it paints and the commands its mouse handlers post. A test sets the track, playhead and
 * clock first and takes a picture afterwards, since each picture shows the state at that moment.
 * Positions in seconds become pixels by a factor of 4, so every expected x can be worked out by
 * hand. The view also counts how often it redraws its cached image, which lets the first test tell
 * a reused image from a new one.
 */
#include "ui/OverviewWaveform.h"

#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/WaveformFixtures.h"

#include <gtest/gtest.h>

#include <new>

using zuv::DeckEngine;
using zuv::test::UiProbe;
using zuv::test::WavePoint;
using Cmd = zuv::DeckEngine::Cmd;

namespace
{
const juce::Colour kBack { 0xFF030406 };

/** A 400 x 40 overview of deck A; its tracks last 100 s, so x = 4 px a second. */
class OverviewWaveformTest : public zuv::test::WaveformViewTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the view is built on its processor. TearDown runs
        // the other way round, so the view is gone before the processor's fixture is taken down.
        WaveformViewTest::SetUp();
        view = std::make_unique<zuv::OverviewWaveform> (*processor, 0);
        view->setBounds (0, 0, 400, 40);
    }

    void TearDown() override
    {
        view.reset();
        WaveformViewTest::TearDown();
    }

    static std::shared_ptr<zuv::TrackAudio> loud()
    {
        // 15000 points over 100 s are 150 a second, or 37.5 for each of the 400 pixels.
        return zuv::test::summaryTrack (15000, [] (int) { return WavePoint { 255, 255, 255, 255 }; });
    }
    static std::shared_ptr<zuv::TrackAudio> silent() { return zuv::test::summaryTrack (15000); }

    UiProbe shot (const juce::String& label) { return UiProbe::of (*view, label); }

    std::unique_ptr<zuv::OverviewWaveform> view;
};
} // namespace

TEST_F (OverviewWaveformTest, DrawsTheWholeTrackOncePerTrackAndSize)
{
    info().audio = loud();
    // The playhead at x 320 splits the picture: x 50 is played and x 350 is still to come.
    playhead (80.0, false); // x 320
    const auto first = shot ("first");
    EXPECT_EQ (view->cacheDraws(), 1);

    // The unplayed colour is read from the picture, so the dimmed colour can be computed from it:
    // the background at alpha 0x8C (140 of 255) laid over the same wave.
    const auto wave = first.at (350, 24);
    EXPECT_NE (wave, kBack) << "the waveform, unplayed";
    EXPECT_TRUE (first.is (50, 24, UiProbe::over (juce::Colour (0x8C030406), wave), 1)) << "the played part, dimmed";

    struct Step
    {
        const char* name;
        std::function<void()> change;
        // A running total after the step, not the step's own share. The steps build on each other,
        // so moving or adding one changes the totals below it.
        int draws;
    };
    // A track freed and a new one decoded into the same memory: the same address, a different track.
    alignas (zuv::TrackAudio) static unsigned char storage[sizeof (zuv::TrackAudio)];
    // Copies a track into the static buffer. The pointer's deleter only runs the destructor,
    // because the buffer was never on the heap and must not be deleted.
    const auto inStorage = [] (std::shared_ptr<zuv::TrackAudio> from)
    {
        auto* track = new (storage) zuv::TrackAudio (*from);
        return std::shared_ptr<const zuv::TrackAudio> (track, [] (const zuv::TrackAudio* t) { t->~TrackAudio(); });
    };
    const void* firstAddress = nullptr;

    const Step steps[] = {
        { "the same track again", [] {}, 1 },
        { "another track", [&] { info().audio = silent(); }, 2 },
        { "a track in reused memory",
          [&]
          {
              info().audio = inStorage (loud());
              firstAddress = info().audio.get();
          },
          3 },
        { "the next one in the same memory",
          [&]
          {
              // The reset has to come before the next copy is built. Assigning directly would
              // construct the new track over the living one, and releasing the old pointer would
              // then destroy the new track.
              info().audio.reset(); // freed, as the processor's timer frees a replaced track
              info().audio = inStorage (silent());
              // Without equal addresses the step would prove nothing: the fourth draw shows that a
              // track is not recognised by its address alone.
              EXPECT_EQ (info().audio.get(), firstAddress);
          },
          4 },
        { "nothing new", [] {}, 4 },
        { "a resize", [&] { view->setSize (300, 40); }, 5 },
        { "a move alone", [&] { view->setTopLeftPosition (10, 0); }, 5 },
    };
    for (const auto& s : steps)
    {
        s.change();
        // Taking the picture is what makes the view paint, so the count is read only after it.
        shot (s.name);
        EXPECT_EQ (view->cacheDraws(), s.draws) << s.name;
    }
    // After the resize 100 s fill 300 px, so the playhead at 80 s is at x 240. The area from x 250
    // to 289 lies wholly to its right, where a silent track leaves plain background.
    EXPECT_EQ (shot ("silent").count ({ 250, 12, 40, 26 }, kBack), 40 * 26) << "the image shows the new track";
    info().audio.reset();
}

TEST_F (OverviewWaveformTest, ClicksAndDragsSeekWithinTheTrack)
{
    struct Case
    {
        const char* name;
        bool track, playing, drag;
        float x;
        // What the one mouse event must post; an empty list means no command at all.
        std::vector<DeckEngine::Command> posted;
    };
    // Seconds are x / 4, held to the track: 450 would give 112.5 and becomes 100, -30 would give
    // -7.5 and becomes 0. The last field of the command is true for a stopped deck and false for a
    // playing one.
    const Case cases[] = {
        { "the right edge", true, false, false, 400.0f, { { Cmd::Seek, 100.0, true } } },
        { "dragged past the right edge", true, false, true, 450.0f, { { Cmd::Seek, 100.0, true } } },
        { "dragged beyond the left edge", true, false, true, -30.0f, { { Cmd::Seek, 0.0, true } } },
        { "stopped: exact", true, false, false, 100.0f, { { Cmd::Seek, 25.0, true } } },
        { "playing: keeping the phase", true, true, false, 100.0f, { { Cmd::Seek, 25.0, false } } },
        { "an empty deck", false, false, false, 100.0f, {} },
    };
    for (const auto& c : cases)
    {
        info().audio = c.track ? silent() : nullptr;
        // No case expects 10 s, so a seek to the current position cannot pass for the right one.
        playhead (10.0, c.playing);
        if (c.drag)
            view->mouseDrag (mouse (*view, c.x, 200.0f));
        else
            view->mouseDown (mouse (*view, c.x, c.x));
        EXPECT_TRUE (zuv::test::sameCommands (posted(), c.posted)) << c.name;
    }
}

TEST_F (OverviewWaveformTest, PlayheadBlinksNearTheEndOfAPlayingTrack)
{
    // A silent track keeps the wave out of the pixels beside the playhead.
    info().audio = silent();
    const juce::Colour red (0xFFFF3030);
    const auto warningBorder = UiProbe::over (juce::Colour (0xCCFF3030), kBack);

    struct Case
    {
        const char* name;
        bool playing;
        // The blink follows clockMs / 400: 1200 gives 3, odd and white; 1600 gives 4, even and
        // red. The border does not blink.
        double position, clockMs;
        juce::Colour playhead, border;
    };
    const Case cases[] = {
        { "playing, 20 s left, counter / 400 odd", true, 80.0, 1200.0, juce::Colours::white, warningBorder },
        { "playing, 20 s left, counter / 400 even", true, 80.0, 1600.0, red, warningBorder },
        { "stopped, 20 s left", false, 80.0, 1600.0, juce::Colours::white, zuv::colours::panelEdge },
        { "playing, 40 s left", true, 60.0, 1600.0, juce::Colours::white, zuv::colours::panelEdge },
    };
    for (const auto& c : cases)
    {
        clock.set (c.clockMs);
        playhead (c.position, c.playing);
        const auto probe = shot (c.name);
        // 80 s gives x 320, so the line covers 319 and 320, and 321 is background again.
        const int x = (int) (c.position * 4.0);
        EXPECT_TRUE (probe.is (x - 1, 20, c.playhead)) << c.name << ": 2 px from x(p) - 1";
        EXPECT_TRUE (probe.is (x, 20, c.playhead)) << c.name;
        EXPECT_TRUE (probe.is (x + 1, 20, kBack)) << c.name;
        EXPECT_TRUE (probe.is (0, 20, c.border, 1)) << c.name;
        EXPECT_TRUE (probe.is (200, 39, c.border, 1)) << c.name;
    }
}

TEST_F (OverviewWaveformTest, LoopCueAndHotCueTicks)
{
    info().audio = silent();
    info().sections = { { 0.0, 0 } };
    info().hotcues[2] = 25.0; // x 100
    // With the playhead at the far left, no sampled pixel is in the dimmed, played part.
    playhead (0.0, false);
    engine().cueSec.store (90.0); // x 360
    engine().loopInSec.store (50.0);
    // 0.1 s at 4 px a second would be too thin to see, hence the minimum width checked below.
    engine().loopOutSec.store (50.1); // 0.4 px
    engine().isLooping.store (true);
    const auto probe = shot ("overlays");

    const auto loop = UiProbe::over (zuv::colours::loop.withAlpha ((juce::uint8) 0x59), kBack);
    EXPECT_TRUE (probe.is (200, 20, loop, 1)) << "a short loop is drawn 2 px wide";
    EXPECT_TRUE (probe.is (201, 20, loop, 1));
    EXPECT_TRUE (probe.is (202, 20, kBack));

    EXPECT_TRUE (probe.is (360, 20, zuv::colours::cue));
    EXPECT_TRUE (probe.is (361, 20, kBack));

    const auto tick = zuv::hotcueColour (2);
    // Three columns centred on x 100. Rows start at 1 because row 0 belongs to the border.
    for (int x = 99; x <= 101; ++x)
        for (int y = 1; y <= 4; ++y)
            EXPECT_TRUE (probe.is (x, y, tick)) << "the tick over the section strip at " << x << ", " << y;
    EXPECT_TRUE (probe.isNot (100, 5, tick)) << "5 px high";
    EXPECT_TRUE (probe.isNot (98, 2, tick)) << "3 px wide";
    EXPECT_TRUE (probe.isNot (102, 2, tick));

    // The loop points stay set; clearing the flag alone must hide the loop.
    engine().isLooping.store (false);
    EXPECT_TRUE (shot ("no loop").is (200, 20, kBack)) << "the loop shows only while it plays";
}

TEST_F (OverviewWaveformTest, AnEmptyDeckShowsOnlyTheBorder)
{
    const auto probe = shot ("empty");
    EXPECT_TRUE (probe.is (0, 20, zuv::colours::panelEdge));
    // The whole inside of the 400 x 40 view, without its 1 px border.
    EXPECT_EQ (probe.count ({ 1, 1, 398, 38 }, kBack), 398 * 38);
    EXPECT_EQ (view->cacheDraws(), 0);
}
