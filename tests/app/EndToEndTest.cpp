// One track from file to output inside the process: the real loader, decoder, analysis and
// collection load a generated file, the block callback plays it through the mixer, and the
// timer records its play.
#include "app/ProcessorFixture.h"
#include "engine/Isolator.h"
#include "engine/TrackDecoding.h"
#include "support/AllocationCounter.h"

namespace
{
using Cmd = zuv::DeckEngine::Cmd;

class EndToEndTest : public zuv::test::ProcessorFixture
{
};
} // namespace

TEST_F (EndToEndTest, ALoadedTrackPlaysFromItsStoredCuePointAndCountsOnePlay)
{
    constexpr double rate = 44100.0;
    const auto file = writeWav (
        "Night Drive.wav", (int) rate * 3, rate,
        [] (int ch, int i)
        {
            const double t = i / rate;
            return ch == 0 ? 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (200.0 + 300.0 * t) * t)
                           : 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t + std::sin (3.0 * t));
        });
    const auto path = file.getFullPathName();

    // The collection knows the file already, with a cue point one second in.
    processor->collection.addFiles ({ file });
    ASSERT_NE (held (file), nullptr);
    processor->collection.setCuePoint (path, 1.0);

    processor->loadTrack (0, file);
    ASSERT_TRUE (waitForDeck (0));
    const auto& info = processor->deckInfo[0];
    ASSERT_NE (info.audio, nullptr);
    EXPECT_TRUE (info.status.isEmpty());
    EXPECT_TRUE (held (file)->analyzed);

    // The device starts; the block callback hands the track to the engine, which waits at the
    // cue point. Taking it and playing allocate and free nothing on the audio thread.
    constexpr int kBlock = 512;
    processor->prepareToPlay (rate, kBlock);
    auto& engine = processor->engines[0];
    juce::AudioBuffer<float> device (4, kBlock);
    juce::MidiBuffer midi;
    {
        zuv::test::AllocationCounter counter;
        processor->processBlock (device, midi);
        EXPECT_EQ (counter.allocations(), 0u);
        EXPECT_EQ (counter.frees(), 0u);
    }
    ASSERT_TRUE (engine.hasTrack.load());
    EXPECT_FALSE (engine.isPlaying.load());
    EXPECT_NEAR (engine.positionSec.load(), 1.0, 1e-9);

    engine.post (Cmd::Play);
    const int frames = (int) rate;
    juce::AudioBuffer<float> out (2, frames);
    {
        zuv::test::AllocationCounter counter;
        for (int startFrame = 0; startFrame < frames; startFrame += kBlock)
        {
            const int n = std::min (kBlock, frames - startFrame);
            juce::AudioBuffer<float> block (device.getArrayOfWritePointers(), 4, n);
            processor->processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, startFrame, block, ch, 0, n);
        }
        EXPECT_EQ (counter.allocations(), 0u);
        EXPECT_EQ (counter.frees(), 0u);
    }
    EXPECT_TRUE (engine.isPlaying.load());

    // The master pair is the decoded file from the cue point on, past the short fade-in, through
    // the deck's EQ (an all-pass at its flat setting), the mixer's gains and the limiter's
    // look-ahead delay: the same waveform up to a level.
    const auto reference = zuv::loadTrack (file, nullptr);
    ASSERT_NE (reference, nullptr);
    const int cueFrame = (int) rate;
    juce::AudioBuffer<float> expected (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        expected.copyFrom (ch, 0, reference->buffer, ch, cueFrame, frames);
    zuv::dsp::Isolator flatEq;
    flatEq.prepare (rate);
    flatEq.process (expected.getWritePointer (0), expected.getWritePointer (1), frames, 1.0f, 1.0f, 1.0f);

    const int lag = processor->getLatencySamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (int i = 2048; i < frames; ++i)
        {
            const double x = out.getSample (ch, i), y = expected.getSample (ch, i - lag);
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        ASSERT_GT (xx, 0.0) << "channel " << ch << " is silent";
        EXPECT_GT (xy / std::sqrt (xx * yy), 0.999) << "channel " << ch;
    }

    // The timer records the play once, however long and often the track plays in this load.
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return held (file)->playCount > 0; }, 2000));
    for (int round = 0; round < 3; ++round)
    {
        for (int b = 0; b < 8; ++b)
            processor->processBlock (device, midi);
        zuv::test::pumpFor (50);
    }
    EXPECT_EQ (held (file)->playCount, 1);
    ASSERT_EQ (processor->collection.history.size(), 1);
    EXPECT_EQ (processor->collection.history[0], path);
    EXPECT_NEAR (held (file)->cue, 1.0, 1e-9);
}
