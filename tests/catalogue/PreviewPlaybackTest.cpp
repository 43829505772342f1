// A fetched preview clip in the running processor: it plays on the headphones, and loaded onto a
// deck it stays out of the collection.
#include "app/ProcessorFixture.h"
#include "catalogue/BeatportClient.h"
#include "support/FakeCatalogueServer.h"

#include <gtest/gtest.h>

#include <memory>

using zuv::test::FakeCatalogueServer;

namespace
{
class PreviewPlaybackTest : public zuv::test::ProcessorFixture
{
};
} // namespace

TEST_F (PreviewPlaybackTest, AFetchedClipPlaysOnTheCueOutputAndLoadsWithoutARecord)
{
    // A WAV clip served by the fake catalogue, fetched into the processor's own previews folder.
    const auto wav = writeWav ("served.wav", 48000, 48000.0,
                               [] (int ch, int i) { return 0.3f * (float) std::sin (0.03 * i + ch); });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (wav.loadFileAsData (bytes));

    FakeCatalogueServer server;
    FakeCatalogueServer::Reply reply;
    reply.body.assign ((const char*) bytes.getData(), bytes.getSize());
    reply.headers = { { "Content-Type", "audio/wav" } };
    server.reply ("/clips/77.wav", reply);

    zuv::beatport::Client::Options options;
    options.previewsDir = processor->catalogue.getPreviewsFolder();
    options.allowPlainHttpToLoopbackForTests = true;
    zuv::beatport::Client client (options);

    zuv::beatport::Track track;
    track.id = 77;
    track.artists = "Artist";
    track.name = "Preview";
    track.sampleUrl = server.url ("/clips/77.wav");

    juce::File clip;
    juce::String error = "no answer";
    client.fetchPreview (track,
                         [&] (juce::File f, juce::String e)
                         {
                             clip = f;
                             error = e;
                         });
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return error != "no answer"; }, 20000));
    ASSERT_EQ (error, "");
    ASSERT_TRUE (clip.isAChildOf (processor->catalogue.getPreviewsFolder()));
    EXPECT_EQ (clip.getFileName(), "Artist - Preview.wav");

    // On the headphones: four device channels, the cue pair after the master pair.
    processor->prepareToPlay (48000.0, 512);
    processor->previewFile (clip, "beatport:77");
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return ! processor->previewLoading; }, 60000));
    ASSERT_NE (processor->previewAudio, nullptr);
    EXPECT_EQ (processor->previewName, "beatport:77");

    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;
    float cuePeak = 0.0f, masterPeak = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        processor->processBlock (buffer, midi);
        cuePeak = std::max ({ cuePeak, buffer.getMagnitude (2, 0, 512), buffer.getMagnitude (3, 0, 512) });
        masterPeak = std::max ({ masterPeak, buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512) });
    }
    EXPECT_GT (cuePeak, 0.05f);
    EXPECT_EQ (masterPeak, 0.0f);

    // Onto deck B: loaded like any track, but the collection gains no record.
    processor->loadTrack (1, clip);
    ASSERT_TRUE (waitForDeck (1));
    EXPECT_NE (processor->deckInfo[1].audio, nullptr);
    EXPECT_EQ (processor->deckInfo[1].path, clip.getFullPathName());
    EXPECT_EQ (held (clip), nullptr);
    EXPECT_TRUE (processor->collection.tracks.empty());
}
