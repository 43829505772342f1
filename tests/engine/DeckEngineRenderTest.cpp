// Rendering: interpolation, speed, fades, loop seams, the end of the track and sync following.
#include "engine/DeckEngineTestRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zuv::test
{
namespace
{
float maxStep (const std::vector<float>& signal, size_t from = 1)
{
    float worst = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < signal.size(); ++i)
        worst = std::max (worst, std::abs (signal[i] - signal[i - 1]));
    return worst;
}

TEST (DeckRendering, InterpolatesInsideAndFadesToSilenceOutside)
{
    DeckRig rig;
    const int n = 1000;
    rig.load (makeTrack (n, 44100.0, [] (int i, int ch) { return ch == 0 ? 0.8f + 0.001f * (float) i : -0.5f; }));

    float l, r;
    rig.engine.readRaw (10.0, l, r);
    EXPECT_FLOAT_EQ (l, 0.81f);
    EXPECT_FLOAT_EQ (r, -0.5f);
    rig.engine.readRaw (10.5, l, r); // a straight line stays straight
    EXPECT_NEAR (l, 0.8105f, 1e-6f);
    rig.engine.readRaw (-1.5, l, r); // only the first frame lies inside
    EXPECT_NEAR (l, -0.0625f * 0.8f, 1e-7f);
    EXPECT_NEAR (r, -0.0625f * -0.5f, 1e-7f);
    rig.engine.readRaw ((double) n + 2.0, l, r);
    EXPECT_EQ (l, 0.0f);
    rig.engine.readRaw (-3.0, l, r);
    EXPECT_EQ (l, 0.0f);
}

TEST (DeckRendering, PlaysAtTempoRatioAndNudgeAndPublishesSpeed)
{
    const struct
    {
        double outputRate, ratio;
        float nudge;
        double expectSpeed;
    } cases[] = { { 44100.0, 1.0, 0.0f, 1.0 },
                  { 48000.0, 1.0, 0.0f, 1.0 },
                  { 48000.0, 1.08, 0.0f, 1.08 },
                  { 44100.0, 0.92, 0.04f, 0.92 * 1.04 },
                  { 96000.0, 1.5, -0.04f, 1.5 * 0.96 } };

    for (const auto& c : cases)
    {
        DeckRig rig { c.outputRate };
        rig.load (makeConstant (20 * 44100, 44100.0, 0.5f), 1.0);
        rig.control.tempoRatio = c.ratio;
        rig.control.nudge = c.nudge;
        rig.engine.post (Cmd::Play);
        for (int i = 0; i < 10; ++i)
            rig.block (1000);
        SCOPED_TRACE (c.outputRate);
        EXPECT_NEAR (rig.engine.positionSec.load(), 1.0 + 10000.0 / c.outputRate * c.expectSpeed, 1e-9);
        EXPECT_NEAR (rig.engine.speed.load(), c.expectSpeed, 1e-6);
        EXPECT_NEAR (rig.engine.tempoRatio.load(), c.ratio, 1e-12);
    }
}

TEST (DeckRendering, StartFadesInAndStopFadesOutOver128Samples)
{
    DeckRig rig;
    rig.load (makeConstant (44100, 44100.0, 1.0f));
    rig.engine.post (Cmd::Play);
    rig.block (256);
    for (int i = 0; i < 128; ++i)
        ASSERT_FLOAT_EQ (rig.left[(size_t) i], ((float) i + 0.5f) / 128.0f) << i;
    EXPECT_FLOAT_EQ (rig.left[200], 1.0f);

    rig.engine.post (Cmd::Pause);
    rig.block (256);
    for (int i = 0; i < 128; ++i)
        ASSERT_FLOAT_EQ (rig.left[(size_t) i], (128.0f - (float) i) / 128.0f) << i;
    EXPECT_EQ (rig.left[128], 0.0f);
    EXPECT_EQ (rig.engine.speed.load(), 0.0);
}

TEST (DeckRendering, JumpCrossfadesOldAndNewAudio)
{
    // Left is 1 in the first half, -1 in the second: a jump between them must ramp, not step.
    DeckRig rig;
    rig.load (makeTrack (88200, 44100.0, [] (int i, int) { return i < 44100 ? 1.0f : -1.0f; }), 0.1);
    rig.engine.post (Cmd::Play);
    rig.block (512);
    rig.engine.post (Cmd::Seek, 1.5, DeckEngine::kExactSeek);
    rig.block (512);
    EXPECT_NEAR (rig.left[0], 1.0f - 0.5f / 128.0f, 1e-6f);
    EXPECT_NEAR (rig.left[64], 64.0f / 128.0f - 64.5f / 128.0f, 1e-6f);
    EXPECT_LT (maxStep (std::vector<float> (rig.left.begin(), rig.left.begin() + 512)), 2.0f / 128.0f + 1e-6f);
    EXPECT_FLOAT_EQ (rig.left[300], -1.0f);
}

TEST (DeckRendering, StopsAtTheEndOfTheTrackInsideABlock)
{
    DeckRig rig;
    const int n = 44100;
    rig.load (makeConstant (n, 44100.0, 0.5f), (n - 100) / 44100.0);
    rig.engine.post (Cmd::Play);
    rig.block (512);

    EXPECT_NE (rig.left[99], 0.0f);
    for (int i = 100; i < 512; ++i)
        ASSERT_EQ (rig.left[(size_t) i], 0.0f) << i;
    EXPECT_TRUE (rig.engine.hasEnded.load());
    EXPECT_FALSE (rig.engine.isPlaying.load());
    EXPECT_EQ (rig.engine.speed.load(), 0.0);
    EXPECT_DOUBLE_EQ (rig.engine.positionSec.load(), 1.0);

    // A start clears the end; a jump back lets it play again.
    rig.engine.post (Cmd::BeatJump, -2.0);
    rig.engine.post (Cmd::Play);
    rig.block (512);
    EXPECT_FALSE (rig.engine.hasEnded.load());
    EXPECT_TRUE (rig.engine.isPlaying.load());
}

TEST (DeckRendering, LoopSeamDoesNotClick)
{
    // A 441 Hz sine over a loop that holds a non-whole number of periods: without the seam
    // crossfade, the wrap jumps between two far-apart points of the wave.
    for (double loopBeats : { 1.0, 1.0 / 32.0, 0.1 })
    {
        DeckRig rig;
        rig.engine.setGrid (127.0, 0.0);
        rig.load (makeSine (10 * 44100, 44100.0, 441.0, 0.5f), 2.0);
        rig.control.quantize = false;
        rig.engine.post (Cmd::BeatLoop, loopBeats);
        rig.engine.post (Cmd::Play);
        std::vector<float> out;
        rig.renderInto (out, 2.0);

        const float natural = 0.5f * 2.0f * (float) M_PI * 441.0f / 44100.0f;
        SCOPED_TRACE (loopBeats);
        EXPECT_LT (maxStep (out, 128), 2.0f * natural);
        EXPECT_TRUE (rig.engine.isLooping.load());
    }
}

TEST (DeckRendering, SeamCrossfadeLengthIsFourMillisecondsOrAQuarterLoop)
{
    // Inside the crossfade the end of the loop blends toward the audio just before loop in.
    const struct
    {
        double loopFrames, expectFade;
    } cases[] = { { 100.0, 25.0 }, { 44100.0, 176.4 } };

    for (const auto& c : cases)
    {
        DeckRig rig;
        rig.load (makeTrack (5 * 44100, 44100.0, [] (int i, int) { return (float) i * 1e-5f; }), 1.0);
        rig.control.quantize = false;
        rig.engine.post (Cmd::LoopIn);
        rig.engine.post (Cmd::Seek, 1.0 + c.loopFrames / 44100.0, DeckEngine::kExactSeek);
        rig.engine.post (Cmd::LoopOut);
        rig.block (0);

        const double in = 44100.0, out = in + c.loopFrames;
        float l, r, raw, rr;
        rig.engine.readFrame (out - c.expectFade - 0.5, l, r);
        rig.engine.readRaw (out - c.expectFade - 0.5, raw, rr);
        EXPECT_FLOAT_EQ (l, raw) << "before the fade";
        rig.engine.readFrame (out - c.expectFade / 2.0, l, r);
        EXPECT_NEAR (l, (float) (out - c.expectFade / 2.0 - c.loopFrames / 2.0) * 1e-5f, 2e-6f) << "half way";
        rig.engine.readFrame (out + 3.0, l, r); // folded back into the loop
        rig.engine.readRaw (in + 3.0, raw, rr);
        EXPECT_FLOAT_EQ (l, raw);
    }
}

TEST (DeckRendering, KeylockSwitchStopAndJumpWhilePlayingCrossfade)
{
    DeckRig rig { 48000.0 };
    rig.load (makeSine (10 * 44100, 44100.0, 300.0, 0.5f), 1.0);
    rig.control.tempoRatio = 1.08;
    rig.engine.post (Cmd::Play);
    std::vector<float> out;
    rig.renderInto (out, 0.5);
    rig.control.keylock = true;
    rig.renderInto (out, 0.5);
    rig.control.keylock = false;
    rig.renderInto (out, 0.5);

    // Stops and jumps while keylocked fade the stretched audio that was heard.
    rig.control.keylock = true;
    rig.renderInto (out, 0.5);
    rig.engine.post (Cmd::Seek, 4.0, DeckEngine::kExactSeek);
    rig.renderInto (out, 0.5);
    rig.engine.post (Cmd::Pause);
    rig.renderInto (out, 0.1);

    const float natural = 0.5f * 2.0f * (float) M_PI * 300.0f * 1.08f / 48000.0f;
    EXPECT_LT (maxStep (out, 128), 2.0f * natural);
}

//==============================================================================
/** A steady sync source: beat position advances with its tempo. */
struct SourceClock
{
    double tempoBpm, beat;
    bool withBar = true;

    SyncInfo info() const
    {
        SyncInfo s;
        s.valid = s.phaseValid = true;
        s.tempo = tempoBpm;
        s.beatPhase = beat - std::floor (beat);
        s.barPhase = withBar ? beat / 4.0 - std::floor (beat / 4.0) : -1.0;
        return s;
    }

    void advance (int samples, double rate) { beat += samples / rate * tempoBpm / 60.0; }
};

class DeckSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.engine.setGrid (120.0, 0.05);
        rig.load (makeConstant (120 * 44100, 44100.0, 0.25f), 10.0);
        rig.control.sync = true;
    }

    /** Phase error in beats between the source and the deck at the start of the next block. */
    double phaseError() const
    {
        const double beats = (rig.engine.positionSec.load() - 0.05) * 120.0 / 60.0;
        const double d = source.info().beatPhase - (beats - std::floor (beats));
        return d - std::floor (d + 0.5);
    }

    void run (int blocks, int size = 512)
    {
        for (int i = 0; i < blocks; ++i)
        {
            const auto info = source.info();
            rig.block (size, &info);
            source.advance (size, rig.rate);
        }
    }

    /** Puts the deck playing, in phase with the source's beat plus offsetBeats, without a resync. */
    void playOffsetBy (double offsetBeats)
    {
        const double sourceFraction = source.beat - std::floor (source.beat);
        const double targetBeats = 20.0 + sourceFraction - offsetBeats;
        rig.engine.post (Cmd::Seek, 0.05 + targetBeats * 0.5, DeckEngine::kExactSeek);
        rig.control.sync = false; // so Play asks for no alignment
        rig.engine.post (Cmd::Play);
        rig.block (0);
        rig.control.sync = true;
    }

    DeckRig rig { 48000.0 };
    SourceClock source { 126.0, 101.3 };
};

TEST_F (DeckSync, FollowsTheSourceTempoAndPhase)
{
    // Play while synced asks for an alignment to the bar: in phase from the first block.
    rig.engine.post (Cmd::Play);
    run (1);
    EXPECT_NEAR (rig.engine.tempoRatio.load(), 126.0 / 120.0, 1e-12);
    EXPECT_LT (std::abs (phaseError()), 0.002);

    // Convergence: after ten seconds of following, within a thousandth of a beat, at the
    // source's tempo to within 0.1 percent, and without a single further jump.
    double worst = 0.0;
    for (int i = 0; i < 940; ++i)
    {
        const double before = rig.engine.positionSec.load();
        run (1);
        const double advanced = (rig.engine.positionSec.load() - before) / (512.0 / 48000.0);
        ASSERT_NEAR (advanced, 1.05, 0.0106) << "block " << i;
        worst = std::max (worst, std::abs (phaseError()));
    }
    EXPECT_LT (worst, 0.001);
    EXPECT_NEAR (rig.engine.speed.load(), 1.05, 1.05 * 0.001);
}

TEST_F (DeckSync, SmallPhaseErrorIsCorrectedSoftlyAndConverges)
{
    playOffsetBy (0.05); // behind the source
    const double before = rig.engine.positionSec.load();
    run (1);
    EXPECT_NEAR (rig.engine.speed.load(), 1.05 * 1.01, 1e-9);
    EXPECT_NEAR (rig.engine.positionSec.load() - before, 1.05 * 1.01 * 512.0 / 48000.0, 1e-9) << "no jump";

    // At most one percent faster until the error is below 0.02 beat (about 1.4 s at 2.1 beats
    // per second), then half the error as speed: about 2.9 s more down to 0.001 beat.
    const double blockSec = 512.0 / 48000.0;
    int blocks = 1;
    while (std::abs (phaseError()) >= 0.001 && blocks < 1000)
    {
        const double from = rig.engine.positionSec.load();
        run (1);
        ++blocks;
        const double speedNow = (rig.engine.positionSec.load() - from) / blockSec;
        ASSERT_GE (speedNow, 1.05 * 0.99 - 1e-9) << "block " << blocks;
        ASSERT_LE (speedNow, 1.05 * 1.01 + 1e-9) << "block " << blocks;
    }
    const double seconds = blocks * blockSec;
    std::printf ("sync following: 0.05 beat behind a 126 bpm source (120 bpm grid) is within 0.001 beat after %.2f s, "
                 "without a jump\n",
                 seconds);
    RecordProperty ("convergence_seconds", std::to_string (seconds));
    EXPECT_GT (seconds, 3.5);
    EXPECT_LT (seconds, 5.0);

    run (200);
    EXPECT_LT (std::abs (phaseError()), 0.001) << "stays in phase";
}

TEST_F (DeckSync, LargePhaseErrorJumpsInTheFirstBlock)
{
    playOffsetBy (0.1);
    run (1);
    // In phase after the jump, advanced by one block at the source's tempo.
    EXPECT_LT (std::abs (phaseError()), 1e-6);
}

TEST_F (DeckSync, ResyncAlignsToTheBarWhenTheSourceHasOne)
{
    // Deck at bar phase 0.25, source at 0.75: the tie e = 0.5 folds to -0.5, two beats back.
    source.beat = 103.0; // bar phase 0.75
    rig.engine.post (Cmd::Seek, 0.05 + 21.0 * 0.5, DeckEngine::kExactSeek);
    rig.engine.post (Cmd::Play);
    rig.engine.post (Cmd::Resync);
    const auto info = source.info();
    rig.block (0, &info);
    EXPECT_NEAR ((rig.engine.positionSec.load() - 0.05) * 2.0, 19.0, 1e-9);

    // Without a bar phase only the beat is aligned: within half a beat.
    source.withBar = false;
    source.beat = 103.3;
    rig.engine.post (Cmd::Resync);
    const auto beatOnly = source.info();
    rig.block (0, &beatOnly);
    EXPECT_NEAR ((rig.engine.positionSec.load() - 0.05) * 2.0, 19.3, 1e-9);
}

TEST_F (DeckSync, NudgeIsIgnoredWhileFollowing)
{
    rig.control.nudge = 0.04f;
    rig.engine.post (Cmd::Play);
    run (20);
    EXPECT_NEAR (rig.engine.speed.load(), 1.05, 1.05 * 0.0011);

    rig.control.sync = false;
    run (1);
    EXPECT_NEAR (rig.engine.speed.load(), 1.04, 1e-6);
    EXPECT_NEAR (rig.engine.tempoRatio.load(), 1.0, 1e-12);
}

TEST_F (DeckSync, NoFollowingWithoutGridOrValidSource)
{
    rig.engine.post (Cmd::Play);
    rig.control.tempoRatio = 0.9;

    SyncInfo invalid = source.info();
    invalid.valid = false;
    rig.block (512, &invalid);
    EXPECT_NEAR (rig.engine.speed.load(), 0.9, 1e-12);

    rig.block (512, nullptr);
    EXPECT_NEAR (rig.engine.speed.load(), 0.9, 1e-12);

    rig.engine.setGrid (1.0, 0.0);
    const auto info = source.info();
    rig.block (512, &info);
    EXPECT_NEAR (rig.engine.speed.load(), 0.9, 1e-12);
}
} // namespace
} // namespace zuv::test
