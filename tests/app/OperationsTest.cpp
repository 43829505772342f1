#include "app/DeckEngineProbe.h"
#include "app/ProcessorFixture.h"

namespace
{
using Cmd = zuv::DeckEngine::Cmd;
using zuv::test::pumpFor;
using zuv::test::pumpUntil;

float raw (QuibeProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

void setRaw (QuibeProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

class OperationsTest : public zuv::test::ProcessorFixture
{
protected:
    /** Loads a generated file onto the deck and lets the engine take it. */
    juce::File loadAndTake (int deck, const juce::String& name)
    {
        const auto file = shortWav (name);
        processor->loadTrack (deck, file);
        EXPECT_TRUE (waitForDeck (deck));
        render (deck, 512);
        EXPECT_TRUE (processor->engines[(size_t) deck].hasTrack.load());
        drain (deck);
        return file;
    }

    std::vector<zuv::DeckEngine::Command> drain (int engine)
    {
        return zuv::DeckEngineProbe::drain (processor->engines[(size_t) engine]);
    }

    /** Lets the 30 Hz timer run a few times. */
    void ticks() { pumpFor (120); }
};
} // namespace

TEST_F (OperationsTest, EmptyHotCuesTakeThePositionOnTheBeat)
{
    const auto file = loadAndTake (0, "cues.wav");
    auto& info = processor->deckInfo[0];
    auto& engine = processor->engines[0];

    // An index outside 0..7 changes nothing.
    for (const int n : { 8, -1 })
    {
        const int counter = info.changeCounter;
        processor->hotcue (0, n);
        EXPECT_EQ (info.changeCounter, counter);
    }

    // Quantize on, 120 bpm: the nearest beat, never before 0.
    setRaw (*processor, "quantize", 1.0f);
    info.bpm = 120.0;
    const struct
    {
        double firstBeat, position, stored;
    } cases[] = { { 0.1, 0.34, 0.1 }, { 0.1, 0.36, 0.6 }, { 0.4, 0.1, 0.0 } };

    for (int n = 0; n < 3; ++n)
    {
        info.firstBeat = cases[n].firstBeat;
        engine.positionSec.store (cases[n].position);
        const int counter = info.changeCounter;
        processor->hotcue (0, n);
        EXPECT_NEAR (info.hotcues[(size_t) n], cases[n].stored, 1e-12) << cases[n].position;
        EXPECT_NEAR (held (file)->hotcues[(size_t) n], cases[n].stored, 1e-12);
        EXPECT_EQ (info.changeCounter, counter + 1);
    }

    // A set hot cue is jumped to: on a stopped deck the cue moves there first.
    drain (0);
    processor->hotcue (0, 1);
    const auto posted = drain (0);
    ASSERT_EQ (posted.size(), 2u);
    EXPECT_EQ (posted[0].cmd, Cmd::SetCue);
    EXPECT_EQ (posted[1].cmd, Cmd::Seek);
    EXPECT_EQ (posted[1].flag, zuv::DeckEngine::kExactSeek);
    EXPECT_DOUBLE_EQ (posted[1].value, 0.6);
}

TEST_F (OperationsTest, HotCueWhileLoopingStoresTheWrappedPosition)
{
    loadAndTake (0, "loop.wav");
    setRaw (*processor, "quantize", 0.0f);
    auto& engine = processor->engines[0];

    // Published as playing inside a loop of 0.1 .. 0.3 s, just before its end, with the last
    // block a moment ago: brought up to now, the position has wrapped.
    engine.isPlaying.store (true);
    engine.isLooping.store (true);
    engine.loopInSec.store (0.1);
    engine.loopOutSec.store (0.3);
    engine.speed.store (1.0);
    engine.positionSec.store (0.299);
    engine.blockTimeMs.store (juce::Time::getMillisecondCounterHiRes() - 50.0);

    processor->hotcue (0, 0);
    const double stored = processor->deckInfo[0].hotcues[0];
    EXPECT_GE (stored, 0.1);
    EXPECT_LT (stored, 0.3);
}

TEST_F (OperationsTest, HotCuesAndPlaysBelongToTheTrackTheEngineHolds)
{
    const auto first = loadAndTake (0, "first.wav");
    auto& engine = processor->engines[0];

    // The next track is on the record but the engine has not taken it yet: it still plays the
    // first one, whose position and play must not be credited to the new one.
    engine.post (Cmd::Play);
    render (0, 2048);
    ASSERT_TRUE (engine.isPlaying.load());
    ticks();
    ASSERT_EQ (held (first)->playCount, 1);

    const auto second = shortWav ("second.wav");
    processor->loadTrack (0, second);
    ASSERT_TRUE (waitForDeck (0));
    ASSERT_EQ (processor->deckInfo[0].path, second.getFullPathName());

    processor->hotcue (0, 3);
    EXPECT_DOUBLE_EQ (processor->deckInfo[0].hotcues[3], -1.0);
    ticks();
    EXPECT_EQ (held (second)->playCount, 0);

    // Once the engine has taken it (after its fade-out and the timer's release of the first
    // track), both count for the new track.
    for (int i = 0; i < 10 && processor->engines[0].trackGeneration.load() != processor->deckTrackGeneration[0]; ++i)
    {
        render (0, 1024);
        ticks();
    }
    processor->hotcue (0, 3);
    EXPECT_GE (processor->deckInfo[0].hotcues[3], 0.0);
    engine.post (Cmd::Play);
    render (0, 512);
    ticks();
    EXPECT_EQ (held (second)->playCount, 1);
    EXPECT_EQ (processor->collection.history[0], second.getFullPathName());
}

TEST_F (OperationsTest, LoopSizeJumpAndSync)
{
    auto& info = processor->deckInfo[1];

    const struct
    {
        int index, stored;
    } sizes[] = { { 11, 10 }, { -3, 0 }, { 7, 7 } };
    for (const auto& c : sizes)
    {
        processor->setLoopSizeIndex (1, c.index);
        EXPECT_EQ (processor->loopSize[1], c.stored) << c.index;
    }

    // Unchanged: no command, no change.
    const int counter = info.changeCounter;
    processor->engines[1].isLooping.store (true);
    processor->setLoopSizeIndex (1, 7);
    EXPECT_EQ (info.changeCounter, counter);
    EXPECT_TRUE (drain (1).empty());

    // Changed while a loop plays: the loop follows.
    processor->setLoopSizeIndex (1, 5);
    auto posted = drain (1);
    ASSERT_EQ (posted.size(), 1u);
    EXPECT_EQ (posted[0].cmd, Cmd::LoopResize);
    EXPECT_DOUBLE_EQ (posted[0].value, 1.0);
    EXPECT_EQ (info.changeCounter, counter + 1);

    // Beat jumps by the loop length; direction 0 jumps forward.
    processor->setLoopSizeIndex (1, 7);
    drain (1);
    for (const int direction : { 0, -1, 3 })
        processor->beatJump (1, direction);
    posted = drain (1);
    ASSERT_EQ (posted.size(), 3u);
    EXPECT_DOUBLE_EQ (posted[0].value, 4.0);
    EXPECT_DOUBLE_EQ (posted[1].value, -4.0);
    EXPECT_DOUBLE_EQ (posted[2].value, 4.0);

    // Sync: the other deck becomes the master when it holds a track, even over this deck.
    processor->setSync (0, true);
    EXPECT_EQ (processor->master.load(), 0);
    processor->deckInfo[1].audio = std::make_shared<zuv::TrackAudio>();
    processor->setSync (0, true);
    EXPECT_EQ (processor->master.load(), 1);
    EXPECT_EQ (drain (0).back().cmd, Cmd::Resync);
}

TEST_F (OperationsTest, TapTempoSetsTheGridOnceFourTapsExist)
{
    const struct
    {
        double gap;
        double bpm;
    } series[] = { { 0.5, 120.0 }, { 0.3, 100.0 }, { 1.5, 160.0 }, { 0.25, 120.0 }, { 0.0, 0.0 } };

    for (const auto& c : series)
    {
        std::vector<double> taps;
        for (int i = 0; i < 4; ++i)
            taps.push_back (1000.0 + i * c.gap);
        EXPECT_NEAR (QuibeProcessor::tappedTempo (taps), c.bpm, 1e-9) << "gap " << c.gap;
        taps.pop_back();
        EXPECT_EQ (QuibeProcessor::tappedTempo (taps), 0.0);
    }

    // Eight taps of which the first is far off: only the spread of all eight counts.
    EXPECT_NEAR (QuibeProcessor::tappedTempo ({ 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5 }), 120.0, 1e-9);

    // Taps without a track are kept; with one, the tempo goes to the record, engine and collection.
    for (int i = 0; i < 5; ++i)
        processor->tapTempo (1);
    EXPECT_EQ (processor->tapTimes[1].size(), 5u);
    EXPECT_DOUBLE_EQ (processor->deckInfo[1].bpm, 0.0);

    const auto file = loadAndTake (1, "tapped.wav");
    EXPECT_TRUE (processor->tapTimes[1].empty()); // the load cleared them
    processor->deckInfo[1].firstBeat = 9.0;
    for (int i = 0; i < 9; ++i)
    {
        juce::Thread::sleep (2);
        processor->tapTempo (1);
    }

    EXPECT_EQ (processor->tapTimes[1].size(), 8u);
    const double bpm = processor->deckInfo[1].bpm;
    EXPECT_GE (bpm, 88.0);
    EXPECT_LT (bpm, 176.0);
    EXPECT_DOUBLE_EQ (bpm, std::round (bpm * 100.0) / 100.0);
    EXPECT_LT (processor->deckInfo[1].firstBeat, 240.0 / bpm);
    EXPECT_DOUBLE_EQ (processor->engines[1].gridBpm.load(), bpm);
    EXPECT_DOUBLE_EQ (held (file)->bpm, bpm);
}

TEST_F (OperationsTest, LinkStartsAtTheMasterDecksTempoOrReportsFailure)
{
    // A session that cannot start (no test opens real sockets): the tempo it was given shows in
    // its timeline, Link stays off and only the counters move.
    processor->linkSync.session = std::make_unique<brq::Session> (brq::Session::Config { "test", 120.0, 20850, "no group" });
    auto& session = *processor->linkSync.session;

    // No master: 120. Master deck A at 128 bpm, range 8 %, fader +0.5: 133.12.
    const struct
    {
        int master;
        double expected;
    } cases[] = { { 0, 133.12 }, { -1, 120.0 } };

    processor->deckInfo[0].bpm = 128.0;
    setRaw (*processor, "tempoRange_a", 1.0f);
    setRaw (*processor, "tempo_a", 0.5f);

    for (const auto& c : cases)
    {
        processor->master.store (c.master);
        const auto counters = std::array { processor->deckInfo[0].changeCounter, processor->deckInfo[1].changeCounter };
        processor->syncLeaderDeck = 1;

        EXPECT_FALSE (processor->setLinkEnabled (true));
        EXPECT_NEAR (session.captureTimeline().tempo, c.expected, 1e-9);
        EXPECT_EQ (processor->syncLeaderDeck, -1);
        EXPECT_FALSE (processor->linkSync.enabled.load());
        EXPECT_FALSE (session.lastError().empty());
        EXPECT_EQ (processor->deckInfo[0].changeCounter, counters[0] + 1);
        EXPECT_EQ (processor->deckInfo[1].changeCounter, counters[1] + 1);
    }

    // Off while off: only the counters move.
    const int counter = processor->deckInfo[0].changeCounter;
    EXPECT_TRUE (processor->setLinkEnabled (false));
    EXPECT_EQ (processor->deckInfo[0].changeCounter, counter + 1);
}

//==============================================================================
// The 30 Hz timer.

TEST_F (OperationsTest, TimerRecordsTheCuePointAndOnePlayPerLoad)
{
    const auto file = loadAndTake (0, "timer.wav");
    auto& engine = processor->engines[0];

    engine.post (Cmd::SetCue, 0.25);
    render (0, 512);
    ticks();
    EXPECT_NEAR (held (file)->cue, 0.25, 1e-9);
    EXPECT_EQ (held (file)->playCount, 0);

    for (int round = 0; round < 2; ++round)
    {
        engine.post (Cmd::Play);
        render (0, 512);
        ticks();
        engine.post (Cmd::Pause);
        render (0, 512);
        ticks();
    }
    EXPECT_EQ (held (file)->playCount, 1);
    EXPECT_EQ (processor->collection.history.size(), 1);

    // A new load of the same file counts its next play again.
    processor->loadTrack (0, file);
    ASSERT_TRUE (waitForDeck (0));
    engine.post (Cmd::Play);
    render (0, 512);
    ticks();
    EXPECT_EQ (held (file)->playCount, 2);
}

TEST_F (OperationsTest, TimerMovesTheFaderOfASyncedDeck)
{
    // Deck A synced to master deck B: its fader shows the ratio sync imposes.
    loadAndTake (0, "a.wav");
    processor->deckInfo[0].bpm = 125.0;
    processor->deckInfo[1].audio = processor->deckInfo[0].audio;
    processor->deckInfo[1].bpm = 128.0;
    processor->master.store (1);
    setRaw (*processor, "tempoRange_a", 1.0f);

    processor->engines[0].tempoRatio.store (1.02);
    ticks();
    EXPECT_FLOAT_EQ (raw (*processor, "tempo_a"), 0.0f); // not synced: left alone

    processor->sync[0].store (true);
    ticks();
    EXPECT_NEAR (raw (*processor, "tempo_a"), 0.25f, 1e-4f);

    // Beyond the range the fader stops at its end.
    processor->engines[0].tempoRatio.store (1.5);
    ticks();
    EXPECT_FLOAT_EQ (raw (*processor, "tempo_a"), 1.0f);
}

TEST_F (OperationsTest, TimerEndsAPreviewThatHasPlayed)
{
    auto& preview = processor->engines[(size_t) QuibeProcessor::kPreviewEngine];
    processor->previewName = "beatport:3";

    // Still loading: left alone.
    processor->previewLoading = true;
    ticks();
    EXPECT_EQ (processor->previewName, "beatport:3");

    processor->previewLoading = false;
    ticks();
    EXPECT_EQ (processor->previewName, "beatport:3"); // has not started yet

    preview.isPlaying.store (true);
    ticks();
    EXPECT_TRUE (processor->previewStarted);
    EXPECT_EQ (processor->previewName, "beatport:3");

    preview.isPlaying.store (false);
    ticks();
    EXPECT_TRUE (processor->previewName.isEmpty());
}

TEST_F (OperationsTest, TimerExchangesTempoWithTheSession)
{
    auto& session = *processor->linkSync.session;
    loadAndTake (0, "leader.wav");
    processor->deckInfo[0].bpm = 128.0;
    processor->master.store (0);
    setRaw (*processor, "tempoRange_a", 1.0f);
    setRaw (*processor, "tempo_a", 0.0f);

    // The timer's side of Link only: the session itself stays stopped, without peers.
    processor->linkSync.enabled.store (true);
    ticks();
    EXPECT_NEAR (session.captureTimeline().tempo, 128.0, 1e-9);
    EXPECT_EQ (processor->syncLeaderDeck, 0);

    setRaw (*processor, "tempo_a", 0.5f);
    ticks();
    EXPECT_NEAR (session.captureTimeline().tempo, 133.12, 1e-6);

    // A new track on the leader while peers exist: the deck follows the session instead.
    session.setTempo (140.0);
    session.peerCount.store (1);
    setRaw (*processor, "tempoRange_a", 0.0f);
    processor->loadTrack (0, shortWav ("next.wav"));
    ASSERT_TRUE (waitForDeck (0));
    processor->deckInfo[0].bpm = 128.0;
    ticks();
    EXPECT_EQ ((int) raw (*processor, "tempoRange_a"), 2); // 9.375 % needs the 16 % range
    EXPECT_NEAR (raw (*processor, "tempo_a"), 0.5859375f, 1e-4f);
    EXPECT_NEAR (session.captureTimeline().tempo, 140.0, 1e-9);

    // A synced master does not lead: the exchange resets, and its fader now shows the speed
    // the session imposes on its engine.
    processor->sync[0].store (true);
    render (0, 512);
    processor->engines[0].tempoRatio.store (1.04);
    ticks();
    EXPECT_EQ (processor->syncLeaderDeck, -1);
    EXPECT_NEAR (raw (*processor, "tempo_a"), 0.25f, 1e-4f); // 4 % of the 16 % range

    session.peerCount.store (0);
    processor->linkSync.enabled.store (false);
}
