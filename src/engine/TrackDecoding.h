#pragma once

#include "engine/TrackAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace zuv
{
/** The process-wide format manager: WAV, AIFF, FLAC, Ogg Vorbis, the system decoder (FFmpeg on
    Linux), then JUCE's MP3 reader as the fallback. Built on first use, safe to call from any thread. */
juce::AudioFormatManager& audioFormats();

/** The longest stretch of a track that is decoded; the rest of a longer file is ignored. */
inline constexpr double kMaxTrackSec = 30.0 * 60.0;

/** Decodes a file into two channels at its own rate with its waveform summary. Null when the file
    is not a regular file, cannot be decoded, would not fit in memory, or cancel (may be null) was
    seen set before a chunk. [background threads] */
TrackAudioPtr loadTrack (const juce::File& file, const std::atomic<bool>* cancel);

/** The waveform summary of a two-channel buffer at sampleRate: 150 points per second. [any thread] */
WaveSummary computeWaveSummary (const juce::AudioBuffer<float>& buffer, double sampleRate);
} // namespace zuv
