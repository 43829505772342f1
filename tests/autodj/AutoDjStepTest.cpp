/*
 * Drives an AutoDj through complete sets one timer tick at a time and checks its states, its plan,
 * the deck parameters and the engines along the way. Click tracks with a known beat grid are
 * written to disk and entered in a playlist; start() takes that playlist, and step() then runs one
 * tick, waits for loads and renders one block, so decks advance by a fixed amount per tick. Seeks
 * shorten the way to a mix. A tick acts on the position published by the block before it, so the
 * checks read a beat before step() and the parameters after it.
 */
#include "autodj/AutoDj.h"

#include "app/ProcessorFixture.h"
#include "app/ProcessorProbe.h"
#include "autodj/MixCurves.h"
#include "autodj/MixPlan.h"
#include "engine/Meters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

using zuv::AutoDj;
using zuv::DeckParam;

namespace
{
constexpr double kDeviceRate = 48000.0;
constexpr int kTickFrames = 1600; ///< one tick of the 30 Hz timer at 48 kHz
/** The generated tracks' rate: a quarter of the device's, so a deck at its own speed moves by a
    whole number of frames per block and its beats land exactly where they are expected. */
constexpr double kFileRate = 12000.0;
// 1600 / 48000 s at 2 beats per second is 1/15 beat, about 0.0667. Fifteen ticks therefore make a
// beat, and the tick limits in the tests follow from that: 3 beats take 45 ticks, 8 beats take
// 120.
constexpr double kBeatsPerTick = kTickFrames / kDeviceRate * 2.0; ///< at 120 bpm

/** A click track: a steady 1 kHz tone with a click on every beat. */
struct TrackSpec
{
    // Also the file name. Specs that share a name share one file on disk, so they must agree on
    // length and tempo.
    const char* name;
    // The length. Zero or less makes entries() write an undecodable file instead of a click track.
    double beats;
    double bpm = 120.0;
    double phraseBeat = 0.0;  ///< where its first phrase starts
    bool doubleSlash = false; ///< entered in the playlist as folder//name.wav
};

// At 120 bpm, 110 beats last 55 seconds, which leaves room for an 8-bar (32-beat) or 16-bar
// (64-beat) mix.
const TrackSpec kA { "A", 110 }, kB { "B", 110 }, kC { "C", 110 }, kD { "D", 110 };
const TrackSpec kBroken { "broken", 0 }; ///< a file that does not decode

/** Occupies one of the loader's threads until released (or the pool is told to stop). */
class HoldingJob final : public juce::ThreadPoolJob
{
public:
    // Both arguments are kept by reference and belong to the test fixture, so the job has to
    // finish before the fixture goes away.
    HoldingJob (std::atomic<bool>& releaseFlag, std::atomic<int>& runningCount)
        : juce::ThreadPoolJob ("hold")
        , release (releaseFlag)
        , running (runningCount)
    {
    }

    JobStatus runJob() override
    {
        // The count tells holdLoader that this job really occupies a thread and is not merely
        // queued.
        ++running;
        // shouldExit() lets the pool end the job even if the release flag is never set.
        while (! release.load() && ! shouldExit())
            juce::Thread::sleep (1);
        --running;
        return jobHasFinished;
    }

private:
    std::atomic<bool>& release;
    std::atomic<int>& running;
};

// Adds manual stepping, generated tracks, playlists and a way to stall the loader to the processor
// fixture. Everything is reached through the current processor, which renewProcessor may replace
// in the middle of a test.
class AutoDjStepTest : public zuv::test::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare();
    }

    void TearDown() override
    {
        // Held jobs are let go first, so that none keeps a loader thread busy while the base
        // fixture tears down.
        releaseLoader();
        ProcessorFixture::TearDown();
    }

    /** Renders at 48 kHz in blocks of one tick; from the first probe tick on, only the test steps
        the timer. */
    void prepare()
    {
        // One block is exactly one tick long. With another block size, a tick would no longer move
        // a deck by kBeatsPerTick and the exact beat checks would fail.
        processor->prepareToPlay (kDeviceRate, kTickFrames);
        zuv::ProcessorProbe::tick (*processor);
        ticks = 0;
    }

    /** A new processor over an empty collection. */
    void renewProcessor()
    {
        // The order matters: held jobs must be able to end before their pool is destroyed with the
        // old processor, and the collection file must be gone before the new processor is built,
        // or it could start with the previous case's playlists. Sound files in the folder are
        // kept, so track() need not write them again.
        releaseLoader();
        processor.reset();
        zuv::test::pumpFor (20);
        zuv::Collection::defaultFile().deleteFile();
        processor = std::make_unique<QuibeProcessor>();
        prepare();
    }

    // Looked up on each call. A reference kept across renewProcessor would point into the
    // destroyed processor.
    AutoDj& dj() { return processor->autoDj; }

    /** The track's file (written once) and its analysed record in the collection. */
    juce::String track (const TrackSpec& spec)
    {
        const double beatSec = 60.0 / spec.bpm;
        const int frames = (int) std::lround (spec.beats * beatSec * kFileRate);
        auto file = folder.getChildFile (juce::String (spec.name) + ".wav");
        // An existing file is reused whatever the spec says, while the record below is built from
        // the spec on each call. A deleted file is written again the next time its track is asked
        // for.
        if (! file.existsAsFile())
        {
            file = writeWav (
                file.getFileName(), frames, kFileRate,
                [beatSec] (int, int i)
                {
                    const double t = i / kFileRate;
                    const double tone = 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t);
                    // The click fills the first 15 ms of each beat, 180 frames at 12 kHz. The
                    // first one is at time zero, which matches the record's firstBeat of 0.
                    const bool onBeat = std::fmod (t, beatSec) < 0.015;
                    return (float) (tone + (onBeat ? 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t) : 0.0));
                });
        }

        zuv::TrackEntry record;
        record.path = file.getFullPathName();
        record.title = spec.name;
        record.duration = frames / kFileRate;
        record.analyzed = true;
        record.bpm = spec.bpm;
        record.firstBeat = 0.0;
        // Beats become seconds here: a phrase at beat 4 of a 120 bpm track is at 4 * 0.5 = 2 s.
        record.phraseStart = spec.phraseBeat * beatSec;
        record.kickStart = 0.0;
        record.key = 9;
        record.energy = 5;
        processor->collection.addLoadedTrack (record);
        return record.path;
    }

    /** A playlist of these tracks. */
    juce::StringArray entries (const std::vector<TrackSpec>& specs)
    {
        juce::StringArray paths;
        for (const auto& spec : specs)
        {
            // The broken entry gets a file that exists but cannot be decoded, and no collection
            // record. It can thus pass a check for the file's existence and still fail when it is
            // loaded.
            if (spec.beats <= 0.0)
            {
                const char garbage[] = "RIFF but no wave in it";
                paths.add (bytesFile (juce::String (spec.name) + ".wav", garbage, sizeof (garbage)).getFullPathName());
                continue;
            }
            const auto path = track (spec);
            // The collection record keeps the plain path and only the playlist entry gets the
            // double slash, so the two strings differ although they name the same file.
            paths.add (spec.doubleSlash ? folder.getFullPathName() + "//" + juce::File (path).getFileName() : path);
        }
        return paths;
    }

    int makePlaylist (const juce::StringArray& paths, const juce::String& name = "Set")
    {
        auto& collection = processor->collection;
        collection.createPlaylist (name);
        // The new playlist is taken to be the last one. The index is valid only until an earlier
        // playlist is deleted.
        const int index = (int) collection.playlists.size() - 1;
        collection.addToPlaylist (index, paths);
        return index;
    }

    /** One timer tick; then, unless the loader is held, the loads it started are awaited; then one
        tick's worth of audio through the block callback. */
    void step()
    {
        // The tick comes before the audio, so a deck it starts already plays in this step's block.
        // A load it starts is finished within the step, but AutoDj can only react to that on the
        // next tick.
        zuv::ProcessorProbe::tick (*processor);
        // With the loader held, the loads cannot finish, and waiting here would use up the whole
        // time limit on each step.
        if (! holding)
            zuv::test::pumpUntil ([this] { return ! processor->deckInfo[0].loading && ! processor->deckInfo[1].loading; }, 60000);
        juce::MidiBuffer midi;
        processor->processBlock (block, midi);
        ++ticks;
        // Only changes are logged, compared once per step. A state entered and left within a
        // single tick does not appear.
        if (states.empty() || states.back() != dj().state)
            states.push_back (dj().state);
    }

    // The condition is tested before each step and once more after the last. A limit of 0
    // therefore takes no step at all and asks whether the condition holds already.
    bool stepUntil (const std::function<bool()>& condition, int maxTicks)
    {
        for (int i = 0; i < maxTicks; ++i)
        {
            if (condition())
                return true;
            step();
        }
        return condition();
    }

    // Ready alone is not enough: a mixStartBeat below zero means that no mix is planned, and tests
    // that seek relative to it need a real beat.
    bool planned() { return dj().state == AutoDj::Playing && dj().ready && dj().mixStartBeat >= 0.0; }

    /** The deck's beat as the step reads it: its engine's published position. */
    double beat (int deck) { return dj().nowBeat (deck); }

    /** Moves a deck, as a DJ's seek would, so a case need not play through a whole track. */
    void seekTo (int deck, double beatOnGrid)
    {
        // The beat is converted through the deck's own track grid, so the same call works for 120
        // and 124 bpm tracks. The command is only posted here; beat() shows the new position after
        // a step has rendered a block.
        processor->engines[(size_t) deck].post (zuv::DeckEngine::Cmd::Seek,
                                                zuv::mixplan::secondsAtBeat (dj().trackView (deck), beatOnGrid),
                                                zuv::DeckEngine::kExactSeek);
    }

    /** Plays up to the planned mix: the playing deck is moved to a few beats before it. */
    void reachMix()
    {
        // A failed ASSERT leaves only this helper, not the test. Callers have to look at
        // HasFatalFailure() before they rely on the position.
        ASSERT_TRUE (stepUntil ([this] { return planned(); }, 60));
        // Three beats are 45 ticks at 120 bpm, which fits the 60-tick limits used after this call.
        // They also leave a beat before an echo engages, 2 beats ahead of the mix.
        seekTo (dj().playingDeck, dj().mixStartBeat - 3.0);
    }

    float param (int deck, DeckParam p) { return zuv::readDeckParam (processor->deckParams[(size_t) deck], p); }

    void setParam (int deck, DeckParam p, float value)
    {
        zuv::setParameterValue (processor->parameters, zuv::deckId (p, deck), value);
    }

    using Fx = std::array<float, 4>; ///< fxOn, fxType, fxParam, fxAmount
    // The order must match that of the values in Fx, because setFx and expectFx pair the two
    // arrays by index.
    static constexpr std::array<DeckParam, 4> kFxParams { zuv::pFxOn, zuv::pFxType, zuv::pFxParam, zuv::pFxAmount };

    void setFx (int deck, const Fx& fx)
    {
        for (size_t i = 0; i < 4; ++i)
            setParam (deck, kFxParams[i], fx[i]);
    }

    void expectFx (int deck, const Fx& fx, const char* what)
    {
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (param (deck, kFxParams[i]), fx[i], 1e-3) << what << ", fx value " << i;
    }

    /** Occupies both loader threads, so loads wait until releaseLoader. */
    void holdLoader()
    {
        // Cleared before the jobs are added; a flag still set by an earlier releaseLoader would
        // let them end at once.
        release = false;
        // The true hands the job to the pool, which deletes it when it is done.
        for (int i = 0; i < 2; ++i)
            processor->loaderPool.addJob (new HoldingJob (release, holdingJobs), true);
        // Both jobs must be seen running. If one were still queued, a free thread could take a
        // load and the hold would have no effect.
        ASSERT_TRUE (zuv::test::pumpUntil ([this] { return holdingJobs.load() == 2; }));
        holding = true;
    }

    void releaseLoader()
    {
        release = true;
        // Later steps wait for loads again, including those queued during the hold.
        holding = false;
    }

    juce::AudioBuffer<float> block { 4, kTickFrames };
    // The sequence of states seen by step(). A test that compares it seeds it with the state after
    // start(), since that change happens outside step().
    std::vector<int> states;
    // Steps since prepare(), which resets it. It measures how long something took and bounds the
    // mix loop.
    int ticks = 0;
    bool holding = false;
    std::atomic<bool> release { false };
    std::atomic<int> holdingJobs { 0 };
};

//==============================================================================
// A three-track set in each style.

class AutoDjSet : public AutoDjStepTest, public ::testing::WithParamInterface<int>
{
protected:
    /** A BASS SWAP or FILTER mix, from a few beats before its start to its end. On the first mix the
        outgoing deck plays at exactly its own tempo, so ticks fall on whole beats of the mix. */
    void blendMix (bool first, int out, int in)
    {
        // Copied before the mix runs, because AutoDj replaces its plan once the mix is over and
        // the positions below must stay relative to this one.
        const double mixStart = dj().mixStartBeat, incomingStart = dj().incomingStartBeat;
        const bool filter = dj().chosenStyle == AutoDj::Filter;
        ASSERT_TRUE (stepUntil ([this] { return dj().state == AutoDj::Mixing; }, 60));

        // The curves at t = 16, 32 and 56 of a 64-beat mix.
        struct Point
        {
            double t;
            float inFader, inLow, outLow, outFader, outMidHigh, inFilter, outFilter;
        };
        // The middle row is the bass exchange: both lows are at -6.0206 dB, which is 20 * log10
        // (0.5), so each deck gives half its bass. Before it the incoming low is still at -40 dB,
        // and after it the outgoing one is. The mid/high column is used for BASS SWAP and the two
        // filter columns for FILTER.
        const Point points[] = {
            { 16, 1.0f, -40.0f, 0.0f, 1.0f, 0.0f, -0.407407f, 0.0f },
            { 32, 1.0f, -6.0206f, -6.0206f, 1.0f, 0.0f, -0.142593f, 0.0f },
            { 56, 1.0f, 0.0f, -40.0f, 0.5f, -13.5f, 0.0f, 0.717188f },
        };

        double worstAlignment = 0.0, lastT = 0.0;
        int pointsSeen = 0;
        bool metering = false, metered = false;
        // A 64-beat mix takes about 960 ticks. The limit of 5000 counts from prepare(), so it
        // covers both mixes and ends the loop if a mix never finishes.
        while (dj().state == AutoDj::Mixing && ticks < 5000)
        {
            // Both decks should have moved the same number of beats since the mix start. If the
            // mix starts at 32 and the incoming track at 4, beat 40 of the outgoing deck must meet
            // beat 12 of the incoming one.
            worstAlignment = std::max (worstAlignment, std::abs (beat (in) - (incomingStart + beat (out) - mixStart)));
            const double t = beat (out) - mixStart;
            lastT = t;
            // Taking the peaks here discards what was collected earlier, so the reading one beat
            // later covers only the middle of the mix.
            if (! metering && t >= 31.0)
            {
                metering = true;
                zuv::takePeak (processor->deckPeak[0]);
                zuv::takePeak (processor->deckPeak[1]);
            }

            step();

            // The 0.2 tone alone peaks at about -14 dB, so -30 dB leaves room for the curves but
            // still catches a deck that is silent or nearly so.
            if (metering && ! metered && t >= 32.0)
            {
                metered = true;
                for (int d = 0; d < 2; ++d)
                    EXPECT_GT (juce::Decibels::gainToDecibels (zuv::takePeak (processor->deckPeak[(size_t) d])), -30.0f)
                        << "deck " << d << " in the middle of the mix";
            }

            for (const auto& p : points)
            {
                // Only in the first mix do ticks land exactly on beats 16, 32 and 56. In the
                // second the outgoing track has another tempo, so the points would fall between
                // ticks.
                if (! first || std::abs (t - p.t) > 1e-6)
                    continue;
                ++pointsSeen;
                const auto at = "t = " + std::to_string ((int) p.t);
                EXPECT_NEAR (param (in, zuv::pFader), p.inFader, 1e-3) << at;
                EXPECT_NEAR (param (in, zuv::pEqLow), p.inLow, 1e-3) << at;
                EXPECT_NEAR (param (out, zuv::pEqLow), p.outLow, 1e-3) << at;
                EXPECT_NEAR (param (out, zuv::pFader), p.outFader, 1e-3) << at;
                EXPECT_NEAR (param (out, zuv::pEqMid), filter ? 0.0f : p.outMidHigh, 1e-3) << at;
                EXPECT_NEAR (param (out, zuv::pEqHigh), filter ? 0.0f : p.outMidHigh, 1e-3) << at;
                EXPECT_NEAR (param (in, zuv::pFilter), filter ? p.inFilter : 0.0f, 1e-3) << at;
                EXPECT_NEAR (param (out, zuv::pFilter), filter ? p.outFilter : 0.0f, 1e-3) << at;
            }
        }

        // 0.02 beat is 10 ms at 120 bpm.
        EXPECT_LT (worstAlignment, 0.02) << "the incoming beat against the mix's";
        EXPECT_TRUE (metered);
        // Guards the table itself: if no tick hit a point, its checks would be skipped silently.
        if (first)
            EXPECT_EQ (pointsSeen, 3);
        // lastT is the position that the ending tick acted on, so it must have reached 64 but may
        // pass it by no more than about a tick. The factor 1.1 allows for a deck faster than 120
        // bpm: at 124 bpm a tick is 1.033 times kBeatsPerTick.
        EXPECT_GE (lastT, 64.0 - 1e-6) << "the mix runs its 16 bars";
        EXPECT_LT (lastT, 64.0 + 1.1 * kBeatsPerTick);
        EXPECT_EQ (param (out, zuv::pFader), 0.0f);
        EXPECT_EQ (param (in, zuv::pFader), 1.0f);
    }

    /** An ECHO OUT: the echo 2 beats before the start, the incoming deck 0.1 beat before it, the
        hand-over 0.08 beat before it, a tail of 8 beats, then the outgoing deck's own effect. */
    void echoMix (int out, int in, const Fx& ownFx)
    {
        const double mixStart = dj().mixStartBeat;
        // The 100s stand for "did not happen". An event that never comes leaves its value there
        // and fails the upper limit below.
        double engagedAt = 100.0, startedAt = 100.0, handedAt = 100.0, incomingAtHandOver = 0.0;

        for (int i = 0; i < 120 && dj().tailDeck < 0; ++i)
        {
            // These values are what the coming tick will see. Comparing them with the state after
            // step() shows which tick caused a change and at which beat.
            const double t = beat (out) - mixStart;
            const bool saved = dj().fxSaved;
            const int was = dj().state;
            const double incoming = beat (in);
            step();

            if (! saved && dj().fxSaved)
            {
                engagedAt = t;
                expectFx (out, { 1.0f, 0.0f, 0.7f, 0.75f }, "the echo");
            }
            if (was == AutoDj::Playing && dj().state == AutoDj::Mixing)
                startedAt = t;
            if (was == AutoDj::Mixing && dj().tailDeck == out)
            {
                handedAt = t;
                incomingAtHandOver = incoming;
            }
        }

        EXPECT_GE (engagedAt, -2.0 - 1e-9);
        EXPECT_LT (engagedAt, -2.0 + kBeatsPerTick);
        // Ticks of the first mix fall at -0.1333, -0.0667 and 0. The first at or past -0.1 is
        // -0.0667, which is inside the allowed range of -0.1 to -0.0333.
        EXPECT_GE (startedAt, -0.1 - 1e-9);
        EXPECT_LT (startedAt, -0.1 + kBeatsPerTick);
        EXPECT_GE (handedAt, -0.08);
        // Starting and handing over need separate ticks. A start at -0.0667 is already past -0.08,
        // yet the hand-over has to wait for the next tick, at 0.
        EXPECT_GT (handedAt, startedAt);
        ASSERT_EQ (dj().tailDeck, out);
        // The tail is measured in beats of the incoming deck, because the outgoing one has stopped
        // and its position no longer moves.
        EXPECT_NEAR (dj().tailEndBeat, incomingAtHandOver + 8.0, 1e-9);
        EXPECT_FALSE (processor->engines[(size_t) out].isPlaying.load());
        EXPECT_EQ (param (out, zuv::pFxOn), 0.0f) << "the echo rings on without new input";

        // The tail: the outgoing fader stays up for 8 beats of the new track.
        const double tailEnd = dj().tailEndBeat;
        double endedAt = 0.0;
        // Eight beats take about 120 ticks, so 200 leaves a margin. The fader is checked before
        // each step, which covers the whole tail up to the tick that ends it.
        for (int i = 0; i < 200 && dj().tailDeck >= 0; ++i)
        {
            EXPECT_EQ (param (out, zuv::pFader), 1.0f);
            endedAt = beat (in);
            step();
        }
        EXPECT_LT (dj().tailDeck, 0);
        EXPECT_GE (endedAt, tailEnd);
        EXPECT_LT (endedAt, tailEnd + 1.1 * kBeatsPerTick);
        EXPECT_EQ (param (out, zuv::pFader), 0.0f);
        EXPECT_FALSE (dj().fxSaved);
        expectFx (out, ownFx, "the deck's own effect, restored");
    }

    /** A CUT: the incoming deck starts 0.1 beat before the mix start, the outgoing one stops and
        drops 0.08 beat before it. */
    void cutMix (int out, int in)
    {
        const double mixStart = dj().mixStartBeat;
        double startedAt = 100.0, handedAt = 100.0;
        for (int i = 0; i < 120 && dj().playingDeck == out; ++i)
        {
            const double t = beat (out) - mixStart;
            const int was = dj().state;
            step();
            if (was == AutoDj::Playing && dj().state == AutoDj::Mixing)
                startedAt = t;
            // Overwritten on each tick that began in the mix. The loop ends when the playing deck
            // changes, so the value left is that of the hand-over.
            if (was == AutoDj::Mixing)
                handedAt = t;
        }
        EXPECT_GE (startedAt, -0.1 - 1e-9);
        EXPECT_LT (startedAt, -0.1 + kBeatsPerTick);
        EXPECT_GE (handedAt, -0.08);
        // The hand-over must come on the tick right after the start: one tick is 0.0667 beat and
        // the limit is 0.0733.
        EXPECT_LT (handedAt, startedAt + 1.1 * kBeatsPerTick);
        EXPECT_EQ (param (out, zuv::pFader), 0.0f);
        EXPECT_EQ (param (in, zuv::pFader), 1.0f);
        EXPECT_FALSE (processor->engines[(size_t) out].isPlaying.load());
    }
};

TEST_P (AutoDjSet, MixesEachTrackIntoTheNextAndStopsAfterTheLast)
{
    const int style = GetParam();
    const bool blend = style == AutoDj::BassSwap || style == AutoDj::Filter;

    // The first track's phrases start at beat 4; the second plays at 124 bpm, so each mix ends with
    // a tempo to glide back from.
    const int list = makePlaylist (
        { track ({ "first", 110, 120, 4 }), track ({ "second", 200, 124 }), track ({ "third", 200, 120 }) });
    // One deck's effect is off and the other's on, so the two echo mixes check that both kinds of
    // setting are restored.
    const std::array<Fx, 2> ownFx { { { 0.0f, 2.0f, 0.3f, 0.4f }, { 1.0f, 1.0f, 0.2f, 0.9f } } };
    setFx (0, ownFx[0]);
    setFx (1, ownFx[1]);

    dj().style = style;
    ASSERT_TRUE (dj().start (list, 16));
    // Seeds the log, since start() has already moved the state to Starting.
    states = { dj().state };

    ASSERT_TRUE (stepUntil ([this] { return dj().state == AutoDj::Playing; }, 20));
    // The tick that starts the deck is followed by one block in the same step, so the deck is
    // already one tick past beat 4.
    EXPECT_NEAR (beat (0), 4.0 + kBeatsPerTick, 1e-9) << "the first track starts at its phrase";
    EXPECT_TRUE (processor->engines[0].isPlaying.load());
    EXPECT_EQ (processor->master.load(), 0);

    for (int mix = 0; mix < 2; ++mix)
    {
        SCOPED_TRACE (mix == 0 ? "the first mix" : "the second mix");
        // Three tracks share two decks: the first mix goes from deck 0 to 1, the second back from
        // 1 to 0, where the third track has replaced the first.
        const int out = mix, in = 1 - mix;
        ASSERT_EQ (dj().playingDeck, out);
        // An echo tail takes about 120 ticks before the next plan can be complete, hence the limit
        // of 200.
        ASSERT_TRUE (stepUntil ([this] { return planned(); }, 200)); // an echo tail first rings out
        EXPECT_EQ (dj().chosenStyle, style);
        EXPECT_EQ (param (in, zuv::pFader), 0.0f);
        EXPECT_EQ (param (in, zuv::pEqLow), -40.0f);
        EXPECT_TRUE (processor->sync[(size_t) in].load());

        seekTo (out, dj().mixStartBeat - 3.0);
        if (blend)
            blendMix (mix == 0, out, in);
        else if (style == AutoDj::EchoOut)
            echoMix (out, in, ownFx[(size_t) out]);
        else
            cutMix (out, in);
        // A fatal failure inside a mix helper ends only that helper. Going on would check a set
        // that is not where the loop expects it.
        if (HasFatalFailure())
            return;

        EXPECT_EQ (dj().playingDeck, in);
        EXPECT_EQ (dj().currentEntry, mix + 1);
        EXPECT_EQ (processor->master.load(), in);
        EXPECT_FALSE (processor->sync[(size_t) in].load());
    }
    EXPECT_EQ (dj().state, AutoDj::LastTrack);

    // The last track glides from the tempo sync gave it back to its own over 128 beats.
    const int p = dj().playingDeck;
    const double glideFrom = dj().glideStartBeat, held = dj().endTempo;
    ASSERT_GE (glideFrom, 0.0);
    // With a held tempo near zero the glide would have nothing to undo, and the checks below would
    // pass without it.
    EXPECT_GT (std::abs (held), 0.05);
    for (const double into : { 1.0, 64.0 })
    {
        seekTo (p, glideFrom + into);
        // The first step carries out the seek. The position is read after it, and the second
        // step's tick sets the tempo from exactly that position.
        step();
        const double b = beat (p);
        step();
        EXPECT_NEAR (param (p, zuv::pTempo), (1.0 - zuv::mixcurves::smoothStep ((b - glideFrom) / 128.0)) * held, 2e-4)
            << into << " beats into the glide";
    }
    seekTo (p, glideFrom + 127.0);
    step();
    double glideEnd = 0.0;
    // One beat remains, about 15 ticks. A negative glideStartBeat marks the glide as finished.
    for (int i = 0; i < 40 && dj().glideStartBeat >= 0.0; ++i)
    {
        glideEnd = beat (p);
        step();
    }
    EXPECT_LT (dj().glideStartBeat, 0.0);
    EXPECT_GE (glideEnd - glideFrom, 128.0);
    EXPECT_NEAR (param (p, zuv::pTempo), 0.0f, 1e-4);

    // It plays out, and the set ends with it.
    seekTo (p, 199.0);
    // The seek leaves one beat of the 200-beat track, about 15 ticks.
    ASSERT_TRUE (stepUntil ([this] { return dj().state == AutoDj::Off; }, 60));
    // The second mix leads straight to LastTrack, with no Playing between, because no entry is
    // left to follow. An echo tail adds no state of its own: it rings while the state is already
    // Playing or LastTrack.
    const std::vector<int> expected { AutoDj::Starting, AutoDj::Playing,   AutoDj::Mixing, AutoDj::Playing,
                                      AutoDj::Mixing,   AutoDj::LastTrack, AutoDj::Off };
    EXPECT_EQ (states, expected);
}

std::string styleName (const ::testing::TestParamInfo<int>& info)
{
    // Indexed by the style's value, so the order must follow the AutoDj constants.
    const char* names[] = { "BassSwap", "Filter", "EchoOut", "Cut" };
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P (EveryStyle, AutoDjSet,
                          ::testing::Values (AutoDj::BassSwap, AutoDj::Filter, AutoDj::EchoOut, AutoDj::Cut), styleName);

//==============================================================================
// What goes wrong in a set, and where the set is within a bounded number of ticks.

TEST_F (AutoDjStepTest, RidesOutFaultsAndEdits)
{
    struct Case
    {
        // The fields must keep this order, since the designated initializers in the table have to
        // follow the declaration. An empty function is skipped; without done, the state alone
        // decides.
        const char* what;
        std::vector<TrackSpec> playlist;
        int style = AutoDj::Cut;
        int mixBars = 8;
        std::function<void()> before; ///< before the playlist is made and the set starts
        std::function<void()> reach;  ///< drives the set to the moment of the fault
        std::function<void()> act;    ///< the fault itself
        int state = AutoDj::Off;      ///< the state reached ...
        int maxTicks = 0;             ///< ... within this many ticks ...
        std::function<bool()> done;   ///< ... where this holds too
        std::function<void()> check;
    };

    const std::vector<TrackSpec> abc { kA, kB, kC };
    const auto pause = [this] (int deck) { processor->engines[(size_t) deck].post (zuv::DeckEngine::Cmd::Pause); };
    // Used in before, to have a deck playing when start() is called, which AutoDj then adopts. The
    // step renders a block, so the engine has taken up the Play command by then.
    const auto playOnDeck = [this] (int deck, const TrackSpec& spec)
    {
        processor->loadTrack (deck, juce::File (track (spec)));
        ASSERT_TRUE (waitForDeck (deck));
        processor->engines[(size_t) deck].post (zuv::DeckEngine::Cmd::Play);
        step();
    };
    // Needs all three to agree: AutoDj's idea of the deck and the entry, and an engine that is
    // really running.
    const auto playsAs = [this] (int deck, int entry)
    { return dj().playingDeck == deck && dj().currentEntry == entry && processor->engines[(size_t) deck].isPlaying.load(); };
    const Fx ownFx { 0.0f, 3.0f, 0.25f, 0.5f };
    // Captured by reference in the table and filled in while a case runs. The list is made after
    // before, so only the later functions may use it.
    int list = -1, finishedAtTick = 0;

    const Case cases[] = {
        { .what = "a broken first entry",
          .playlist = { kBroken, kA, kB },
          .state = AutoDj::Playing,
          .maxTicks = 20,
          .done = [&] { return playsAs (0, 1); },
          .check =
              [&] {
                  // An entry that failed to load counts as played, together with the one that took
                  // its place.
                  EXPECT_EQ (dj().playedEntries, (std::set<int> { 0, 1 }));
              } },

        { .what = "a broken next entry",
          .playlist = { kA, kBroken, kB },
          .state = AutoDj::Playing,
          .maxTicks = 20,
          .done = [&] { return dj().ready && dj().nextEntry == 2; },
          .check =
              [&]
          {
              EXPECT_EQ (dj().playedEntries, (std::set<int> { 0, 1 }));
              // Entry 2 goes onto the same deck that the broken entry was meant for.
              EXPECT_EQ (processor->deckInfo[1].path, track (kB));
          } },

        { .what = "the next file deleted while a tail rings",
          .playlist = { kA, kB, { "doomed", 110 }, kD },
          .style = AutoDj::EchoOut,
          .reach =
              [&]
          {
              reachMix();
              ASSERT_TRUE (stepUntil ([&] { return dj().tailDeck >= 0; }, 60));
              // The tail still occupies deck 0, so entry 2 has been chosen but its file is not
              // loaded yet. Deleting it now makes the later load fail.
              ASSERT_EQ (dj().nextEntry, 2);
          },
          .act =
              [&] {
                  ASSERT_TRUE (juce::File (track ({ "doomed", 110 })).deleteFile());
              },
          .state = AutoDj::Playing,
          .maxTicks = 200,
          .done = [&] { return dj().ready && dj().nextEntry == 3; },
          .check =
              [&]
          {
              EXPECT_EQ (dj().playedEntries.count (2), 1u);
              EXPECT_EQ (processor->deckInfo[0].path, track (kD));
          } },

        { .what = "entry paths with //",
          .playlist = { { "A", 110, 120, 0, true }, { "B", 110, 120, 0, true }, kC },
          .state = AutoDj::Playing,
          .maxTicks = 20,
          .done = [&] { return dj().ready && dj().nextEntry == 1; },
          .check =
              [&] {
                  // If the entry's string were compared directly with the deck's path, the loaded
                  // track would look like a different one and be loaded again, raising the count
                  // above 1.
                  EXPECT_EQ (processor->loadGeneration, (std::array<int, 2> { 1, 1 })) << "one load each";
              } },

        { .what = "the track ending before the next is ready",
          .playlist = abc,
          .reach =
              [&]
          {
              step(); // the first track has loaded
              ASSERT_EQ (dj().state, AutoDj::Starting);
              // The threads are held exactly between the first track's load and the next one's:
              // earlier, the set could not start; a step later, the next track would already be
              // loaded.
              holdLoader();
              step(); // it starts, and the next track's load waits behind the held threads
              ASSERT_EQ (dj().state, AutoDj::Playing);
              // Half a beat before the end of the 110 beats, so the deck runs out after about 8
              // ticks.
              seekTo (0, 109.5);
              ASSERT_TRUE (stepUntil ([&] { return processor->engines[0].hasEnded.load(); }, 30));
              for (int i = 0; i < 10; ++i)
                  step();
              EXPECT_EQ (dj().state, AutoDj::Playing) << "waiting";
              EXPECT_FALSE (dj().ready);
          },
          .act = [&] { releaseLoader(); },
          .state = AutoDj::Playing,
          .maxTicks = 20,
          .done = [&] { return playsAs (1, 1); },
          .check = [&] { EXPECT_LT (beat (1), 1.0) << "it starts at its start beat"; } },

        { .what = "a six-second track in a blend",
          .playlist = { kA, { "short", 12 }, kB },
          .style = AutoDj::BassSwap,
          .reach = [&] { reachMix(); },
          .state = AutoDj::LastTrack,
          .maxTicks = 700,
          .done = [&] { return playsAs (0, 2); },
          .check =
              [&] {
                  // The short track has 12 beats, fewer than the 32 of the 8-bar mix, so it cannot
                  // last through its own blend. The set must still get past it to the last entry.
                  EXPECT_EQ (dj().playedEntries, (std::set<int> { 0, 1, 2 }));
              } },

        { .what = "a first track that starts at its very end",
          .playlist = { { "end", 12, 120, 12 }, kA, kB },
          .state = AutoDj::Playing,
          .maxTicks = 30,
          .done = [&] { return playsAs (1, 1); } },

        { .what = "the user stopping the playing deck",
          .playlist = abc,
          .reach = [&] { ASSERT_TRUE (stepUntil ([&] { return planned(); }, 60)); },
          .act = [&] { pause (0); },
          .state = AutoDj::Off,
          .maxTicks = 3,
          .check =
              [&]
          {
              // Stopping the set this way must not touch the other deck: the fader, low EQ, sync
              // and loaded track remain as the preparation left them.
              EXPECT_EQ (param (1, zuv::pFader), 0.0f) << "the next track stays prepared";
              EXPECT_EQ (param (1, zuv::pEqLow), -40.0f);
              EXPECT_TRUE (processor->sync[1].load());
              EXPECT_TRUE (dj().loaded (1, 1));
          } },

        { .what = "the user stopping the incoming deck in a mix",
          .playlist = abc,
          .style = AutoDj::BassSwap,
          .reach =
              [&]
          {
              reachMix();
              ASSERT_TRUE (stepUntil ([&] { return dj().state == AutoDj::Mixing; }, 60));
          },
          .act =
              [&]
          {
              pause (1);
              // One beat before the end of the 32-beat mix, so it finishes in about 15 ticks with
              // the incoming deck still paused.
              seekTo (0, dj().mixStartBeat + 31.0);
              ASSERT_TRUE (stepUntil ([&] { return dj().state != AutoDj::Mixing; }, 40));
              // The wait is counted from here. Thirty ticks are one second, and 29 allows for the
              // tick in which the mix ended.
              finishedAtTick = ticks;
          },
          .state = AutoDj::Off,
          .maxTicks = 40,
          .check = [&] { EXPECT_GE (ticks - finishedAtTick, 29) << "a second of waiting for it to play"; } },

        { .what = "the set stopped while a tail rings",
          .playlist = abc,
          .style = AutoDj::EchoOut,
          .before = [&] { setFx (0, ownFx); },
          .reach =
              [&]
          {
              reachMix();
              ASSERT_TRUE (stepUntil ([&] { return dj().tailDeck == 0; }, 60));
          },
          .act = [&] { dj().stop(); },
          .state = AutoDj::Off,
          .maxTicks = 0,
          .done = [&] { return dj().tailDeck < 0 && ! dj().fxSaved; },
          .check =
              [&]
          {
              // With a limit of 0 ticks, stop() itself has to end the tail, lower the fader and
              // restore the effect.
              EXPECT_EQ (param (0, zuv::pFader), 0.0f);
              expectFx (0, ownFx, "the tail deck's own effect");
          } },

        { .what = "the user loading onto the prepared deck",
          .playlist = abc,
          .reach = [&] { ASSERT_TRUE (stepUntil ([&] { return planned(); }, 60)); },
          .act =
              [&]
          {
              processor->loadTrack (1, juce::File (track (kC)));
              step();
              // One tick is enough to notice that the deck no longer holds the planned track, and
              // both the readiness and the plan are dropped.
              EXPECT_FALSE (dj().ready);
              EXPECT_EQ (dj().mixStartBeat, -1.0);
          },
          .state = AutoDj::Playing,
          .maxTicks = 10,
          .done = [&] { return planned() && dj().loaded (1, 1); },
          .check = [&] { EXPECT_EQ (processor->loadGeneration[1], 3) << "the next entry is loaded again"; } },

        { .what = "an order change after the echo engaged",
          .playlist = abc,
          .style = AutoDj::EchoOut,
          .before = [&] { setFx (0, ownFx); },
          .reach =
              [&]
          {
              reachMix();
              ASSERT_TRUE (stepUntil ([&] { return dj().fxSaved; }, 60));
          },
          .act =
              [&]
          {
              dj().setOrder (AutoDj::Smart);
              EXPECT_FALSE (dj().fxSaved);
              expectFx (0, ownFx, "the echo taken off");
          },
          .state = AutoDj::Playing,
          .maxTicks = 10,
          .done = [&] { return planned(); } },

        { .what = "the playlist emptied",
          .playlist = abc,
          .reach = [&] { ASSERT_TRUE (stepUntil ([&] { return planned(); }, 60)); },
          .act = [&] { processor->collection.removeFromPlaylist (list, processor->collection.playlists[(size_t) list].paths); },
          .state = AutoDj::Off,
          .maxTicks = 1 },

        { .what = "the playlist deleted",
          .playlist = abc,
          .reach = [&] { ASSERT_TRUE (stepUntil ([&] { return planned(); }, 60)); },
          .act =
              [&]
          {
              processor->collection.deletePlaylist (list);
              dj().playlistDeleted (list);
          },
          .state = AutoDj::Off,
          .maxTicks = 0,
          .done = [&] { return dj().playlist == -1; } },

        { .what = "an earlier playlist deleted",
          .playlist = abc,
          .before = [&] { makePlaylist ({ track (kA) }, "Other"); },
          .reach = [&] { ASSERT_TRUE (stepUntil ([&] { return planned(); }, 60)); },
          .act =
              [&]
          {
              processor->collection.deletePlaylist (0);
              dj().playlistDeleted (0);
          },
          .state = AutoDj::Playing,
          .maxTicks = 5,
          .done = [&] { return dj().playlist == 0 && planned() && dj().currentEntry == 0 && dj().nextEntry == 1; } },

        { .what = "an entry before the current one removed",
          .playlist = { kA, kB, kC, kD },
          .reach =
              [&]
          {
              reachMix();
              ASSERT_TRUE (stepUntil ([&] { return dj().currentEntry == 1 && planned(); }, 60));
          },
          .act =
              [&]
          {
              processor->collection.removeFromPlaylist (list, { track (kA) });
              step();
              EXPECT_EQ (dj().currentEntry, 0);
              EXPECT_EQ (dj().nextEntry, 1);
              EXPECT_EQ (dj().playedEntries, (std::set<int> { 0 }));
              EXPECT_TRUE (dj().ready) << "the prepared track is still the next one";
              reachMix();
          },
          .state = AutoDj::Playing,
          .maxTicks = 60,
          .done = [&] { return playsAs (0, 1) && dj().nextEntry == 2; },
          .check = [&] { EXPECT_EQ (processor->deckInfo[0].path, track (kC)); } },

        { .what = "the last track revived by an order change",
          .playlist = abc,
          .before = [&] { playOnDeck (1, kC); },
          .reach = [&] { ASSERT_EQ (dj().state, AutoDj::LastTrack); },
          .act = [&] { dj().setOrder (AutoDj::Smart); },
          .state = AutoDj::Playing,
          .maxTicks = 10,
          .done = [&] { return planned() && (dj().nextEntry == 0 || dj().nextEntry == 1); } },

        { .what = "adopting deck B while it plays",
          .playlist = abc,
          .before = [&] { playOnDeck (1, kB); },
          .state = AutoDj::Playing,
          .maxTicks = 10,
          .done = [&] { return planned() && dj().nextEntry == 2; },
          .check =
              [&]
          {
              EXPECT_TRUE (playsAs (1, 1));
              EXPECT_EQ (dj().playedEntries, (std::set<int> { 1 }));
              EXPECT_EQ (processor->master.load(), 1);
              EXPECT_FALSE (processor->sync[1].load());
              EXPECT_EQ (processor->deckInfo[0].path, track (kC));
          } },

        { .what = "the first load taken over by another load",
          .playlist = abc,
          .act = [&] { processor->loadTrack (0, juce::File (track (kC))); },
          .state = AutoDj::Playing,
          .maxTicks = 10,
          .done = [&] { return playsAs (0, 0) && processor->deckInfo[0].path == track (kA); },
          .check = [&] { EXPECT_EQ (processor->loadGeneration[0], 3); } },

        { .what = "the mix length changed in a mix",
          .playlist = abc,
          .style = AutoDj::BassSwap,
          .reach =
              [&]
          {
              reachMix();
              ASSERT_TRUE (stepUntil ([&] { return dj().state == AutoDj::Mixing; }, 60));
          },
          .act =
              [&]
          {
              dj().setMixBars (32);
              seekTo (0, dj().mixStartBeat + 30.0); // two beats before the end of its 8 bars
          },
          .state = AutoDj::Playing,
          .maxTicks = 40,
          .done = [&] { return playsAs (1, 1); },
          .check = [&] { EXPECT_EQ (dj().mixBars, 32); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        renewProcessor();
        if (c.before)
            c.before();
        list = makePlaylist (entries (c.playlist));
        dj().style = c.style;
        ASSERT_TRUE (dj().start (list, c.mixBars));
        if (c.reach)
            c.reach();
        if (c.act)
            c.act();
        if (HasFatalFailure())
            return;

        const auto reached = [&] { return dj().state == c.state && (! c.done || c.done()); };
        EXPECT_TRUE (stepUntil (reached, c.maxTicks))
            << "state " << dj().state << ", entries " << dj().currentEntry << " and " << dj().nextEntry;
        if (c.check)
            c.check();
    }
}

TEST_F (AutoDjStepTest, StartsOnlyWithSomethingToPlay)
{
    const auto gone = folder.getChildFile ("gone.wav").getFullPathName();
    const int empty = makePlaylist ({}, "Empty");
    const int nothing = makePlaylist ({ gone, folder.getFullPathName() }, "Nothing");
    const int some = makePlaylist ({ gone, track (kA) }, "Some");
    setParam (0, zuv::pKeylock, 0.0f);
    zuv::setParameterValue (processor->parameters, "xfader", 0.1f);

    struct Case
    {
        const char* what;
        int playlist;
        bool starts;
    };
    const Case cases[] = {
        { "no such playlist", 7, false },
        { "no playlist", -1, false },
        { "an empty playlist", empty, false },
        { "a missing file and a folder", nothing, false },
        { "a missing file, then a track", some, true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (dj().start (c.playlist, 16), c.starts) << c.what;
        EXPECT_EQ (dj().state, c.starts ? AutoDj::Starting : AutoDj::Off) << c.what;
    }
    EXPECT_EQ (dj().currentEntry, 1);
    EXPECT_EQ (param (0, zuv::pKeylock), 1.0f);
    EXPECT_EQ (param (1, zuv::pKeylock), 1.0f);
    EXPECT_NEAR (zuv::readGlobalParam (processor->globalParams, zuv::pXfader), 0.5f, 1e-6);
}

TEST_F (AutoDjStepTest, SkipsOnlyWhilePlayingWithTheNextTrackReady)
{
    const int list = makePlaylist ({ track (kA), track (kB), track (kC) });
    const auto skipMoves = [this]
    {
        const double before = dj().mixStartBeat;
        processor->dispatchAction (zuv::Action::autoDjSkip, -1, true);
        return dj().mixStartBeat != before;
    };

    dj().style = AutoDj::BassSwap;
    EXPECT_FALSE (skipMoves()) << "off";
    ASSERT_TRUE (dj().start (list, 8));
    EXPECT_FALSE (skipMoves()) << "starting";
    ASSERT_TRUE (stepUntil ([this] { return dj().state == AutoDj::Playing; }, 20));
    ASSERT_FALSE (dj().ready);
    EXPECT_FALSE (skipMoves()) << "the next track not ready";

    ASSERT_TRUE (stepUntil ([this] { return planned(); }, 20));
    EXPECT_EQ (dj().mixStartBeat, 64.0);
    const double now = beat (0);
    EXPECT_TRUE (skipMoves());
    EXPECT_EQ (dj().mixStartBeat, 16.0 * std::ceil ((now + 4.0) / 16.0)) << "the next 4 bars";

    ASSERT_TRUE (stepUntil ([this] { return dj().state == AutoDj::Mixing; }, 300));
    EXPECT_FALSE (skipMoves()) << "mixing";
}
} // namespace
