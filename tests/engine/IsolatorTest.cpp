#include "engine/Isolator.h"
#include "engine/Signals.h"

#include <gtest/gtest.h>

using namespace zuv::test;

namespace
{
constexpr double kRate = 44100.0;

/** The isolator's gain in dB for a sine, measured after the filters have settled. */
double responseDb (double frequencyHz, float low, float mid, float high)
{
    zuv::dsp::Isolator iso;
    iso.prepare (kRate);
    const size_t n = (size_t) kRate;
    auto s = sine (frequencyHz, kRate, n);
    const double in = rms (s.left, n / 2, n);
    inBlocks (s, 256, [&] (float* l, float* r, int count, size_t) { iso.process (l, r, count, low, mid, high); });
    return toDb (rms (s.left, n / 2, n) / in);
}
} // namespace

TEST (Isolator, UnityGainsAreFlat)
{
    for (double f : { 30.0, 100.0, 250.0, 790.0, 2500.0, 6000.0, 15000.0 })
        EXPECT_NEAR (responseDb (f, 1.0f, 1.0f, 1.0f), 0.0, 0.05) << f << " Hz";
}

// Each band measured at its centre (low 60 Hz, mid at the crossovers' geometric mean, high 8 kHz).
TEST (Isolator, BandGainsAtBandCentres)
{
    const float cut20 = std::pow (10.0f, -20.0f / 20.0f);
    const float boost6 = std::pow (10.0f, 6.0f / 20.0f);

    struct Case
    {
        const char* what;
        double frequencyHz;
        float low, mid, high;
        double minDb, maxDb;
    };

    const Case cases[] = {
        { "low kill", 60.0, 0.0f, 1.0f, 1.0f, -200.0, -45.0 },
        { "mid kill", 790.0, 1.0f, 0.0f, 1.0f, -200.0, -30.0 },
        { "high kill", 8000.0, 1.0f, 1.0f, 0.0f, -200.0, -38.0 },
        { "low kill leaves mid", 790.0, 0.0f, 1.0f, 1.0f, -0.5, 0.5 },
        { "low kill leaves high", 8000.0, 0.0f, 1.0f, 1.0f, -0.1, 0.1 },
        { "high kill leaves low", 60.0, 1.0f, 1.0f, 0.0f, -0.1, 0.1 },
        { "mid kill leaves low", 60.0, 1.0f, 0.0f, 1.0f, -0.2, 0.2 },
        { "low -20 dB", 60.0, cut20, 1.0f, 1.0f, -20.5, -19.5 },
        { "mid -20 dB", 790.0, 1.0f, cut20, 1.0f, -21.0, -18.5 },
        { "high -20 dB", 8000.0, 1.0f, 1.0f, cut20, -20.5, -19.5 },
        { "mid +6 dB", 790.0, 1.0f, boost6, 1.0f, 5.5, 6.2 },
    };

    for (const auto& c : cases)
    {
        const double db = responseDb (c.frequencyHz, c.low, c.mid, c.high);
        EXPECT_GE (db, c.minDb) << c.what;
        EXPECT_LE (db, c.maxDb) << c.what;
    }
}

TEST (Isolator, CrossoversStayBelowNyquist)
{
    zuv::dsp::Isolator iso;
    iso.prepare (4000.0);
    EXPECT_FLOAT_EQ (iso.lowCrossoverHz(), 250.0f);
    EXPECT_FLOAT_EQ (iso.highCrossoverHz(), 1800.0f);

    iso.prepare (48000.0);
    EXPECT_FLOAT_EQ (iso.highCrossoverHz(), 2500.0f);
}

// The first block after prepare starts at the knob positions; later changes glide over 10 ms.
TEST (Isolator, FirstBlockJumpsThenGainsGlide)
{
    zuv::dsp::Isolator iso;
    iso.prepare (kRate);

    // The first block sounds exactly like a channel run at fixed gains: no ramp from the last
    // gains the isolator had before it was prepared.
    zuv::dsp::Isolator reference;
    reference.prepare (kRate);
    auto s = sine (100.0, kRate, 2048);
    auto expected = s;
    iso.process (s.left.data(), s.right.data(), 2048, 0.0f, 1.0f, 1.0f);
    for (size_t i = 0; i < expected.size(); ++i)
        expected.left[i] = reference.left.process (expected.left[i], 0.0f, 1.0f, 1.0f);
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_FLOAT_EQ (s.left[i], expected.left[i]) << i;

    // Settled on DC with the low band killed, the output is silent; opening the band glides up.
    Stereo dc ((size_t) kRate);
    std::fill (dc.left.begin(), dc.left.end(), 0.5f);
    std::fill (dc.right.begin(), dc.right.end(), 0.5f);
    iso.process (dc.left.data(), dc.right.data(), (int) dc.size(), 0.0f, 1.0f, 1.0f);
    EXPECT_LT (std::abs (dc.left.back()), 0.001f);

    Stereo more (4410);
    std::fill (more.left.begin(), more.left.end(), 0.5f);
    std::fill (more.right.begin(), more.right.end(), 0.5f);
    iso.process (more.left.data(), more.right.data(), 4410, 1.0f, 1.0f, 1.0f);
    EXPECT_LT (more.left[4], 0.1f);             // still mostly off a few samples later
    EXPECT_NEAR (more.left[4409], 0.5f, 0.01f); // back after 100 ms
}
