#pragma once

#include "app/QuibeProcessor.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace zuv::test
{
/** A processor with its real collection, loader pool and timer in a fresh home folder, and a
    folder for generated audio files. The test thread is the message thread and, where a test
    renders an engine, also stands in for the audio thread. */
class ProcessorFixture : public TempHomeTest
{
protected:
    void SetUp() override
    {
        folder = juce::File (juce::String (tempHome.home().string())).getChildFile ("audio");
        folder.createDirectory();
        processor = std::make_unique<QuibeProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        pumpFor (20); // completions posted late meet a processor that is gone
    }

    /** A generated stereo WAV: sample (channel, frame) for every frame. */
    juce::File writeWav (const juce::String& name, int frames, double rate, const std::function<float (int, int)>& sample) const
    {
        juce::AudioBuffer<float> buffer (2, frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (ch, i, sample (ch, i));

        const auto file = folder.getChildFile (name);
        file.deleteFile();
        auto stream = file.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        EXPECT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    /** Half a second of a quiet tone. */
    juce::File shortWav (const juce::String& name) const
    {
        return writeWav (name, 22050, 44100.0, [] (int ch, int i) { return 0.1f * (float) std::sin (0.05 * i + ch); });
    }

    juce::File bytesFile (const juce::String& name, const void* data, size_t size) const
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        EXPECT_TRUE (file.create());
        if (size > 0)
            file.appendData (data, size);
        return file;
    }

    /** Waits until the deck's load has come back and no job is left on the pool. */
    bool waitForDeck (int deck)
    {
        return pumpUntil ([&] { return ! processor->deckInfo[(size_t) deck].loading && processor->loaderPool.getNumJobs() == 0; },
                          60000);
    }

    /** Waits until the pool is idle and everything it posted has been delivered. */
    void settle()
    {
        pumpUntil ([&] { return processor->loaderPool.getNumJobs() == 0; }, 60000);
        pumpFor (30);
    }

    /** Renders blocks of the deck's engine as the block callback would; returns the output. */
    juce::AudioBuffer<float> render (int engineIndex, int frames, const DeckEngine::Control& control = {})
    {
        juce::AudioBuffer<float> out (2, frames);
        out.clear();
        constexpr int kBlock = 512;
        for (int start = 0; start < frames; start += kBlock)
        {
            const int n = std::min (kBlock, frames - start);
            processor->engines[(size_t) engineIndex].process (out.getWritePointer (0, start), out.getWritePointer (1, start), n,
                                                              control, nullptr);
        }
        return out;
    }

    const TrackEntry* held (const juce::File& file) const { return processor->collection.find (file.getFullPathName()); }

    juce::File folder;
    std::unique_ptr<QuibeProcessor> processor;
};
} // namespace zuv::test
