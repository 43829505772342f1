#include "analysis/Key.h"
#include "analysis/Signals.h"

#include <gtest/gtest.h>

using namespace zuv::analysis;
using namespace zuv::test;

namespace
{
constexpr double kRate = kMonoRate;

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
        { "C major triad", { { 60, 64, 67 } }, 0 },
        { "A minor triad", { { 57, 60, 64 } }, 21 },
        { "E major triad", { { 64, 68, 71 } }, 4 },
        { "F# minor triad", { { 66, 69, 73 } }, 18 },
        { "G major I-IV-V-I", { { 55, 59, 62 }, { 60, 64, 67 }, { 62, 66, 69 }, { 55, 59, 62 } }, 7 },
        { "Bb major I-vi-IV-V", { { 58, 62, 65 }, { 55, 58, 62 }, { 63, 67, 70 }, { 65, 69, 72 } }, 10 },
        { "D minor i-iv-i", { { 62, 65, 69 }, { 67, 70, 74 }, { 62, 65, 69 } }, 14 },
        { "C minor i-VI-iv-i", { { 60, 63, 67 }, { 56, 60, 63 }, { 65, 68, 72 }, { 60, 63, 67 } }, 12 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (detectKey (chords (c.progression, 3.0), kRate), c.key) << c.name;
}

TEST (KeyDetection, ChoiceTiesAndEdges)
{
    // Equal weight on A, C and E: A minor (about 0.89) beats C major (about 0.60).
    std::array<double, 12> aMinor {};
    aMinor[9] = aMinor[0] = aMinor[4] = 1.0;
    EXPECT_EQ (keyFromChroma (aMinor), 21);

    // A chroma that repeats every four semitones fits three tonics exactly alike: the first listed wins.
    std::array<double, 12> augmented {};
    augmented[0] = augmented[4] = augmented[8] = 1.0;
    augmented[2] = augmented[6] = augmented[10] = 0.3;
    const auto k = keyFromChroma (augmented);
    ASSERT_GE (k, 0);
    EXPECT_LT (k % 12, 4);

    EXPECT_EQ (keyFromChroma ({}), -1);                                     // silent: every correlation -1
    EXPECT_EQ (keyFromChroma ({ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }), -1); // flat: no key

    // Length: one frame needs 8192 samples.
    const auto triad = chords ({ { 60, 64, 67 } }, 2.0);
    EXPECT_EQ (detectKey ({ triad.begin(), triad.begin() + 8191 }, kRate), -1);
    EXPECT_EQ (detectKey ({ triad.begin(), triad.begin() + 8192 }, kRate), 0);
    EXPECT_EQ (detectKey (std::vector<float> (40000, 0.0f), kRate), -1);
}
