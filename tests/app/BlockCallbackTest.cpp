#include "app/DeckRules.h"
#include "app/QuibeProcessor.h"
#include "engine/DeckEngineTestRig.h"
#include "support/AllocationCounter.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

using zuv::test::Cmd;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

/** A prepared processor whose decks play generated tracks, driven block by block as the device
    would drive it. */
struct Mixer
{
    QuibeProcessor p;

    explicit Mixer (int blockSize = kBlock) { p.prepareToPlay (kRate, blockSize); }

    void set (const juce::String& id, float value) { zuv::setParameterValue (p.parameters, id, value); }

    /** Starts an engine on a track (deck 0, deck 1 or the preview engine 2). */
    void play (int engine, zuv::TrackAudioPtr track, double bpm = 0.0)
    {
        auto& e = p.engines[(size_t) engine];
        e.setGrid (bpm, 0.0);
        e.setTrack (std::move (track), 0.0, 1);
        e.post (Cmd::Play);
    }

    /** Renders seconds of audio into a device buffer of the given width, in blocks; returns the
        last block. */
    juce::AudioBuffer<float> render (double seconds, int channels = 4, int blockSize = kBlock)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        for (int done = 0; done < (int) (seconds * kRate); done += blockSize)
            p.processBlock (buffer, midi);
        return buffer;
    }

    /** The settled value of each output channel after seconds of playing. */
    std::vector<float> settled (double seconds = 0.3, int channels = 4)
    {
        const auto buffer = render (seconds, channels);
        std::vector<float> last;
        for (int ch = 0; ch < channels; ++ch)
            last.push_back (buffer.getSample (ch, kBlock - 1));
        return last;
    }
};

/** A track of constant values: left and right. */
zuv::TrackAudioPtr dc (float left, float right, double seconds = 10.0)
{
    return zuv::test::makeTrack ((int) (seconds * kRate), kRate, [=] (int, int ch) { return ch == 0 ? left : right; });
}

float db (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}

class BlockCallbackTest : public zuv::test::TempHomeTest
{
};
} // namespace

// Deck A plays on the left, deck B on the right, so each deck's crossfader gain is read apart.
TEST_F (BlockCallbackTest, CrossfaderCurves)
{
    struct Case
    {
        int curve;
        float x, a, b;
    };
    const Case cases[] = {
        { 0, 0.25f, 0.75f, 0.25f },                                  // Smooth: linear
        { 0, 1.0f, 0.0f, 1.0f },    { 1, 0.5f, 0.70711f, 0.70711f }, // Power: constant power
        { 1, 0.0f, 1.0f, 0.0f },    { 2, 0.03f, 1.0f, 0.5f },        // Cut: full level except the last 6 percent
        { 2, 0.5f, 1.0f, 1.0f },    { 2, 0.97f, 0.5f, 1.0f },
    };

    for (const auto& c : cases)
    {
        Mixer m;
        m.set ("xfCurve", (float) c.curve);
        m.set ("xfader", c.x);
        m.play (0, dc (0.5f, 0.0f));
        m.play (1, dc (0.0f, 0.5f));
        const auto out = m.settled();
        EXPECT_NEAR (out[0], 0.5f * c.a, 1e-3f) << "curve " << c.curve << " at " << c.x;
        EXPECT_NEAR (out[1], 0.5f * c.b, 1e-3f) << "curve " << c.curve << " at " << c.x;
    }
}

// One deck's chain on DC: gain and trim in dB, the fader's square law, the master gain, and the
// isolator and filter on the band DC lives in.
TEST_F (BlockCallbackTest, DeckChainLevels)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        float trimDb;
        float expected;
    };
    const Case cases[] = {
        { "unity", {}, 0.0f, 0.5f },
        { "gain -6 dB", { { "gain_a", -6.0f } }, 0.0f, 0.5f * db (-6.0f) },
        { "gain and trim add", { { "gain_a", 6.0f } }, -6.0f, 0.5f },
        { "gain and trim at -96 dB or below are silence", { { "gain_a", -12.0f } }, -84.0f, 0.0f },
        { "fader square law", { { "fader_a", 0.5f } }, 0.0f, 0.125f },
        { "master -6 dB", { { "master", -6.0f } }, 0.0f, 0.5f * db (-6.0f) },
        { "low EQ -6 dB", { { "eqLow_a", -6.0f } }, 0.0f, 0.5f * db (-6.0f) },
        { "low EQ at -40 dB is a kill", { { "eqLow_a", -40.0f } }, 0.0f, 0.0f },
        { "low kill", { { "killLow_a", 1.0f } }, 0.0f, 0.0f },
        { "high kill leaves DC", { { "killHigh_a", 1.0f }, { "killMid_a", 1.0f } }, 0.0f, 0.5f },
        { "high-pass side removes DC", { { "filter_a", 1.0f } }, 0.0f, 0.0f },
        { "low-pass side keeps DC", { { "filter_a", -1.0f } }, 0.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        Mixer m;
        m.set ("xfCurve", 2.0f); // Cut at the centre: both decks at full level
        for (const auto& [id, value] : c.settings)
            m.set (id, value);
        m.p.trim[0] = c.trimDb;
        m.play (0, dc (0.5f, 0.5f));
        const auto out = m.settled (0.5);
        EXPECT_NEAR (out[0], c.expected, 2e-3f) << c.what;
        EXPECT_NEAR (out[1], c.expected, 2e-3f) << c.what;
    }
}

// Deck A only on the cue bus (fader down) at 0.4, deck B only on the master at 0.2.
TEST_F (BlockCallbackTest, CueMixVolumeAndOutputOrder)
{
    struct Case
    {
        float cueMix, cueVolDb;
        bool cueBeforeMain;
        float headphones;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, false, 0.4f },                                            // the cue bus alone
        { 1.0f, 0.0f, false, 0.2f },                                            // the master alone
        { 0.5f, 0.0f, false, 0.3f }, { 0.0f, -6.0f, false, 0.4f * db (-6.0f) }, // cue volume
        { 0.0f, 0.0f, true, 0.4f },                                             // headphones on the lower pair
    };

    for (const auto& c : cases)
    {
        Mixer m;
        m.set ("xfCurve", 2.0f);
        m.set ("cue_a", 1.0f);
        m.set ("fader_a", 0.0f);
        m.set ("cueMix", c.cueMix);
        m.set ("cueVol", c.cueVolDb);
        m.p.cueBeforeMain = c.cueBeforeMain;
        m.play (0, dc (0.4f, 0.4f));
        m.play (1, dc (0.2f, 0.2f));

        const auto out = m.settled();
        const size_t main = c.cueBeforeMain ? 2 : 0, phones = 2 - main;
        EXPECT_TRUE (m.p.hasCueOutputs.load());
        EXPECT_NEAR (out[main], 0.2f, 1e-3f) << c.cueMix << " " << c.cueVolDb;
        EXPECT_NEAR (out[main + 1], 0.2f, 1e-3f);
        EXPECT_NEAR (out[phones], c.headphones, 1e-3f) << c.cueMix << " " << c.cueVolDb;
        EXPECT_NEAR (out[phones + 1], c.headphones, 1e-3f);
    }
}

// A loud cue bus is soft-clipped below 1 on the headphones: 1.2 comes out as 0.8 + 0.2 tanh 2.
TEST_F (BlockCallbackTest, HeadphonesSoftClip)
{
    Mixer m;
    m.set ("cue_a", 1.0f);
    m.set ("fader_a", 0.0f);
    m.set ("gain_a", 6.0f);
    m.play (0, dc (1.2f * db (-6.0f), -1.2f * db (-6.0f)));
    const auto out = m.settled();
    EXPECT_NEAR (out[2], 0.8f + 0.2f * std::tanh (2.0f), 1e-3f);
    EXPECT_NEAR (out[3], -(0.8f + 0.2f * std::tanh (2.0f)), 1e-3f);
}

// The cue bus is delayed by exactly the limiter's look-ahead: a deck heard on both the cue bus
// and the master gives the same signal on the headphones (cue bus alone) as on the master.
TEST_F (BlockCallbackTest, CueBusIsAlignedWithTheLimitedMaster)
{
    Mixer m;
    m.set ("xfCurve", 2.0f);
    m.set ("cue_a", 1.0f);
    m.play (0, zuv::test::makeSine ((int) (5 * kRate), kRate, 997.0, 0.5f));
    m.render (0.3);
    const auto block = m.render (kBlock / kRate);
    EXPECT_GT (block.getMagnitude (2, 0, kBlock), 0.45f);
    for (int i = 0; i < kBlock; ++i)
        ASSERT_NEAR (block.getSample (2, i), block.getSample (0, i), 1e-4f) << i;
}

// Two device channels: no cue outputs, the preview plays on the master at 0.7 after the master
// gain, and a cue switch changes nothing there.
TEST_F (BlockCallbackTest, StereoDevicePlaysThePreviewOnTheMaster)
{
    Mixer m;
    m.set ("master", -12.0f);
    m.set ("cue_a", 1.0f);
    m.play (2, dc (0.5f, -0.5f));
    const auto out = m.settled (0.3, 2);
    EXPECT_FALSE (m.p.hasCueOutputs.load());
    EXPECT_NEAR (out[0], 0.35f, 1e-3f);
    EXPECT_NEAR (out[1], -0.35f, 1e-3f);

    // With four channels it moves to the headphones.
    Mixer four;
    four.play (2, dc (0.5f, -0.5f));
    const auto wide = four.settled();
    EXPECT_NEAR (wide[0], 0.0f, 1e-6f);
    EXPECT_NEAR (wide[2], 0.35f, 1e-3f);
}

// Whatever the device gives: every channel that exists is written (none beyond), those past the
// two pairs are silent, and the load figure stays a number through an empty block.
TEST_F (BlockCallbackTest, AnyDeviceWidthAndBlockLength)
{
    for (int channels : { 1, 2, 3, 4, 8 })
    {
        Mixer m;
        m.play (0, dc (0.5f, 0.25f));
        m.set ("cue_a", 1.0f);
        m.set ("xfCurve", 2.0f);
        m.render (0.2, channels);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> empty (channels, 0);
        m.p.processBlock (empty, midi);
        EXPECT_TRUE (std::isfinite (m.p.loadMeter.getLoadAsProportion())) << channels;

        juce::AudioBuffer<float> buffer (channels, 3000); // larger than prepared
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 9.0f, 3000);
        m.p.processBlock (buffer, midi);
        EXPECT_TRUE (std::isfinite (m.p.loadMeter.getLoadAsProportion())) << channels;

        EXPECT_NEAR (buffer.getSample (0, 2999), 0.5f, 1e-3f) << channels;
        if (channels >= 2)
            EXPECT_NEAR (buffer.getSample (1, 2999), 0.25f, 1e-3f) << channels;
        if (channels >= 4)
            EXPECT_NEAR (buffer.getSample (2, 2999), 0.5f, 1e-3f) << channels; // headphones
        for (int ch = (channels >= 4 ? 4 : 2); ch < channels; ++ch)
            EXPECT_EQ (buffer.findMinMax (ch, 0, 3000), juce::Range<float>()) << channels << " ch " << ch;
    }
}

// An empty block leaves every deck where it was and passes no MIDI on.
TEST_F (BlockCallbackTest, EmptyBlockChangesNothing)
{
    Mixer m;
    m.play (0, dc (0.5f, 0.5f));
    m.render (0.1);
    const double position = m.p.engines[0].positionSec.load();
    const float peak = m.p.deckPeak[0].exchange (0.0f);
    EXPECT_GT (peak, 0.4f);

    juce::AudioBuffer<float> empty (4, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    m.p.processBlock (empty, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (m.p.engines[0].positionSec.load(), position);
    EXPECT_EQ (m.p.deckPeak[0].load(), 0.0f);
}

// A block longer than announced sounds exactly like the same audio in announced-size blocks.
TEST_F (BlockCallbackTest, OversizedBlockMatchesPreparedBlocks)
{
    auto start = [] (Mixer& m)
    {
        m.set ("fxOn_a", 1.0f);
        m.set ("fxType_a", 0.0f); // echo
        m.set ("fxOn_b", 1.0f);
        m.set ("fxType_b", 4.0f); // flanger
        m.set ("filter_b", -0.4f);
        m.set ("cue_a", 1.0f);
        m.set ("keylock_a", 1.0f);
        m.set ("tempo_a", 0.5f);
        m.play (0, zuv::test::makeSine ((int) (5 * kRate), 44100.0, 331.0, 0.8f), 126.0);
        m.play (1, zuv::test::makeSine ((int) (5 * kRate), kRate, 97.0, 0.9f), 128.0);
    };

    Mixer small, large;
    start (small);
    start (large);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> whole (4, 8 * kBlock), piece (4, kBlock);
    for (int round = 0; round < 6; ++round)
    {
        large.p.processBlock (whole, midi);
        for (int k = 0; k < 8; ++k)
        {
            small.p.processBlock (piece, midi);
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    ASSERT_EQ (piece.getSample (ch, i), whole.getSample (ch, k * kBlock + i))
                        << "round " << round << " ch " << ch << " sample " << k * kBlock + i;
        }
    }
    EXPECT_GT (whole.getMagnitude (0, 0, whole.getNumSamples()), 0.1f);
}

// Who follows whom: deck A (125 bpm) against deck B (120 bpm) or the network (110 bpm, the
// session's stored tempo while it is not running).
TEST_F (BlockCallbackTest, SyncSources)
{
    struct Case
    {
        const char* what;
        bool link, syncA;
        int master;
        double ratioA;
    };
    const Case cases[] = {
        { "synced to the master deck", false, true, 1, 120.0 / 125.0 },
        { "synced without a master follows nothing", false, true, -1, 1.0 },
        { "the master deck itself follows nothing", false, true, 0, 1.0 },
        { "not synced", false, false, 1, 1.0 },
        { "Link: the unsynced master deck follows the network", true, false, 0, 110.0 / 125.0 },
        { "Link: a synced deck follows the network", true, true, 1, 110.0 / 125.0 },
        { "Link: neither synced nor master", true, false, 1, 1.0 },
    };

    for (const auto& c : cases)
    {
        Mixer m;
        m.p.linkSync.session->setTempo (110.0);
        m.p.linkSync.enabled = c.link;
        m.p.sync[0] = c.syncA;
        m.p.master = c.master;
        m.play (0, dc (0.1f, 0.1f), 125.0);
        m.play (1, dc (0.1f, 0.1f), 120.0);
        m.render (0.1);
        EXPECT_NEAR (m.p.engines[0].tempoRatio.load(), c.ratioA, 1e-9) << c.what;
        m.p.linkSync.enabled = false;
    }
}

// A deck off sync plays at exactly the ratio its fader shows, the one the timer and the interface
// compute: in double precision, also at 50 %, where a single-precision product would round.
TEST_F (BlockCallbackTest, TempoFaderRatioIsTheSharedOne)
{
    for (const int range : { 0, 1, 2, 3 })
    {
        for (const float tempo : { -1.0f, -0.3f, 0.3f, 0.7071f, 1.0f })
        {
            Mixer m;
            m.set ("tempoRange_a", (float) range);
            m.set ("tempo_a", tempo);
            m.play (0, dc (0.1f, 0.1f), 125.0);
            m.render (0.02);

            const double shared = zuv::faderTempoRatio (m.p.deckParams[0]);
            EXPECT_EQ (m.p.engines[0].tempoRatio.load(), shared) << range << " " << tempo;
            EXPECT_NEAR (shared, 1.0 + zuv::kTempoRanges[(size_t) range] * tempo / 100.0, 1e-7);
        }
    }

    // The case that tells the two apart: 50 % x 0.3 rounds in single precision.
    const float raw = 0.3f;
    EXPECT_NE (zuv::tempoRatioFor (raw, 3), 1.0 + zuv::kTempoRanges[3] * raw / 100.0);
}

// Meters: the deck meter holds the deck's peak before the fader, the master meters the limited
// output, and the limiter publishes its reduction.
TEST_F (BlockCallbackTest, MetersAndLimiterReduction)
{
    Mixer m;
    m.set ("fader_a", 0.5f);
    m.set ("gain_a", 12.0f);
    m.set ("xfCurve", 2.0f);
    m.play (0, dc (0.6f, -0.3f));
    m.render (0.3);

    EXPECT_NEAR (m.p.deckPeak[0].load(), 0.6f * db (12.0f), 1e-3f);
    // 2.39 x 0.25 = 0.6: below the ceiling, no reduction.
    EXPECT_NEAR (m.p.masterPeak[0].load(), 0.6f * db (12.0f) * 0.25f, 1e-3f);
    EXPECT_EQ (m.p.limiter.reductionDb.load(), 0.0f);

    m.set ("fader_a", 1.0f);
    m.render (0.3);
    const float ceiling = db (-0.3f);
    EXPECT_LE (m.p.masterPeak[0].load(), ceiling);
    EXPECT_NEAR (m.p.limiter.reductionDb.load(), 20.0f * std::log10 (0.6f * db (12.0f) / ceiling), 0.05f);
}

// The whole callback, with both decks keylocked and running every effect in turn, the preview
// playing and the limiter pulling down, allocates and frees nothing; neither do an empty block,
// an oversized one or a narrow device.
TEST_F (BlockCallbackTest, NoAllocationInTheCallback)
{
    Mixer m;
    m.set ("keylock_a", 1.0f);
    m.set ("keylock_b", 1.0f);
    m.set ("tempo_a", 0.6f);
    m.set ("tempo_b", -0.4f);
    m.set ("gain_a", 12.0f);
    m.set ("gain_b", 12.0f);
    m.set ("cue_a", 1.0f);
    m.set ("filter_a", 0.3f);
    m.set ("filter_b", -0.6f);
    m.set ("killMid_b", 1.0f);
    m.set ("fxOn_a", 1.0f);
    m.set ("fxOn_b", 1.0f);
    m.p.sync[1] = true;
    m.p.master = 0;
    m.play (0, zuv::test::makeSine ((int) (20 * kRate), 44100.0, 220.0, 0.9f), 124.0);
    m.play (1, zuv::test::makeSine ((int) (20 * kRate), kRate, 70.0, 0.9f), 128.0);
    m.play (2, zuv::test::makeSine ((int) (20 * kRate), 44100.0, 440.0, 0.5f));

    juce::AudioBuffer<float> four (4, kBlock), two (2, kBlock), one (1, kBlock), empty (4, 0), large (4, 5 * kBlock);
    juce::MidiBuffer midi;
    zuv::test::AllocationCounter counter;

    for (int block = 0; block < 900; ++block)
    {
        if (block % 75 == 0)
        {
            // Each deck moves to its next effect; the one before fades or rings out.
            counter.pause();
            m.set ("fxType_a", (float) ((block / 75) % 6));
            m.set ("fxType_b", (float) (5 - (block / 75) % 6));
            m.set ("fxParam_a", (float) ((block / 150) % 5) / 4.0f);
            counter.resume();
        }

        auto& buffer = block % 50 == 7 ? large : block % 50 == 9 ? two : block % 50 == 11 ? one : block % 50 == 13 ? empty : four;
        m.p.processBlock (buffer, midi);
    }

    const auto allocations = counter.allocations(), frees = counter.frees();
    counter.pause();
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_GT (m.p.limiter.reductionDb.load(), 1.0f);
    EXPECT_TRUE (m.p.engines[2].isPlaying.load());
    EXPECT_TRUE (std::isfinite (m.p.loadMeter.getLoadAsProportion()));
}
