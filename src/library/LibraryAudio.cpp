#include "library/LibraryAudio.h"

#include <sys/stat.h>

#include <cmath>

namespace zuv::library
{
const juce::StringArray& audioExtensionList()
{
    static const juce::StringArray list { ".wav", ".wave", ".aif", ".aiff", ".flac", ".ogg",
                                          ".mp3", ".m4a", ".aac", ".mp4", ".caf" };
    return list;
}

bool hasAudioExtension (const juce::String& path)
{
    const auto slash = path.lastIndexOfChar ('/');
    const auto dot = path.lastIndexOfChar ('.');
    if (dot <= slash)
        return false;

    return audioExtensionList().contains (path.substring (dot).toLowerCase());
}

bool isRegularFile (const juce::String& path)
{
    struct stat info {};
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool isLibraryAudioFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return hasAudioExtension (path) && isRegularFile (path);
}

juce::AudioFormatManager& libraryFormats()
{
    static juce::AudioFormatManager* manager = []
    {
        auto* m = new juce::AudioFormatManager();
        m->registerBasicFormats();
        return m;
    }();
    return *manager;
}

std::unique_ptr<DecodedAudio> decodeForAnalysis (const juce::File& file, const std::atomic<bool>* cancel)
{
    if (! isRegularFile (file.getFullPathName()))
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (libraryFormats().createReaderFor (file));
    if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->lengthInSamples < 1)
        return nullptr;

    const auto maxFrames = (juce::int64) (reader->sampleRate * 60.0 * 30.0);
    const auto frames = std::min (reader->lengthInSamples, maxFrames);
    if (frames > std::numeric_limits<int>::max())
        return nullptr;

    auto decoded = std::make_unique<DecodedAudio>();
    decoded->sampleRate = reader->sampleRate;
    decoded->buffer.setSize (2, (int) frames);
    decoded->buffer.clear();

    constexpr juce::int64 chunk = 65536;
    for (juce::int64 offset = 0; offset < frames; offset += chunk)
    {
        if (cancel != nullptr && cancel->load())
            return nullptr;

        const auto count = (int) std::min (chunk, frames - offset);
        reader->read (&decoded->buffer, (int) offset, count, offset, true, true);
    }

    if (reader->numChannels == 1)
        decoded->buffer.copyFrom (1, 0, decoded->buffer, 0, 0, (int) frames);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* samples = decoded->buffer.getWritePointer (ch);
        for (int i = 0; i < (int) frames; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    return decoded;
}
} // namespace zuv::library
