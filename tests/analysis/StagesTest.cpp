/*
 * Runs analyse on synthetic tracks whose key and tempo are known, then calls the key, energy and
 * gain stages directly on inputs of zero to two samples. The tracks show which results are filled
 * in at one second and at full length; the direct calls pin the value each stage returns when it
 * has nothing to measure.
 */
#include "analysis/Analysis.h"
#include "analysis/Energy.h"
#include "analysis/Gain.h"
#include "analysis/Key.h"
#include "analysis/Signals.h"

#include <gtest/gtest.h>

using namespace zuv::analysis;
using namespace zuv::test;

constexpr double kRate = kMonoRate;

TEST (AnalysisStages, OneSecondGetsAKeyButNoStructure)
{
    auto buffer = silence (44100.0, 1.0);
    ASSERT_EQ (buffer.getNumSamples(), 44100);
    addTones (buffer, 44100.0, { noteHz (60), noteHz (64), noteHz (67) }, 0.0, 1.0, 0.3f);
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
    // The C major chord above gives 0; 21 is 12 + 9, with A nine semitones above C.
    EXPECT_EQ (r.key, 21); // the A minor pad
    EXPECT_GE (r.energy, 1);
    EXPECT_LE (r.energy, 10);
    EXPECT_GT (r.gain, -12.0f);
    EXPECT_LT (r.gain, 12.0f);

    // Quieter by 6 dB: the same analysis but a gain 6 dB higher.
    auto quieter = track.buffer;
    // Halving the amplitude is 20 * log10(0.5) = -6.02 dB, hence the 6.02 expected below.
    quieter.applyGain (0.5f);
    const auto q = analyse (quieter, track.sampleRate, nullptr);
    EXPECT_EQ (q.bpm, r.bpm);
    EXPECT_EQ (q.key, r.key);
    EXPECT_NEAR (q.gain - r.gain, 6.02f, 0.01f);
}

TEST (AnalysisStages, InputsShorterThanAnyWindow)
{
    // Every stage takes an empty or one-sample input as its "not enough signal" case.
    for (const size_t length : { (size_t) 0, (size_t) 1, (size_t) 2 })
    {
        // The samples are 0.5 rather than silence, so the length alone has to lead to these
        // results.
        const std::vector<float> x (length, 0.5f);
        EXPECT_EQ (detectKey (x, kRate), -1);
        EXPECT_EQ (rateEnergy (x, kRate, 128.0, -1.0, -1.0), 0);
        EXPECT_EQ (rateEnergy (x, kRate, 128.0, 0.0, 100.0), 0);
        juce::AudioBuffer<float> buffer (2, (int) length);
        buffer.clear();
        EXPECT_EQ (autoGain (buffer, 44100.0), 0.0f);
        // At 1 Hz two samples last two seconds, yet the gain must still be 0.
        EXPECT_EQ (autoGain (buffer, 1.0), 0.0f);
    }
    juce::AudioBuffer<float> noChannels;
    EXPECT_EQ (autoGain (noChannels, 44100.0), 0.0f);
}
