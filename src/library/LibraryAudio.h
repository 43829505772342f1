#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

// The collection's own view of audio files, used until the engine's decoding helpers are shared
// with it: the accepted extensions, a format manager for tag reading and a decoder for the
// background analysis.
namespace zuv::library
{
/** The accepted audio extensions, lower case with the dot. */
const juce::StringArray& audioExtensionList();

/** True for an accepted extension, compared ignoring case (Song.MP3 counts). */
bool hasAudioExtension (const juce::String& path);

/** True when file is a regular file (not a folder, FIFO or device) with an accepted extension. */
bool isLibraryAudioFile (const juce::File& file);

/** True when path names a regular file (symbolic links followed). */
bool isRegularFile (const juce::String& path);

/** A process-wide format manager with the framework's basic formats. Thread-safe once built. */
juce::AudioFormatManager& libraryFormats();

/** A decoded stereo buffer for analysis. */
struct DecodedAudio
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

/** Decodes at most 30 minutes of file into two channels; null when the file cannot be read or
    cancel was seen set. [background threads] */
std::unique_ptr<DecodedAudio> decodeForAnalysis (const juce::File& file, const std::atomic<bool>* cancel);
} // namespace zuv::library
