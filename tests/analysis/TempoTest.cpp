#include "analysis/Tempo.h"
#include "analysis/Analysis.h"
#include "analysis/BeatPhase.h"
#include "analysis/Onsets.h"
#include "analysis/Signals.h"

#include <gtest/gtest.h>

using namespace zuv::analysis;
using namespace zuv::test;

TEST (TempoFolding, FoldsIntoTheDjRange)
{
    struct Case
    {
        double in, out;
    };
    const Case cases[] = {
        { 70.0, 140.0 },  { 180.0, 90.0 }, { 176.0, 88.0 }, { 87.99, 175.98 }, { 88.0, 88.0 },
        { 175.9, 175.9 }, { 30.0, 120.0 }, { 0.0, 0.0 },    { -5.0, 0.0 },     { std::numeric_limits<double>::quiet_NaN(), 0.0 }
    };
    for (const auto& c : cases)
        EXPECT_NEAR (foldTempo (c.in), c.out, 1e-9) << c.in;
}

TEST (TempoRounding, SnapsToWholeNumbersOrHundredths)
{
    struct Case
    {
        double tempo;
        bool clear;
        double wholeScore; // against a best score of 10
        double out;
    };
    const Case cases[] = {
        { 127.96, true, 9.8, 128.0 },   { 127.96, true, 9.6, 127.96 },   { 127.95, false, 0.0, 128.0 },
        { 127.85, false, 0.0, 127.85 }, { 127.856, false, 0.0, 127.86 }, { 127.89, false, 0.0, 127.89 },
        { 128.04, true, 9.71, 128.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (roundTempo (c.tempo, c.clear, 10.0, c.wholeScore), c.out, 1e-9) << c.tempo;
}

TEST (RiseProfile, BinCountsScoresAndPhase)
{
    const std::vector<float> rise (3000, 1.0f);
    EXPECT_EQ (riseProfile (rise, 60.0).size(), 500u);
    EXPECT_EQ (riseProfile (rise, 176.0).size(), 170u);
    EXPECT_EQ (riseProfile (rise, 3750.0).size(), 8u);
    EXPECT_EQ (riseProfile (rise, 10000.0).size(), 8u);
    EXPECT_TRUE (riseProfile (rise, 0.0).empty());
    EXPECT_TRUE (riseProfile (rise, std::numeric_limits<double>::infinity()).empty());

    EXPECT_DOUBLE_EQ (profileScore (std::vector<double> (40, 2.0)), 1.0);
    EXPECT_EQ (profileScore (std::vector<double> (40, 0.0)), 0.0);
    EXPECT_EQ (profileScore ({}), 0.0);
    EXPECT_EQ (riseProfile (std::vector<float> (100, 0.0f), 120.0).size(), 250u);

    // A peak in bin 0 whose refined time falls below 4.5 ms wraps to just under one period.
    std::vector<double> profile (250, 0.0);
    profile[0] = 1.0;
    const double offset = phaseFromProfile (profile, 120.0);
    EXPECT_GE (offset, 0.0);
    EXPECT_LT (offset, 0.5);
    EXPECT_NEAR (offset, 0.5 + 0.001 - 0.0045, 1e-9);
}

TEST (BeatSpectrum, AngleGivesThePhase)
{
    EXPECT_EQ (beatSpectrum ({}, 172.0, 120.0), std::complex<double> (0.0, 0.0));

    const double rate = 172.265625, bpm = 120.0, i0 = 30.0;
    const double omega = 2.0 * juce::MathConstants<double>::pi * bpm / 60.0 / rate;
    std::vector<float> envelope (20000);
    for (size_t i = 0; i < envelope.size(); ++i)
        envelope[i] = (float) std::cos (omega * ((double) i - i0));
    const auto z = beatSpectrum (envelope, rate, bpm);
    EXPECT_NEAR (std::remainder (std::arg (z) + omega * i0, 2.0 * juce::MathConstants<double>::pi), 0.0, 1e-3);
}

TEST (CoarseTempo, SilenceAndFrameRatesOffTheSpectrum)
{
    EXPECT_EQ (coarseTempo (std::vector<float> (5000, 0.0f), 172.265625, nullptr), 0.0);
    EXPECT_EQ (coarseTempo ({}, 172.265625, nullptr), 0.0);

    // At these frame rates the 60..200 BPM bins lie past the end of the spectrum.
    std::vector<float> pulses (5000, 0.0f);
    for (size_t i = 0; i < pulses.size(); i += 3)
        pulses[i] = 1.0f;
    for (const double frameRate : { 100.0 / 64.0, 400.0 / 64.0, 0.0, -3.0 })
        EXPECT_EQ (coarseTempo (pulses, frameRate, nullptr), 0.0) << frameRate;
}

// Tempo within 0.05 BPM and first beat within 10 ms for steady patterns, at 44.1 kHz stereo.
struct PatternCase
{
    double bpm;
    Hit hit;
    double firstBeatSec;
};

class SteadyPattern : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P (SteadyPattern, TempoAndFirstBeat)
{
    const auto c = GetParam();
    const double rate = 44100.0;
    const auto buffer = beatTrack (rate, 40.0, c.bpm, c.firstBeatSec, c.hit);
    const auto mono = decimate (buffer, rate);
    const auto estimate = detectTempo (mono.samples, mono.rate, nullptr);

    EXPECT_NEAR (estimate.bpm, c.bpm, 0.05);
    EXPECT_GE (estimate.offset, 0.0);
    EXPECT_LT (estimate.offset, 60.0 / estimate.bpm);
    EXPECT_NEAR (phaseError (estimate.offset, c.firstBeatSec, c.bpm), 0.0, 0.010);
}

INSTANTIATE_TEST_SUITE_P (Patterns, SteadyPattern,
                          ::testing::Values (PatternCase { 90.0, Hit::kick, 0.31 }, PatternCase { 120.0, Hit::kick, 0.05 },
                                             PatternCase { 128.0, Hit::kick, 0.27 }, PatternCase { 140.0, Hit::kick, 0.4 },
                                             PatternCase { 174.0, Hit::kick, 0.12 }, PatternCase { 90.0, Hit::click, 0.2 },
                                             PatternCase { 120.0, Hit::click, 0.33 }, PatternCase { 128.0, Hit::click, 0.01 },
                                             PatternCase { 140.0, Hit::click, 0.25 }, PatternCase { 174.0, Hit::click, 0.3 }));

TEST (TempoDetection, TrackThatStartsWithSilence)
{
    const double rate = 44100.0;
    const auto buffer = beatTrack (rate, 50.0, 126.0, 12.0, Hit::kick);
    const auto result = analyse (buffer, rate, nullptr);
    EXPECT_TRUE (result.finished);
    EXPECT_NEAR (result.bpm, 126.0, 0.05);
    EXPECT_NEAR (phaseError (result.firstBeat, 12.0, 126.0), 0.0, 0.010);
}

TEST (TempoDetection, SwingOnTheOffbeatsKeepsTheBeat)
{
    // Straight kicks with swung hats two thirds of the way through every beat.
    const double rate = 44100.0, bpm = 124.0, first = 0.2;
    auto buffer = beatTrack (rate, 40.0, bpm, first, Hit::kick);
    for (double t = first + (2.0 / 3.0) * 60.0 / bpm; t < 40.0; t += 60.0 / bpm)
        addHit (buffer, rate, t, Hit::hat);
    const auto mono = decimate (buffer, rate);
    const auto estimate = detectTempo (mono.samples, mono.rate, nullptr);
    EXPECT_NEAR (estimate.bpm, bpm, 0.05);
    EXPECT_NEAR (phaseError (estimate.offset, first, bpm), 0.0, 0.010);
}

TEST (TempoDetection, GroovesPlaceTheFirstBeatOnBarOne)
{
    // Whole analysis: the grid lies on the beats within 10 ms and its first beat is the first bar line.
    //  - a bass line below 100 Hz on every off-beat, three times the kick, while kick, snare and hats
    //    sit on the beat: the low band's loudest rise is the off-beat;
    //  - a soft kick that swells in over 25 ms, so the low band rises late and unclearly; with equal
    //    kicks on every beat and a steady loop nothing but the start tells the bar line.
    struct Case
    {
        const char* name;
        double bpm, bar1Sec;
        float bassGain;
        double softKickAttackSec;
    };
    const Case cases[] = {
        { "off-beat bass", 124.0, 0.3, 3.0f, 0.0 },
        { "off-beat bass, faster", 174.0, 0.12, 3.0f, 0.0 },
        { "soft kick", 120.0, 0.25, 0.0f, 0.025 },
        { "soft kick with an off-beat bass", 128.0, 0.2, 1.2f, 0.025 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double rate = 44100.0;
        const auto buffer = grooveTrack (rate, 45.0, c.bpm, c.bar1Sec, c.bassGain, c.softKickAttackSec);
        const auto r = analyse (buffer, rate, nullptr);
        ASSERT_TRUE (r.finished);
        EXPECT_NEAR (r.bpm, c.bpm, 0.05);
        EXPECT_NEAR (r.firstBeat, c.bar1Sec, 0.010);
    }
}

TEST (TempoDetection, DriftingTempoStaysWithinTheDrift)
{
    // The tempo glides from 121 to 123 BPM: no octave error, an estimate inside the glide.
    const double rate = 44100.0, seconds = 60.0;
    auto buffer = silence (rate, seconds);
    double t = 0.1;
    while (t < seconds)
    {
        addHit (buffer, rate, t, Hit::kick);
        const double bpm = 121.0 + 2.0 * t / seconds;
        t += 60.0 / bpm;
    }
    const auto mono = decimate (buffer, rate);
    const auto estimate = detectTempo (mono.samples, mono.rate, nullptr);
    EXPECT_GE (estimate.bpm, 120.8);
    EXPECT_LE (estimate.bpm, 123.2);
}

TEST (TempoDetection, MonoAndHighRateSignals)
{
    // A one-channel buffer gives exactly what the same channel twice gives.
    const auto mono = beatTrack (44100.0, 30.0, 132.0, 0.15, Hit::kick, 1);
    juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
    stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
    const auto a = analyse (mono, 44100.0, nullptr);
    const auto b = analyse (stereo, 44100.0, nullptr);
    EXPECT_NEAR (a.bpm, 132.0, 0.05);
    EXPECT_EQ (a.bpm, b.bpm);
    EXPECT_EQ (a.firstBeat, b.firstBeat);
    EXPECT_EQ (a.kickStart, b.kickStart);
    EXPECT_EQ (a.kickEnd, b.kickEnd);
    EXPECT_EQ (a.sections.size(), b.sections.size());
    EXPECT_EQ (a.key, b.key);
    EXPECT_EQ (a.energy, b.energy);
    EXPECT_EQ (a.gain, b.gain);

    const auto high = beatTrack (96000.0, 30.0, 128.0, 0.21, Hit::kick);
    const auto r = analyse (high, 96000.0, nullptr);
    EXPECT_NEAR (r.bpm, 128.0, 0.05);
    EXPECT_NEAR (phaseError (r.firstBeat, 0.21, 128.0), 0.0, 0.010);
}
