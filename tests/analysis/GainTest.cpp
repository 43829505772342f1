/*
 * Checks autoGain against levels that can be worked out by hand. Sines of known amplitude fix the
 * absolute level, the two clamps and the silence limit, and a beat with a chord shows that the
 * gain follows a change of level dB for dB. stereoOf puts the same signal in both channels.
 */
#include "analysis/Gain.h"
#include "analysis/Signals.h"

#include <gtest/gtest.h>

using namespace zuv::analysis;
using namespace zuv::test;

namespace
{
constexpr double kRate = kMonoRate;

std::vector<float> sine (double hz, double seconds, float amplitude, double rate = kRate)
{
    std::vector<float> x ((size_t) (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    return x;
}

juce::AudioBuffer<float> stereoOf (const std::vector<float>& x, float gain = 1.0f)
{
    juce::AudioBuffer<float> b (2, (int) x.size());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, gain * x[(size_t) i]);
    return b;
}
} // namespace

TEST (AutomaticGain, LevelsClampingAndSilence)
{
    // A full-scale 1 kHz sine has a block power of about 0.5.
    EXPECT_NEAR (autoGain (stereoOf (sine (1000.0, 5.0, 1.0f, 44100.0)), 44100.0), 3.0103f - 11.0f, 0.02f);

    // Two renderings 6 dB apart get gains 6 dB apart.
    auto rendering = beatTrack (44100.0, 10.0, 128.0, 0.1, Hit::hat, 1);
    addTones (rendering, 44100.0, { noteHz (57), noteHz (60), noteHz (64) }, 0.0, 10.0, 0.2f);
    const auto music = channel0 (rendering);
    const float loud = autoGain (stereoOf (music, 2.0f), 44100.0);
    const float quiet = autoGain (stereoOf (music, 1.0f), 44100.0);
    // At the 12 dB clamp the difference below would no longer be 6 dB, so the comparison only
    // means something under it.
    ASSERT_LT (quiet, 12.0f);
    EXPECT_NEAR (quiet - loud, 20.0f * std::log10 (2.0f), 0.01f);

    // Clamped both ways; near silence and too short a buffer keep 0.
    EXPECT_EQ (autoGain (stereoOf (sine (1000.0, 5.0, 0.02f, 44100.0)), 44100.0), 12.0f);
    // Full scale gets about -8 dB. Amplitude 3 is 9.5 dB louder and would need -17.5, amplitude
    // 0.02 is 34 dB quieter and would need +26, so both hit a clamp.
    EXPECT_EQ (autoGain (stereoOf (sine (1000.0, 5.0, 3.0f, 44100.0)), 44100.0), -12.0f);
    // Unclamped this would be about +40 dB; it counts as silence and gets 0 instead of the 12 dB
    // maximum.
    EXPECT_EQ (autoGain (stereoOf (sine (1000.0, 5.0, 0.004f, 44100.0)), 44100.0), 0.0f);
    EXPECT_EQ (autoGain (stereoOf (sine (1000.0, 0.39, 1.0f, 44100.0)), 44100.0), 0.0f);

    // One channel counts as that channel twice.
    juce::AudioBuffer<float> mono (1, (int) music.size());
    mono.copyFrom (0, 0, music.data(), (int) music.size());
    EXPECT_EQ (autoGain (mono, 44100.0), autoGain (stereoOf (music), 44100.0));
}
