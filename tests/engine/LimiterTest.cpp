/*
 * Checks the look-ahead limiter by feeding it synthetic stereo signals in place and comparing the
 * output with values worked out by hand. Since the limiter delays its audio, the tests read output
 * index i as input index i minus the look-ahead. Each limiter is prepared for a sample rate before
 * its first block, and it carries its delay and gain from one block to the next. Most signals go
 * through a helper that cuts them into uneven blocks, so the results must not depend on block
 * size.
 */
#include "engine/Limiter.h"
#include "engine/Signals.h"

#include <gtest/gtest.h>

#include <random>

using namespace zuv::test;

namespace
{
// -0.3 dB as a linear level, about 0.966. It has to match the -0.3 in mixerParams(), because the
// peak checks compare against it without a tolerance.
const float kCeiling = std::pow (10.0f, -0.3f / 20.0f);

zuv::dsp::LimiterParams mixerParams()
{
    // The 120 is the release in milliseconds; RecoversWithTheReleaseTime has the same time written
    // as 0.120 s in its expected curve, so change both together.
    return { true, 0.0f, -0.3f, 120.0f };
}

/** Feeds a signal through in blocks whose sizes cycle through awkward values, so peaks land on
    every kind of block edge. */
void runInVaryingBlocks (zuv::dsp::Limiter& limiter, Stereo& s, const zuv::dsp::LimiterParams& params)
{
    // At 48 kHz the look-ahead is 72 and the ring 128, so this list has blocks equal to each, one
    // sample over the look-ahead, and one far longer than the ring. The modulo below must equal
    // the number of entries.
    const int sizes[] = { 1, 7, 64, 3, 511, 72, 73, 128, 2 };
    size_t start = 0;
    for (int k = 0; start < s.size(); ++k)
    {
        const int n = (int) std::min<size_t> ((size_t) sizes[k % 9], s.size() - start);
        limiter.process (s.left.data() + start, s.right.data() + start, n, params);
        start += (size_t) n;
    }
}
} // namespace

TEST (Limiter, LookAheadAndRing)
{
    struct Case
    {
        double rate;
        int lookAhead, ring;
    };
    // The look-aheads fit 1.5 ms: 44100 x 0.0015 = 66.15 gives 66, while 100 Hz would give 0.15
    // and is held at one sample. Each ring is a power of two larger than its look-ahead.
    const Case cases[] = { { 44100.0, 66, 128 }, { 48000.0, 72, 128 }, { 96000.0, 144, 256 }, { 100.0, 1, 4 } };

    for (const auto& c : cases)
    {
        zuv::dsp::Limiter limiter;
        limiter.prepare (c.rate);
        EXPECT_EQ (limiter.lookAheadSamples(), c.lookAhead) << c.rate;
        EXPECT_EQ (zuv::dsp::Limiter::lookAheadFor (c.rate), c.lookAhead) << c.rate;
        EXPECT_EQ (limiter.ringSize(), c.ring) << c.rate;
    }
}

TEST (Limiter, BelowCeilingIsAPureDelay)
{
    for (double rate : { 44100.0, 48000.0, 100.0 })
    {
        zuv::dsp::Limiter limiter;
        limiter.prepare (rate);
        const auto lag = (size_t) limiter.lookAheadSamples();

        std::mt19937 random (7);
        // 0.96 stays just under the ceiling of about 0.966, so the gain must remain exactly 1 and
        // the outputs can be compared with ASSERT_EQ.
        std::uniform_real_distribution<float> value (-0.96f, 0.96f);
        Stereo in (20000);
        for (size_t i = 0; i < in.size(); ++i)
        {
            in.left[i] = value (random);
            in.right[i] = value (random);
        }

        auto out = in;
        runInVaryingBlocks (limiter, out, mixerParams());

        for (size_t i = 0; i < out.size(); ++i)
        {
            const float expectedL = i < lag ? 0.0f : in.left[i - lag];
            const float expectedR = i < lag ? 0.0f : in.right[i - lag];
            ASSERT_EQ (out.left[i], expectedL) << rate << " Hz, sample " << i;
            ASSERT_EQ (out.right[i], expectedR) << rate << " Hz, sample " << i;
        }
        EXPECT_EQ (limiter.reductionDb.load(), 0.0f);
    }
}

TEST (Limiter, NeverExceedsTheCeiling)
{
    struct Case
    {
        const char* what;
        std::function<float (size_t)> signal;
    };

    const Case cases[] = {
        { "single sample of 2.0", [] (size_t i) { return i == 5000 ? 2.0f : 0.0f; } },
        { "full-scale burst", [] (size_t i) { return (i / 3000) % 2 == 1 ? ((i % 2) ? 1.0f : -1.0f) : 0.1f; } },
        { "full-scale sine", [] (size_t i) { return (float) std::sin (2.0 * M_PI * 997.0 * (double) i / 48000.0); } },
        { "sine at +12 dB", [] (size_t i) { return 4.0f * (float) std::sin (2.0 * M_PI * 61.0 * (double) i / 48000.0); } },
    };

    for (const auto& c : cases)
    {
        zuv::dsp::Limiter limiter;
        limiter.prepare (48000.0);
        Stereo s (48000);
        for (size_t i = 0; i < s.size(); ++i)
        {
            s.left[i] = c.signal (i);
            // The right channel is half as loud and inverted, so the left one sets the gain for
            // both.
            s.right[i] = -0.5f * c.signal (i);
        }

        runInVaryingBlocks (limiter, s, mixerParams());

        float peak = 0.0f;
        for (size_t i = 0; i < s.size(); ++i)
            peak = std::max ({ peak, std::abs (s.left[i]), std::abs (s.right[i]) });
        EXPECT_LE (peak, kCeiling) << c.what;
        EXPECT_GT (peak, 0.9f * kCeiling) << c.what; // limited, not silenced
    }
}

// The gain is already down when a lone peak leaves the delay: the look-ahead, not the clamp,
// does the work.
TEST (Limiter, GainIsDownBeforeThePeakLeaves)
{
    zuv::dsp::Limiter limiter;
    limiter.prepare (44100.0);
    const int lag = limiter.lookAheadSamples();

    Stereo s (1000);
    s.left[100] = 2.0f;
    // Output index i carries input i - lag, so after 100 + lag samples the last one out was input
    // 99 and the peak at 100 is next. The envelope must by then be near 0.966 / 2 = 0.483, a
    // reduction of about 6.3 dB.
    limiter.process (s.left.data(), s.right.data(), 100 + lag, mixerParams());
    const float envelopeAtPeak = limiter.envelopeGain();
    EXPECT_LT (2.0f * envelopeAtPeak, 1.05f * kCeiling);
    EXPECT_NEAR (limiter.reductionDb.load(), 20.0f * std::log10 (2.0f / kCeiling), 0.2f);
}

TEST (Limiter, RecoversWithTheReleaseTime)
{
    const double rate = 48000.0;
    zuv::dsp::Limiter limiter;
    limiter.prepare (rate);
    const auto lag = (size_t) limiter.lookAheadSamples();

    // A burst at twice the ceiling, then a quiet constant whose output shows the gain.
    const size_t burst = 4800;
    Stereo s ((size_t) rate);
    for (size_t i = 0; i < s.size(); ++i)
        s.left[i] = s.right[i] = i < burst ? 2.0f : 0.25f;

    runInVaryingBlocks (limiter, s, mixerParams());

    // The last burst sample leaves the look-ahead window at input index burst - 1 + lag, so the
    // release starts from its gain there.
    const size_t releaseStart = burst + lag;
    const double g0 = kCeiling / 2.0;
    for (double ms : { 10.0, 60.0, 120.0, 240.0 })
    {
        const size_t i = releaseStart + (size_t) (ms * 0.001 * rate);
        const double gain = s.left[i] / 0.25; // the delayed constant times the gain of the moment
        // One-pole recovery from g0 towards 1. At 120 ms the exponent is about -1, so the gain
        // should be 1 - 0.517 x 0.368, or about 0.81.
        const double expected = 1.0 - (1.0 - g0) * std::exp (-(double) (i - releaseStart + 1) / (0.120 * rate));
        EXPECT_NEAR (gain, expected, 0.004) << ms << " ms into the release";
    }
}

TEST (Limiter, DisabledPassesTheDelayedInput)
{
    zuv::dsp::Limiter limiter;
    limiter.prepare (44100.0);
    auto params = mixerParams();
    params.enabled = false;
    params.inputGainDb = 12.0f; // ignored while disabled

    Stereo s (500);
    s.left[10] = 3.0f;
    limiter.process (s.left.data(), s.right.data(), 500, params);
    EXPECT_EQ (s.left[10 + 66], 3.0f);
    EXPECT_EQ (limiter.reductionDb.load(), 0.0f);

    // An empty block with the limiter switched on must leave the reduction reading at zero.
    limiter.process (s.left.data(), s.right.data(), 0, mixerParams());
    EXPECT_EQ (limiter.reductionDb.load(), 0.0f);
}
