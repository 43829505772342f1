// One track from file to output inside the process: the real loader, decoder, analysis and
// collection load a generated file, the deck engine renders it as the block callback does, and
// the timer records its play.
#include "app/ProcessorFixture.h"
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
    const auto file = writeWav ("Night Drive.wav", (int) rate * 3, rate,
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

    // The engine takes the track at its next block and waits at the cue point; taking it and
    // playing on neither allocate nor free on the audio thread.
    auto& engine = processor->engines[0];
    {
        juce::AudioBuffer<float> block (2, 512);
        zuv::test::AllocationCounter counter;
        engine.process (block.getWritePointer (0), block.getWritePointer (1), 512, {}, nullptr);
        EXPECT_EQ (counter.allocations(), 0u);
        EXPECT_EQ (counter.frees(), 0u);
    }
    ASSERT_TRUE (engine.hasTrack.load());
    EXPECT_FALSE (engine.isPlaying.load());
    EXPECT_NEAR (engine.positionSec.load(), 1.0, 1e-9);

    engine.post (Cmd::Play);
    const int frames = (int) rate;
    const auto out = render (0, frames);
    EXPECT_TRUE (engine.isPlaying.load());

    // What comes out is the decoded file from the cue point on, past the short fade-in.
    const auto reference = zuv::loadTrack (file, nullptr);
    ASSERT_NE (reference, nullptr);
    const int cueFrame = (int) rate;
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 256; i < frames; ++i)
            worst = std::max (worst, std::abs (out.getSample (ch, i) - reference->buffer.getSample (ch, cueFrame + i)));
    EXPECT_LT (worst, 1e-4f);

    // The timer records the play once, however long and often the track plays in this load.
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return held (file)->playCount > 0; }, 2000));
    for (int round = 0; round < 3; ++round)
    {
        render (0, 4096);
        zuv::test::pumpFor (50);
    }
    EXPECT_EQ (held (file)->playCount, 1);
    ASSERT_EQ (processor->collection.history.size(), 1);
    EXPECT_EQ (processor->collection.history[0], path);
    EXPECT_NEAR (held (file)->cue, 1.0, 1e-9);
}
