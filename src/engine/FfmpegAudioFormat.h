#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace zuv
{
/** The system decoder on Linux: a read-only audio format over FFmpeg's libraries.

    It claims the compressed containers the other formats do not read (.mp3, .m4a, .aac, .mp4,
    .caf), .wave, and .opus in place of a framework Opus reader. Its readers report the exact decoded length (counted from the
   demuxed packets, so a VBR MP3 without a seek header is not cut short), drop the encoder delay and end padding, carry "title",
   "artist", "album" and "genre" metadata and zero their output on any decoding error.

    Threads: the format itself is stateless; each reader belongs to the thread that uses it. */
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    FfmpegAudioFormat();
    ~FfmpegAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    /** Opens a reader over the stream; null when FFmpeg finds no decodable audio in it. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** Writing is not supported. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&,
                                              int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};
} // namespace zuv
