/*
 * Checks a one-knob filter that is a low-pass below the centre, a high-pass above it and a bypass
 * at it. Levels are measured by running sines through the filter in place, while the cutoff curve
 * is checked directly. The filter smooths the knob, so the tests either start at the wanted value
 * or render long enough for the glide to end.
 */
#include "engine/DjFilter.h"
#include "engine/Signals.h"

#include <gtest/gtest.h>

using namespace zuv::test;

namespace
{
constexpr double kRate = 48000.0;

zuv::dsp::DjFilter preparedFilter (double rate = kRate)
{
    zuv::dsp::DjFilter f;
    // One-pole smoothing coefficient for a 30 ms time constant, which is 1440 samples at 48 kHz.
    f.prepare (rate, (float) std::exp (-1.0 / (0.03 * rate)));
    return f;
}

double responseDb (float knob, double frequencyHz)
{
    auto filter = preparedFilter();
    const size_t n = (size_t) kRate;
    auto s = sine (frequencyHz, kRate, n);
    // The filter overwrites its input, so the reference level is taken first. Both levels use the
    // second half-second, after the start-up transient.
    const double in = rms (s.left, n / 2, n);
    inBlocks (s, 128, [&] (float* l, float* r, int count, size_t) { filter.process (l, r, count, knob); });
    return toDb (rms (s.left, n / 2, n) / in);
}
} // namespace

TEST (DjFilter, ResponseOnBothSides)
{
    struct Case
    {
        float knob;
        double frequencyHz;
        double minDb, maxDb;
    };

    const Case cases[] = {
        // Low-pass side: full turn is 60 Hz, resonant.
        { -1.0f, 1000.0, -200.0, -40.0 },
        { -1.0f, 20.0, -0.5, 2.0 },
        { -0.5f, 100.0, -1.0, 1.0 },
        { -0.5f, 10000.0, -200.0, -30.0 },
        // High-pass side: full turn is 10 kHz.
        { 1.0f, 1000.0, -200.0, -35.0 },
        { 1.0f, 20000.0, -2.0, 3.0 },
        { 0.5f, 5000.0, -1.0, 1.0 },
        { 0.5f, 50.0, -200.0, -30.0 },
        // Near the centre: a 22.6 Hz high-pass mixed in at 40 percent leaves the music alone.
        { 0.02f, 1000.0, -0.1, 0.1 },
        { -0.02f, 1000.0, -0.1, 0.1 },
    };

    for (const auto& c : cases)
    {
        const double db = responseDb (c.knob, c.frequencyHz);
        EXPECT_GE (db, c.minDb) << c.knob << " at " << c.frequencyHz << " Hz";
        EXPECT_LE (db, c.maxDb) << c.knob << " at " << c.frequencyHz << " Hz";
    }
}

// The expected values lie on exponential sweeps: 20 x 500^0.5 = 447.21 Hz for the high-pass at
// half turn, and 20000 x 0.003^0.5 = 1095.4 Hz for the low-pass.
TEST (DjFilter, CutoffSweep)
{
    struct Case
    {
        float knob;
        double rate;
        float hz;
    };

    const Case cases[] = {
        { 0.02f, kRate, 22.64f }, { 1.0f, kRate, 10000.0f }, { 0.5f, kRate, 447.21f },  { 0.0f, kRate, 20000.0f },
        { -1.0f, kRate, 60.0f },  { -0.5f, kRate, 1095.4f }, { 1.0f, 8000.0, 3600.0f }, // clamped to 0.45 x rate
    };

    for (const auto& c : cases)
        EXPECT_NEAR (zuv::dsp::DjFilter::cutoffHz (c.knob, c.rate), c.hz, c.hz * 0.001f) << c.knob;
}

TEST (DjFilter, CentreIsAnExactBypass)
{
    auto filter = preparedFilter();
    const auto original = sine (440.0, kRate, 4800);

    auto s = original;
    filter.process (s.left.data(), s.right.data(), (int) s.size(), 0.0f);
    EXPECT_EQ (s.left, original.left);
    EXPECT_EQ (s.right, original.right);

    // Turned away and back: once the knob's glide has died out, the audio is untouched again.
    for (int block = 0; block < 20; ++block)
    {
        auto t = original;
        filter.process (t.left.data(), t.right.data(), (int) t.size(), -0.6f);
    }
    for (int block = 0; block < 20; ++block)
    {
        auto t = original;
        filter.process (t.left.data(), t.right.data(), (int) t.size(), 0.0f);
    }
    EXPECT_TRUE (filter.isBypassed());
    auto u = original;
    filter.process (u.left.data(), u.right.data(), (int) u.size(), 0.0f);
    EXPECT_EQ (u.left, original.left);
}

TEST (DjFilter, FirstBlockStartsAtTheKnob)
{
    auto filter = preparedFilter();
    // With no samples there is no time to glide, so the smoother can only be at -0.8 if the first
    // call sets it there directly.
    filter.process (nullptr, nullptr, 0, -0.8f);
    EXPECT_FLOAT_EQ (filter.smoothedValue(), -0.8f);
}
