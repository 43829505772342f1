#include "analysis/Rating.h"
#include "analysis/Analysis.h"
#include "analysis/Onsets.h"
#include "analysis/Signals.h"

#include <gtest/gtest.h>

using namespace zuv::analysis;
using namespace zuv::test;

namespace
{
constexpr double kRate = 11025.0;

std::vector<float> channel0 (const juce::AudioBuffer<float>& b)
{
    return {b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples()};
}

/** Chords, each a list of MIDI notes, held for secondsEach one after the other, at the mono rate. */
std::vector<float> chords (const std::vector<std::vector<int>>& progression, double secondsEach)
{
    auto buffer = silence (kRate, secondsEach * (double) progression.size(), 1);
    for (size_t i = 0; i < progression.size(); ++i)
    {
        std::vector<double> hz;
        for (int note : progression[i])
            hz.push_back (noteHz (note));
        addTones (buffer, kRate, hz, secondsEach * (double) i, secondsEach * (double) (i + 1), 0.3f);
    }
    return channel0 (buffer);
}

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

TEST (KeyDetection, TriadsAndProgressions)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> progression;
        int32_t key;
    };
    const Case cases[] = {
        {"C major triad", {{60, 64, 67}}, 0},
        {"A minor triad", {{57, 60, 64}}, 21},
        {"E major triad", {{64, 68, 71}}, 4},
        {"F# minor triad", {{66, 69, 73}}, 18},
        {"G major I-IV-V-I", {{55, 59, 62}, {60, 64, 67}, {62, 66, 69}, {55, 59, 62}}, 7},
        {"Bb major I-vi-IV-V", {{58, 62, 65}, {55, 58, 62}, {63, 67, 70}, {65, 69, 72}}, 10},
        {"D minor i-iv-i", {{62, 65, 69}, {67, 70, 74}, {62, 65, 69}}, 14},
        {"C minor i-VI-iv-i", {{60, 63, 67}, {56, 60, 63}, {65, 68, 72}, {60, 63, 67}}, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ (detectKey (chords (c.progression, 3.0), kRate), c.key) << c.name;
}

TEST (KeyDetection, ChoiceTiesAndEdges)
{
    // Equal weight on A, C and E: A minor (about 0.89) beats C major (about 0.60).
    std::array<double, 12> aMinor{};
    aMinor[9] = aMinor[0] = aMinor[4] = 1.0;
    EXPECT_EQ (keyFromChroma (aMinor), 21);

    // A chroma that repeats every four semitones fits three tonics exactly alike: the first listed wins.
    std::array<double, 12> augmented{};
    augmented[0] = augmented[4] = augmented[8] = 1.0;
    augmented[2] = augmented[6] = augmented[10] = 0.3;
    const auto k = keyFromChroma (augmented);
    ASSERT_GE (k, 0);
    EXPECT_LT (k % 12, 4);

    EXPECT_EQ (keyFromChroma ({}), -1);                                   // silent: every correlation -1
    EXPECT_EQ (keyFromChroma ({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), -1); // flat: no key

    // Length: one frame needs 8192 samples.
    const auto triad = chords ({{60, 64, 67}}, 2.0);
    EXPECT_EQ (detectKey ({triad.begin(), triad.begin() + 8191}, kRate), -1);
    EXPECT_EQ (detectKey ({triad.begin(), triad.begin() + 8192}, kRate), 0);
    EXPECT_EQ (detectKey (std::vector<float> (40000, 0.0f), kRate), -1);
}

TEST (EnergyRating, SparsePadBelowDenseDrums)
{
    // A quiet pad with a soft kick on every other beat against loud kicks with sixteenth hats.
    const double bpm = 126.0, seconds = 30.0;
    auto sparse = silence (kRate, seconds, 1);
    addTones (sparse, kRate, {noteHz (57), noteHz (60), noteHz (64)}, 0.0, seconds, 0.05f);
    for (double t = 0.1; t < seconds; t += 120.0 / bpm)
        addHit (sparse, kRate, t, Hit::kick, 0.2f);

    auto dense = beatTrack (kRate, seconds, bpm, 0.1, Hit::kick, 1);
    for (double t = 0.1; t < seconds; t += 15.0 / bpm)
        addHit (dense, kRate, t, Hit::hat, 1.0f);

    const auto low = rateEnergy (channel0 (sparse), kRate, bpm, -1.0, -1.0);
    const auto high = rateEnergy (channel0 (dense), kRate, bpm, -1.0, -1.0);
    EXPECT_GE (low, 1);
    EXPECT_LE (high, 10);
    EXPECT_LT (low + 2, high);
}

TEST (EnergyRating, UnratedCases)
{
    const auto drums = channel0 (beatTrack (kRate, 30.0, 128.0, 0.1, Hit::kick, 1));
    EXPECT_EQ (rateEnergy (drums, kRate, 0.0, -1, -1), 0);       // no tempo
    EXPECT_EQ (rateEnergy (drums, kRate, 128.0, 10.0, 13.9), 0); // kick region under 4 s
    EXPECT_GT (rateEnergy (drums, kRate, 128.0, 10.0, 14.1), 0);
    EXPECT_GT (rateEnergy (drums, kRate, 128.0, 20.0, 10.0), 0); // end before start: whole track
    EXPECT_EQ (rateEnergy (std::vector<float> (44100 * 2, 0.0f), kRate, 128.0, -1, -1), 0); // silence
    EXPECT_EQ (rateEnergy ({drums.begin(), drums.begin() + 3 * 11025}, kRate, 128.0, -1, -1), 0);
    EXPECT_GT (rateEnergy (drums, kRate, 128.0, 25.0, 1.0e9), 0); // region clamped to the track
    EXPECT_EQ (rateEnergy (drums, kRate, 128.0, 29.0, 1.0e9), 0);
}

TEST (AutomaticGain, LevelsClampingAndSilence)
{
    // A full-scale 1 kHz sine has a block power of about 0.5.
    EXPECT_NEAR (autoGain (stereoOf (sine (1000.0, 5.0, 1.0f, 44100.0)), 44100.0), 3.0103f - 11.0f, 0.02f);

    // Two renderings 6 dB apart get gains 6 dB apart.
    auto rendering = beatTrack (44100.0, 10.0, 128.0, 0.1, Hit::hat, 1);
    addTones (rendering, 44100.0, {noteHz (57), noteHz (60), noteHz (64)}, 0.0, 10.0, 0.2f);
    const auto music = channel0 (rendering);
    const float loud = autoGain (stereoOf (music, 2.0f), 44100.0);
    const float quiet = autoGain (stereoOf (music, 1.0f), 44100.0);
    ASSERT_LT (quiet, 12.0f);
    EXPECT_NEAR (quiet - loud, 20.0f * std::log10 (2.0f), 0.01f);

    // Clamped both ways; near silence and too short a buffer keep 0.
    EXPECT_EQ (autoGain (stereoOf (sine (1000.0, 5.0, 0.02f, 44100.0)), 44100.0), 12.0f);
    EXPECT_EQ (autoGain (stereoOf (sine (1000.0, 5.0, 3.0f, 44100.0)), 44100.0), -12.0f);
    EXPECT_EQ (autoGain (stereoOf (sine (1000.0, 5.0, 0.004f, 44100.0)), 44100.0), 0.0f);
    EXPECT_EQ (autoGain (stereoOf (sine (1000.0, 0.39, 1.0f, 44100.0)), 44100.0), 0.0f);

    // One channel counts as that channel twice.
    juce::AudioBuffer<float> mono (1, (int) music.size());
    mono.copyFrom (0, 0, music.data(), (int) music.size());
    EXPECT_EQ (autoGain (mono, 44100.0), autoGain (stereoOf (music), 44100.0));
}

TEST (AnalysisStages, OneSecondGetsAKeyButNoStructure)
{
    auto buffer = silence (44100.0, 1.0);
    ASSERT_EQ (buffer.getNumSamples(), 44100);
    addTones (buffer, 44100.0, {noteHz (60), noteHz (64), noteHz (67)}, 0.0, 1.0, 0.3f);
    const auto r = analyse (buffer, 44100.0, nullptr);
    EXPECT_TRUE (r.finished);
    EXPECT_EQ (r.key, 0);
    EXPECT_EQ (r.phraseStart, -1.0);
    EXPECT_TRUE (r.sections.empty());
    EXPECT_EQ (r.energy, 0);
    EXPECT_NE (r.gain, 0.0f);
}

TEST (AnalysisStages, WholeTrackFillsEveryField)
{
    const auto track = arrangedTrack (44100.0, 128.0, 0.2, 2, standardPlan(), 2.0f);
    const auto r = analyse (track.buffer, track.sampleRate, nullptr);
    ASSERT_TRUE (r.finished);
    EXPECT_NEAR (r.bpm, 128.0, 0.05);
    EXPECT_EQ (r.key, 21); // the A minor pad
    EXPECT_GE (r.energy, 1);
    EXPECT_LE (r.energy, 10);
    EXPECT_GT (r.gain, -12.0f);
    EXPECT_LT (r.gain, 12.0f);

    // Quieter by 6 dB: the same analysis but a gain 6 dB higher.
    auto quieter = track.buffer;
    quieter.applyGain (0.5f);
    const auto q = analyse (quieter, track.sampleRate, nullptr);
    EXPECT_EQ (q.bpm, r.bpm);
    EXPECT_EQ (q.key, r.key);
    EXPECT_NEAR (q.gain - r.gain, 6.02f, 0.01f);
}

TEST (AnalysisStages, InputsShorterThanAnyWindow)
{
    // Every stage takes an empty or one-sample input as its "not enough signal" case.
    for (const size_t length : {(size_t) 0, (size_t) 1, (size_t) 2})
    {
        const std::vector<float> x (length, 0.5f);
        EXPECT_EQ (detectKey (x, kRate), -1);
        EXPECT_EQ (rateEnergy (x, kRate, 128.0, -1.0, -1.0), 0);
        EXPECT_EQ (rateEnergy (x, kRate, 128.0, 0.0, 100.0), 0);
        juce::AudioBuffer<float> buffer (2, (int) length);
        buffer.clear();
        EXPECT_EQ (autoGain (buffer, 44100.0), 0.0f);
        EXPECT_EQ (autoGain (buffer, 1.0), 0.0f);
    }
    juce::AudioBuffer<float> noChannels;
    EXPECT_EQ (autoGain (noChannels, 44100.0), 0.0f);
}
