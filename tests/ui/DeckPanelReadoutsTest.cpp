// The deck panel's own readouts: refresh's lights, texts, fader enabling and labels, what a
// refresh repaints, and the painted header. The deck records and the engines' published state are
// set by hand and the interface clock is a fake.

#include "ui/DeckPanel.h"

#include "support/RepaintRecorder.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/DeckHeaderLayout.h"
#include "ui/DeckPanelFixture.h"
#include "ui/DeckReadouts.h"
#include "ui/DeckView.h"

#include <gtest/gtest.h>

#include <functional>

using zuv::test::UiProbe;
using R = juce::Rectangle<int>;
namespace colours = zuv::colours;

namespace
{
// Works on deck panels of a hand-filled processor. Each test writes deck records, engine state and
// parameters, then reads the readouts or the painted pixels back.
class DeckPanelReadoutsTest : public zuv::test::DeckPanelFixture
{
protected:
    /** Deck A's switches and loop back to a fresh processor's. */
    void resetDeckA()
    {
        // The table rows share one processor, so what a row sets here would leak into the next. A
        // switch that a new row changes and this reset leaves out stays changed for the rows after
        // it.
        emptyDeck (0);
        processor->sync[0] = false;
        processor->sync[1] = false;
        // -1 means that neither deck is the master; 0 is deck A and 1 is deck B.
        processor->master = -1;
        processor->linkSync.enabled = false;
        processor->loopSize[0] = zuv::kDefaultLoopSizeIndex;
        // A whole second, which is the start of the lit half of the blink.
        clock.set (1000.0);
    }

    // Takes the value in the parameter's own units, not normalised: 4 for fxType is the fifth
    // choice, Flanger.
    void set (const char* id, int deck, float raw) { zuv::setParameterRaw (processor->parameters, zuv::deckId (id, deck), raw); }

    // Laid out for a panel of 579 by 453. The tests below count pixels in these boxes, so the size
    // has to match that of the fixture's panels or the counts would look beside the texts.
    zuv::DeckHeaderLayout header = zuv::DeckHeaderLayout::of (579, 453);
};
} // namespace

// Runs one refresh per row and compares the text of PLAY and seven lights. A row's setup is a
// function, so it runs after the reset and not while the table is being built.
TEST_F (DeckPanelReadoutsTest, RefreshSetsTheLightsAndPlaysText)
{
    auto& p = panel (0);
    auto& engine = processor->engines[0];
    // Returns the setup instead of running it. The position and the cue are captured by value
    // because the returned function outlives this call.
    const auto stoppedAt = [this] (double position, double cue)
    {
        return [this, position, cue]
        {
            handMadeTrack (0, 100.0);
            publish (0, position, false, cue);
        };
    };

    // One deck state with the lights expected after one refresh. The loop field covers both LOOP
    // and RELOOP, which light together, while in stands for a loop that has a start but no end
    // yet.
    struct Case
    {
        const char* what;
        std::function<void()> setup;
        double clockMs;
        const char* playText;
        bool play, cue, sync, master, loop, in;
    };
    // The first rows bracket the tolerance around the cue point: 12.004 against 12.0 is 4 ms and
    // lights CUE, 12.006 is 6 ms and makes PLAY blink instead. The blink follows the clock within
    // the second: 1000 leaves 0 and is lit, 1500 leaves 500 and is dark, 2499 leaves 499 and is
    // lit again.
    const Case cases[] = {
        { "stopped at the cue point", stoppedAt (12.0, 12.0), 1000, "PLAY", false, true, false, false, false, false },
        { "4 ms from it still counts", stoppedAt (12.004, 12.0), 1000, "PLAY", false, true, false, false, false, false },
        { "6 ms away, first half-second: blinking, lit", stoppedAt (12.006, 12.0), 1000, "PLAY", true, false, false, false, false,
          false },
        { "6 ms away, second half-second: dark", stoppedAt (12.006, 12.0), 1500, "PLAY", false, false, false, false, false,
          false },
        { "6 ms away, the next second: lit again", stoppedAt (12.006, 12.0), 2499, "PLAY", true, false, false, false, false,
          false },
        { "playing",
          [this]
          {
              handMadeTrack (0, 100.0);
              publish (0, 12.0, true, 12.0);
          },
          1500, "PAUSE", true, false, false, false, false, false },
        { "no track", [] {}, 1000, "PLAY", false, false, false, false, false, false },
        { "the engine still on the load before: the new track is stopped at its start",
          [this, &engine]
          {
              handMadeTrack (0, 100.0);
              publish (0, 50.0, true, 12.0);
              // One generation behind the deck's record, so the published "playing at 50.0"
              // belongs to the track before. The refresh has to ignore it: the text stays PLAY,
              // and CUE lights as at the start of a stopped track.
              engine.trackGeneration = processor->deckTrackGeneration[0] - 1;
          },
          1000, "PLAY", false, true, false, false, false, false },
        { "CUE held away from the cue point",
          [&]
          {
              handMadeTrack (0, 100.0);
              publish (0, 30.0, false, 12.0);
              // The position is 18 s from the cue point and 1500 is the dark half of the blink, so
              // the CUE light can come from the held button alone.
              p.cueButton.setState (juce::Button::buttonDown);
          },
          1500, "PLAY", false, true, false, false, false, false },
        { "IN waiting for OUT",
          [&]
          {
              handMadeTrack (0, 100.0);
              publish (0, 30.0, true, 12.0);
              // Sets the loop's start without an end, the state between the two presses. IN lights
              // for it and LOOP stays dark.
              engine.loopInSec = 28.0;
          },
          1000, "PAUSE", true, false, false, false, false, true },
        { "an active loop lights LOOP and RELOOP",
          [&]
          {
              handMadeTrack (0, 100.0);
              publish (0, 30.0, true, 12.0);
              engine.loopInSec = 28.0;
              engine.loopOutSec = 32.0;
              engine.isLooping = true;
          },
          1000, "PAUSE", true, false, false, false, true, false },
        { "a loop left",
          [&]
          {
              // The position 40 lies behind the loop from 28 to 32, and isLooping stays false.
              // Both ends are still known, so IN is dark too: it lights for a missing end, not for
              // a stored start.
              handMadeTrack (0, 100.0);
              publish (0, 40.0, true, 12.0);
              engine.loopInSec = 28.0;
              engine.loopOutSec = 32.0;
          },
          1000, "PAUSE", true, false, false, false, false, false },
        { "SYNC", [this] { processor->sync[0] = true; }, 1000, "PLAY", false, false, true, false, false, false },
        { "MASTER", [this] { processor->master = 0; }, 1000, "PLAY", false, false, false, true, false, false },
        { "the other deck the master", [this] { processor->master = 1; }, 1000, "PLAY", false, false, false, false, false,
          false },
    };
    // The order within a row matters: reset, setup, clock, refresh, and the comparison before the
    // button is released.
    for (const auto& c : cases)
    {
        resetDeckA();
        c.setup();
        // Set after the reset, which puts the clock back to 1000.
        clock.set (c.clockMs);
        p.refresh();
        EXPECT_EQ (p.playButton.getButtonText(), c.playText) << c.what;
        EXPECT_EQ (p.playButton.getToggleState(), c.play) << c.what << ": PLAY";
        EXPECT_EQ (p.cueButton.getToggleState(), c.cue) << c.what << ": CUE";
        EXPECT_EQ (p.syncButton.getToggleState(), c.sync) << c.what << ": SYNC";
        EXPECT_EQ (p.masterButton.getToggleState(), c.master) << c.what << ": MASTER";
        EXPECT_EQ (p.loopButton.getToggleState(), c.loop) << c.what << ": LOOP";
        EXPECT_EQ (p.reloopButton.getToggleState(), c.loop) << c.what << ": RELOOP";
        EXPECT_EQ (p.loopInButton.getToggleState(), c.in) << c.what << ": IN";
        // Releases CUE for the row that held it; for the others the state does not change.
        p.cueButton.setState (juce::Button::buttonNormal);
        // Takes the commands that pressing and releasing CUE posted, so that they do not pile up
        // in the deck's queue.
        posted (0);
    }
}

// Checks two things per row: whether the fader can be moved, and which tempo ratio the header
// shows. They are separate, as the row of the leading Link master proves: its fader is enabled
// while the engine's ratio is shown.
TEST_F (DeckPanelReadoutsTest, TheTempoFaderIsDisabledWhileTheEngineSetsTheTempo)
{
    auto& p = panel (0);
    // The switches and tempos of both decks with the expected result. A tempo of 0 is a track
    // without a known tempo, which is a different case from -1, no track.
    struct Case
    {
        const char* what;
        bool link;
        int master;
        bool syncA, syncB;
        double bpmA, bpmB; ///< -1: no track
        bool enabled;
        double ratio; ///< the shown ratio: the fader's 1.04 or the engine's 1.03
    };
    // Without Link the fader is disabled when deck A is synced and the other deck is a master with
    // a tempo; deck A's own tempo does not matter. With Link it is disabled when deck A is synced
    // and has a tempo itself, whichever deck is the master.
    const Case cases[] = {
        { "no sync", false, -1, false, false, 120, 128, true, 1.04 },
        { "synced to B, the master with a tempo", false, 1, true, false, 120, 128, false, 1.03 },
        { "synced to B, the master without a tempo", false, 1, true, false, 120, 0, true, 1.04 },
        { "synced to B, the master without a track", false, 1, true, false, 120, -1, true, 1.04 },
        { "synced, itself the master", false, 0, true, false, 120, 128, true, 1.04 },
        { "synced to B without a tempo of its own", false, 1, true, false, 0, 128, false, 1.03 },
        { "Link: the master with sync off leads", true, 0, false, false, 120, 128, true, 1.03 },
        { "Link: the same master synced follows", true, 0, true, false, 120, 128, false, 1.03 },
        { "Link: synced, not the master", true, 1, true, false, 120, 128, false, 1.03 },
        { "Link: synced, a track without a tempo", true, 1, true, false, 0, 128, true, 1.04 },
        { "Link: synced without a track", true, 1, true, false, -1, 128, true, 1.04 },
        { "Link: neither synced nor the master", true, 1, false, false, 120, 128, true, 1.04 },
    };
    // Set once for the whole table, since the reset does not touch the parameters. Half of 8 % is
    // 4 %, which gives the 1.04.
    set ("tempo", 0, 0.5f);      // half way up
    set ("tempoRange", 0, 1.0f); // +-8 %: ratio 1.04
    for (const auto& c : cases)
    {
        resetDeckA();
        // The reset covers deck A alone; without this a track of deck B would survive into the
        // rows that want none.
        emptyDeck (1);
        if (c.bpmA >= 0)
            handMadeTrack (0, 100.0, c.bpmA);
        if (c.bpmB >= 0)
            handMadeTrack (1, 100.0, c.bpmB);
        // Differs from the fader's 1.04 on purpose, so that the shown number tells which of the
        // two it came from.
        processor->engines[0].tempoRatio = 1.03;
        processor->linkSync.enabled = c.link;
        processor->master = c.master;
        processor->sync[0] = c.syncA;
        processor->sync[1] = c.syncB;

        p.refresh();
        EXPECT_EQ (p.tempoFader.isEnabled(), c.enabled) << c.what;
        const auto view = zuv::readDeck (*processor, 0, clock.ms());
        EXPECT_NEAR (view.tempoRatio, c.ratio, 1e-6) << c.what;
        // Rows without a tempo have no number to compare. For 120 the text is 124.80 with the
        // fader's ratio and 123.60 with the engine's.
        if (c.bpmA > 0)
            EXPECT_EQ (zuv::headerTexts (view, true).tempo, juce::String (c.bpmA * c.ratio, 2)) << c.what;
    }
}

// Changes the deck's state directly and expects the labels to follow at the next refresh.
TEST_F (DeckPanelReadoutsTest, LabelsShowTheLoopSizeAndTheEffect)
{
    auto& p = panel (1);
    // Index i stands for 2 to the power of i - 5 beats: 0 is 1/32, 5 is 1 and 10 is 32. The loop
    // below walks the whole range, both ends included.
    const char* sizes[] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16", "32" };
    for (int i = 0; i <= 10; ++i)
    {
        processor->loopSize[1] = i;
        p.refresh();
        EXPECT_EQ (p.loopSizeLabel.getText(), sizes[i]) << i;
    }

    set ("fxType", 1, 4.0f); // Flanger
    set ("fxParam", 1, 0.5f);
    set ("fxAmount", 1, 0.25f);
    p.refresh();
    EXPECT_EQ (p.fxLabel.getText(), "Sweep 4 beat\nDepth / Feedback 25%");
    // The parameter is still 0.5, now read as a length of 1/2 beat, and the amount of 25% no
    // longer appears.
    set ("fxType", 1, 2.0f); // Roll: one line
    p.refresh();
    EXPECT_EQ (p.fxLabel.getText(), "1/2 beat");
}

// Guards the cost of a tick. The header strip and both views may repaint each time, but a button
// or label may do so just when what it shows has changed.
TEST_F (DeckPanelReadoutsTest, ARefreshRepaintsTheHeaderAndTheViewsAndOnlyWhatChanged)
{
    auto& p = panel (0);
    handMadeTrack (0, 100.0);
    publish (0, 12.0, false, 12.0); // at the cue point: nothing blinks
    // Brings the texts and lights up to date before the recorder is attached; otherwise the first
    // measured refresh would include these first changes.
    p.refresh();
    auto& recorder = zuv::test::RepaintRecorder::attachTo (p);

    const R strip (0, 0, 579, 56);
    // Computed once, by a lambda called on the spot. The strip reaches down to 56 and the
    // scrolling view starts at 54, so the areas overlap, which the rectangle list copes with.
    const auto everyTick = [&]
    {
        juce::RectangleList<int> always (strip);
        always.add (p.scrollingView.getBounds());
        always.add (p.overviewView.getBounds());
        return always;
    }();
    /** What a refresh repainted besides the header strip and the views; fails if those are missing. */
    const auto refreshBeyondTheViews = [&] (const char* what)
    {
        p.refresh();
        // Takes what was recorded since the last take, so each call sees the areas of its own
        // refresh.
        auto areas = recorder.take();
        for (const auto& r : everyTick)
            EXPECT_TRUE (areas.containsRectangle (r)) << what << ": " << r.toString();
        areas.subtract (everyTick);
        return areas;
    };

    EXPECT_TRUE (refreshBeyondTheViews ("unchanged").isEmpty());
    // Moves the clock into the other half of the blink. A deck at its cue point does not blink, so
    // nothing more may repaint.
    clock.advance (500.0);
    EXPECT_TRUE (refreshBeyondTheViews ("unchanged, half a second later").isEmpty());

    // A moved counter tells the panel that the record changed, and the hot cue buttons repaint
    // even though no hot cue differs.
    ++processor->deckInfo[0].changeCounter;
    auto areas = refreshBeyondTheViews ("a counter move");
    for (const auto& button : p.hotcueButtons)
        EXPECT_TRUE (areas.containsRectangle (button->getBounds())) << "hot cue " << button->index;
    // The rectangle around the hot cue buttons, x 140 to 485 and y 225 to 293. Whatever is left
    // after cutting it out was repainted elsewhere.
    areas.subtract (juce::Rectangle<int> (140, 225, 345, 68));
    EXPECT_TRUE (areas.isEmpty()) << "the eight hot cues only";
    // The panel has to remember the counter it saw, or the hot cues would repaint at each tick
    // from here on.
    EXPECT_TRUE (refreshBeyondTheViews ("the counter seen").isEmpty());

    // The raw value alone, as the audio thread reads it: the knob would repaint itself for a change
    // through the tree.
    processor->parameters.getRawParameterValue ("fxParam_a")->store (0.9f);
    EXPECT_EQ (refreshBeyondTheViews ("the effect's parameter").getBounds(), p.fxLabel.getBounds());
    EXPECT_TRUE (refreshBeyondTheViews ("the effect seen").isEmpty());

    processor->loopSize[0] = 3;
    EXPECT_EQ (refreshBeyondTheViews ("the loop size").getBounds(), p.loopSizeLabel.getBounds());

    // From stopped at the cue point to playing, two buttons change at once, so the expected bounds
    // are those around both.
    publish (0, 12.0, true, 12.0);
    EXPECT_EQ (refreshBeyondTheViews ("playing").getBounds(), p.playButton.getBounds().getUnion (p.cueButton.getBounds()))
        << "PAUSE lit, CUE dark";
    EXPECT_EQ (p.playButton.getButtonText(), "PAUSE");
    clock.advance (500.0);
    // Half a second on, with the position moved by the same amount: PLAY does not blink while the
    // deck plays, and the moving position concerns just the views and the header.
    publish (0, 12.5, true, 12.0);
    EXPECT_TRUE (refreshBeyondTheViews ("still playing").isEmpty());
}

// Probes the painted header state by state. No refresh is called between a change and its picture,
// so the header has to take its values while painting.
TEST_F (DeckPanelReadoutsTest, HeaderPaintsTheBadgeTimeTempoAndKey)
{
    auto& p = panel (0);
    const auto& h = header;
    const auto warning = juce::Colour (0xFFFF3030);
    // The shades are derived here in the same way as the painting has to derive them; a change of
    // either side alone makes the counts fail.
    const auto offsetColour = colours::deckA.brighter (0.3f);
    const auto dimBright = colours::textDim.brighter (0.2f);
    const juce::Point<int> badgeFill (14, 42); // inside the badge, clear of its letter

    // No track: the control-coloured badge, "No track", "---.--" and the fader's offset.
    set ("tempo", 0, 0.5f);
    set ("tempoRange", 0, 1.0f);
    auto shot = UiProbe::of (p, "no-track");
    EXPECT_TRUE (shot.is (badgeFill.x, badgeFill.y, colours::control));
    EXPECT_GT (shot.count (h.badge, colours::deckA, 8), 10) << "the letter in the deck's colour";
    EXPECT_GT (shot.count (h.title, colours::text, 8), 20) << "No track";
    EXPECT_EQ (shot.count (h.artist, dimBright, 40), 0);
    EXPECT_GT (shot.count (h.tempo, colours::text, 8), 20) << "---.--";
    EXPECT_GT (shot.count (h.offset, offsetColour, 8), 5) << "+4.00%";
    EXPECT_EQ (shot.count (h.timeBox, colours::text, 60), 0) << "no time";
    EXPECT_TRUE (shot.is (100, 1, colours::panel)) << "no master bar";

    // An offset of zero changes the colour, not the presence of the text: the deck-coloured pixels
    // go and dim ones take their place.
    set ("tempo", 0, 0.0f);
    shot = UiProbe::of (p, "offset-dim");
    EXPECT_EQ (shot.count (h.offset, offsetColour, 8), 0) << "+0.00% is dim";
    EXPECT_GT (shot.count (h.offset, colours::textDim, 8), 5);

    // Playing with 29.9 s left: the lit badge, the time in red, the key; the master bar.
    handMadeTrack (0, 100.0);
    processor->deckInfo[0].key = 21;
    // 100.0 - 70.1 leaves 29.9 s. The red needs a playing deck as well, as the paused picture at
    // the same position shows.
    publish (0, 70.1, true, 12.0);
    processor->master = 0;
    shot = UiProbe::of (p, "playing-near-the-end");
    EXPECT_TRUE (shot.is (badgeFill.x, badgeFill.y, colours::deckA));
    EXPECT_GT (shot.count (h.badge, juce::Colour (0xFF111213), 8), 10) << "the letter dark on the lit badge";
    EXPECT_GT (shot.count (h.time, warning, 8), 20);
    EXPECT_EQ (shot.count (h.time, colours::text, 8), 0);
    EXPECT_GT (shot.count (h.length, colours::textDim, 24), 5);
    EXPECT_GT (shot.count (h.key, colours::accent, 8), 5) << "1m Am";
    EXPECT_GT (shot.count (h.artist, dimBright, 8), 5);
    EXPECT_TRUE (shot.is (100, 1, colours::deckA)) << "the master bar";
    EXPECT_TRUE (shot.is (2, 1, colours::panel)) << "the bar starts at 3.5";

    // Paused there: the time in the plain colour, the badge dark.
    publish (0, 70.1, false, 12.0);
    shot = UiProbe::of (p, "paused-near-the-end");
    EXPECT_TRUE (shot.is (badgeFill.x, badgeFill.y, colours::control));
    EXPECT_EQ (shot.count (h.time, warning, 40), 0);
    EXPECT_GT (shot.count (h.time, colours::text, 8), 20);

    // No key: no key text.
    processor->deckInfo[0].key = -1;
    shot = UiProbe::of (p, "no-key");
    EXPECT_EQ (shot.count (h.key, colours::accent, 60), 0);

    // Loading: the title box still shows a title.
    processor->deckInfo[0].loading = true;
    shot = UiProbe::of (p, "loading");
    EXPECT_GT (shot.count (h.title, colours::text, 8), 20) << "Loading...";
}

// Sends mouse releases to points in and around the time box and watches the mode and the repaints,
// then checks the painted result of both modes.
TEST_F (DeckPanelReadoutsTest, AClickInTheTimeBoxSwitchesTheReadout)
{
    auto& p = panel (1);
    auto& recorder = zuv::test::RepaintRecorder::attachTo (p);
    // Calls mouseUp alone, so the position of the release decides.
    const auto click = [&] (juce::Point<float> at) { p.mouseUp (press (p, juce::ModifierKeys::leftButtonModifier, at)); };
    const auto& box = header.timeBox;

    struct Case
    {
        const char* what;
        juce::Point<float> at;
        bool toggles;
    };
    // The box counts its left and top edges as inside and its right and bottom edges as outside:
    // half a pixel before the right edge toggles, the edge itself does not.
    const Case cases[] = {
        { "the box's centre", box.toFloat().getCentre(), true },
        { "its top left corner", box.getTopLeft().toFloat(), true },
        { "just inside its right edge", { (float) box.getRight() - 0.5f, 20.0f }, true },
        { "its right edge", { (float) box.getRight(), 20.0f }, false },
        { "its bottom edge", { (float) box.getX() + 5.0f, (float) box.getBottom() }, false },
        { "the title", header.title.toFloat().getCentre(), false },
        { "the tempo", header.tempo.toFloat().getCentre(), false },
    };

    // Without a track, and then with one: the mode carries over to the track loaded next.
    for (bool withTrack : { false, true })
    {
        if (withTrack)
        {
            handMadeTrack (1, 100.0);
            publish (1, 20.0, false, 0.0);
        }
        for (const auto& c : cases)
        {
            const bool before = p.showsRemainingTime();
            // Drops the areas recorded so far, so that the take after the click holds what the
            // click repainted: the whole panel or nothing.
            recorder.take();
            click (c.at);
            EXPECT_EQ (p.showsRemainingTime(), c.toggles ? ! before : before) << c.what << (withTrack ? " with a track" : "");
            EXPECT_EQ (recorder.take().getBounds(), c.toggles ? p.getLocalBounds() : R()) << c.what;
        }
    }

    // Three toggles in each round: back at the remaining time, which the readout paints longer.
    // The readout is right-aligned, so the longer text begins further left.
    const auto inkStart = [&] (const char* label)
    {
        const auto shot = UiProbe::of (p, label);
        for (int x = header.time.getX(); x < header.time.getRight(); ++x)
            if (shot.count ({ x, header.time.getY(), 1, header.time.getHeight() }, colours::text, 60) > 0)
                return x;
        return header.time.getRight();
    };
    EXPECT_TRUE (p.showsRemainingTime());
    const int remaining = inkStart ("remaining");
    click (box.toFloat().getCentre());
    // At 20.0 s of 100 s the elapsed time is 00:20.0 and the remaining time -01:20.0.
    EXPECT_EQ (zuv::headerTexts (zuv::readDeck (*processor, 1, clock.ms()), p.showsRemainingTime()).time, "00:20.0");
    const int elapsed = inkStart ("elapsed");
    EXPECT_LT (remaining + 5, elapsed) << "-01:20.0 against 00:20.0";
    // Rules out the right edge, which would mean that no text was painted and would let the
    // comparison above pass for nothing.
    EXPECT_LT (elapsed, header.time.getRight());
}
