/*
 * Exercises analyse from end to end on synthetic buffers, checking what it promises for any input
 * rather than the quality of each stage. Two helpers carry most checks: expectDefaults demands the
 * exact "nothing found" values, expectSane only finite numbers within range. The finished flag is
 * checked apart from both, because it tells a cancelled run from one that completed and found
 * nothing.
 */
#include "analysis/Analysis.h"
#include "analysis/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zuv::analysis;
using namespace zuv::test;

namespace
{
// Leaves r.finished to the caller: a fresh Result is unfinished, while silence and too short an
// input finish with these same values.
void expectDefaults (const Result& r)
{
    EXPECT_EQ (r.bpm, 0.0);
    EXPECT_EQ (r.firstBeat, 0.0);
    EXPECT_EQ (r.phraseStart, -1.0);
    EXPECT_EQ (r.kickStart, -1.0);
    EXPECT_EQ (r.kickEnd, -1.0);
    EXPECT_TRUE (r.sections.empty());
    EXPECT_EQ (r.key, -1);
    EXPECT_EQ (r.energy, 0);
    EXPECT_EQ (r.gain, 0.0f);
}

// For inputs whose exact result is not fixed. Key is -1 for none or 0..23, energy 0..10, gain
// within 12 dB either way, and section labels 0..5.
void expectSane (const Result& r)
{
    EXPECT_TRUE (std::isfinite (r.bpm));
    EXPECT_TRUE (std::isfinite (r.firstBeat));
    EXPECT_GE (r.bpm, 0.0);
    EXPECT_GE (r.key, -1);
    EXPECT_LE (r.key, 23);
    EXPECT_GE (r.energy, 0);
    EXPECT_LE (r.energy, 10);
    EXPECT_TRUE (std::isfinite (r.gain));
    EXPECT_GE (r.gain, -12.0f);
    EXPECT_LE (r.gain, 12.0f);
    for (const auto& s : r.sections)
    {
        EXPECT_TRUE (std::isfinite (s.start));
        EXPECT_GE (s.label, 0);
        EXPECT_LE (s.label, 5);
    }
}
} // namespace

TEST (AnalysisEntry, VersionAndDefaults)
{
    EXPECT_EQ (kVersion, 8);
    const Result r;
    EXPECT_FALSE (r.finished);
    expectDefaults (r);
}

TEST (AnalysisEntry, ShortInputFinishesAtOnce)
{
    // One sample short of a second. The assert below pins the count, because a rounding change in
    // beatTrack could otherwise move the buffer to the other side of the limit.
    const auto buffer = beatTrack (44100.0, 44099 / 44100.0, 120.0, 0.0, Hit::kick);
    ASSERT_EQ (buffer.getNumSamples(), 44099);
    std::atomic<bool> cancel { true };
    // A raised cancel flag makes no difference here: an input this short still counts as finished.
    // The casts give both list elements one type, which the braced list needs.
    for (const std::atomic<bool>* flag : { (const std::atomic<bool>*) nullptr, (const std::atomic<bool>*) &cancel })
    {
        const auto r = analyse (buffer, 44100.0, flag);
        EXPECT_TRUE (r.finished);
        expectDefaults (r);
    }

    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_TRUE (analyse (empty, 44100.0, nullptr).finished);
    juce::AudioBuffer<float> noChannels;
    EXPECT_TRUE (analyse (noChannels, 44100.0, nullptr).finished);
}

TEST (AnalysisEntry, DigitalSilenceHasNoTempo)
{
    for (const double seconds : { 1.0, 30.0 })
    {
        const auto r = analyse (silence (44100.0, seconds), 44100.0, nullptr);
        EXPECT_TRUE (r.finished);
        expectDefaults (r);
    }
}

TEST (AnalysisEntry, CancelSetBeforeTheCall)
{
    std::atomic<bool> cancel { true };
    // The same raised flag stops a 60 s track but not a 0.5 s one, which finishes before
    // cancelling matters.
    EXPECT_FALSE (analyse (beatTrack (44100.0, 60.0, 120.0, 0.1, Hit::kick), 44100.0, &cancel).finished);
    EXPECT_TRUE (analyse (beatTrack (44100.0, 0.5, 120.0, 0.1, Hit::kick), 44100.0, &cancel).finished);
}

TEST (AnalysisEntry, CancelMidRunReturnsUnfinished)
{
    // Four minutes take far longer than the longest delay, so every cancel lands mid-run.
    const auto buffer = beatTrack (44100.0, 240.0, 125.0, 0.1, Hit::kick);
    for (const int delayMs : { 0, 30, 150 })
    {
        std::atomic<bool> cancel { false };
        std::atomic<bool> started { false };
        Result r;
        std::thread worker (
            [&]
            {
                started = true;
                r = analyse (buffer, 44100.0, &cancel);
            });
        // Waiting for the worker to run keeps thread start-up time out of the delay, so delayMs
        // counts from about the moment analyse is called.
        while (! started)
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        cancel = true;
        // The worker writes r without a lock, so r may only be read after the join.
        worker.join();
        EXPECT_FALSE (r.finished) << delayMs;
    }
}

TEST (AnalysisEntry, AnySampleRateIsSafe)
{
    // Ordinary rates find the tempo; rates too low for the tempo range give none, never a bad read.
    struct Case
    {
        double sampleRate;
        bool findsTempo;
    };
    const Case cases[] = { { 8000, true },   { 11025, true }, { 16000, true }, { 22050, true }, { 32000, true },
                           { 44100, true },  { 48000, true }, { 88200, true }, { 96000, true }, { 176400, true },
                           { 192000, true }, { 400, false },  { 100, false },  { 1, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        // Low rates need a longer track to hold a useful number of samples: at 100 Hz, 20 s would
        // be 2000 samples, while 600 s give 60000.
        const double seconds = c.sampleRate < 1000.0 ? 600.0 : 20.0;
        const auto buffer = beatTrack (c.sampleRate, seconds, 128.0, 0.2, c.sampleRate < 1000.0 ? Hit::click : Hit::kick);
        const auto r = analyse (buffer, c.sampleRate, nullptr);
        EXPECT_TRUE (r.finished);
        expectSane (r);
        if (c.findsTempo)
            EXPECT_NEAR (r.bpm, 128.0, 0.05);
        else
            EXPECT_EQ (r.bpm, 0.0);
    }
}

TEST (AnalysisEntry, RatesThatAreNotNumbersAnalyseNothing)
{
    const auto buffer = beatTrack (44100.0, 5.0, 128.0, 0.2, Hit::kick);
    // The buffer is an ordinary beat, so the rate alone must cause the defaults. 1.0e30 is finite
    // and positive, so a check for those two alone would let it through.
    for (const double rate :
         { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e30 })
    {
        const auto r = analyse (buffer, rate, nullptr);
        EXPECT_TRUE (r.finished) << rate;
        expectDefaults (r);
    }
}

TEST (AnalysisEntry, NonFiniteSamplesNeverPoisonTheResult)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    auto sprinkled = beatTrack (44100.0, 30.0, 128.0, 0.2, Hit::kick);
    // One bad sample a second in each channel, 7 samples apart. The beat around them is intact, so
    // the tempo must still come out right.
    for (int i = 1000; i < sprinkled.getNumSamples(); i += 44100)
    {
        sprinkled.setSample (0, i, nan);
        sprinkled.setSample (1, i + 7, i % 2 == 0 ? inf : -inf);
    }
    const auto a = analyse (sprinkled, 44100.0, nullptr);
    EXPECT_TRUE (a.finished);
    expectSane (a);
    EXPECT_NEAR (a.bpm, 128.0, 0.05);

    // Here no sample is usable: NaN, infinity and 3.0e38 take turns. The last is finite, but
    // adding two of them already overflows a float, so filtering non-finite input is not enough.
    // Only sane values are required, not defaults.
    auto poisoned = silence (44100.0, 20.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < poisoned.getNumSamples(); ++i)
            poisoned.setSample (c, i, i % 3 == 0 ? nan : (i % 3 == 1 ? inf : 3.0e38f));
    const auto b = analyse (poisoned, 44100.0, nullptr);
    EXPECT_TRUE (b.finished);
    expectSane (b);
}
