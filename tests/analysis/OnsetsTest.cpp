/*
 * Follows the signal path in order: decimate mixes a buffer to mono at a lower rate, detrend
 * subtracts a running mean, and onsetEnvelopes makes a full and a low envelope of equal length.
 * The inputs are small enough to work out each expected value by hand. Empty output stands for too
 * little signal or a cancelled run, zeros for silence.
 */
#include "analysis/Onsets.h"

#include <gtest/gtest.h>

using namespace zuv::analysis;

TEST (Decimation, FactorAndRateFollowTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        int factor;
        double monoRate;
    };
    // The factors equal sampleRate / 11025 rounded to the nearest whole number, but at least 1:
    // 96000 gives 8.71, so 9, and 100 gives 0.01, so 1. The resulting rate therefore varies and
    // must be read from mono.rate.
    const Case cases[] = { { 22050, 2, 11025 },        { 32000, 3, 10666.6667 }, { 44100, 4, 11025 },
                           { 48000, 4, 12000 },        { 88200, 8, 11025 },      { 96000, 9, 10666.6667 },
                           { 192000, 17, 11294.1176 }, { 8000, 1, 8000 },        { 100, 1, 100 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        EXPECT_EQ (decimationFactor (c.sampleRate), c.factor);
        juce::AudioBuffer<float> buffer (2, 1000);
        buffer.clear();
        const auto mono = decimate (buffer, c.sampleRate);
        EXPECT_NEAR (mono.rate, c.monoRate, 1e-3);
        EXPECT_EQ (mono.samples.size(), (size_t) (1000 / c.factor));
    }
}

TEST (Decimation, AveragesBothChannelsAndDropsTheTail)
{
    juce::AudioBuffer<float> buffer (2, 9);
    for (int i = 0; i < 9; ++i)
    {
        buffer.setSample (0, i, (float) i);
        buffer.setSample (1, i, -0.5f * (float) i);
    }
    const auto mono = decimate (buffer, 44100.0); // factor 4: two whole groups, one sample dropped
    ASSERT_EQ (mono.samples.size(), 2u);
    // Sample i averages to (i - 0.5 i) / 2 over the channels, and each output is the mean of four:
    // 0.375 here, 1.375 next.
    EXPECT_FLOAT_EQ (mono.samples[0], 0.125f * (0 + 1 + 2 + 3) * 0.5f);
    EXPECT_FLOAT_EQ (mono.samples[1], 0.125f * (4 + 5 + 6 + 7) * 0.5f);

    // A right channel that cancels the left leaves nothing.
    for (int i = 0; i < 9; ++i)
        buffer.setSample (1, i, -(float) i);
    for (auto v : decimate (buffer, 44100.0).samples)
        EXPECT_EQ (v, 0.0f);
}

TEST (Decimation, NonFiniteSamplesBecomeSilence)
{
    juce::AudioBuffer<float> buffer (1, 8);
    buffer.clear();
    buffer.setSample (0, 1, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (0, 5, std::numeric_limits<float>::infinity());
    // Shares samples 4..7 with the infinity. The expected 0 rather than 0.125 shows that one bad
    // sample silences its whole group.
    buffer.setSample (0, 6, 0.5f);
    const auto mono = decimate (buffer, 44100.0);
    ASSERT_EQ (mono.samples.size(), 2u);
    EXPECT_EQ (mono.samples[0], 0.0f);
    EXPECT_EQ (mono.samples[1], 0.0f);
}

TEST (Detrend, RemovesTheRunningMean)
{
    EXPECT_TRUE (detrend ({}).empty());

    for (auto v : detrend (std::vector<float> (200, 3.0f)))
        EXPECT_NEAR (v, 0.0f, 1e-6f);

    std::vector<float> impulse (301, 0.0f);
    impulse[150] = 6.5f;
    const auto out = detrend (impulse);
    // The mean covers 65 frames, so the peak loses 0.1 and keeps 6.4. Its neighbours would fall to
    // -0.1, but negative results are cut to 0.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR (out[i], i == 150 ? 6.5f - 6.5f / 65.0f : 0.0f, 1e-6f) << i;

    // Near the start the window is shortened: frame 0 averages frames 0..32 only.
    std::vector<float> edge (100, 0.0f);
    // The mean over 33 frames is 1, which leaves 32; dividing by the full 65 would leave about
    // 32.5.
    edge[0] = 33.0f;
    EXPECT_NEAR (detrend (edge)[0], 32.0f, 1e-5f);
}

TEST (OnsetEnvelopes, FrameCountsAndShortSignals)
{
    struct Case
    {
        size_t monoSamples;
        size_t frames;
    };
    // Nothing comes out below 1536 samples. Both larger counts fit samples / 64 rounded down, less
    // 8: 24 - 8 = 16 and 5167 - 8 = 5159.
    const Case cases[] = { { 0, 0 }, { 1, 0 }, { 1535, 0 }, { 1536, 16 }, { 330750, 5159 } };
    for (const auto& c : cases)
    {
        std::vector<float> mono (c.monoSamples, 0.0f);
        for (size_t i = 0; i < mono.size(); i += 700)
            mono[i] = 1.0f;
        const auto onsets = onsetEnvelopes (mono, nullptr);
        EXPECT_EQ (onsets.full.size(), c.frames) << c.monoSamples;
        EXPECT_EQ (onsets.low.size(), c.frames) << c.monoSamples;
    }
}

TEST (OnsetEnvelopes, SilenceGivesZerosAndCancelGivesNothing)
{
    const std::vector<float> quiet (20000, 0.0f);
    const auto onsets = onsetEnvelopes (quiet, nullptr);
    ASSERT_FALSE (onsets.full.empty());
    for (size_t i = 0; i < onsets.full.size(); ++i)
    {
        EXPECT_EQ (onsets.full[i], 0.0f);
        EXPECT_EQ (onsets.low[i], 0.0f);
    }

    std::atomic<bool> cancel { true };
    // The same length gave frames above, so the empty result comes from the flag and not from a
    // short input.
    const auto cancelled = onsetEnvelopes (std::vector<float> (20000, 0.1f), &cancel);
    EXPECT_TRUE (cancelled.full.empty());
    EXPECT_TRUE (cancelled.low.empty());
}
