#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace zuv
{
/** The waveform overview of a track: four byte bands at 150 points per second. A byte b stands
    for a peak of (b / 255)^2. */
struct WaveSummary
{
    int hop = 1;                  ///< track frames per point, at least 1
    std::vector<uint8_t> overall; ///< peak of either channel, full band
    std::vector<uint8_t> low;     ///< peak of the low band of the mono mix
    std::vector<uint8_t> mid;     ///< peak of the middle band of the mono mix
    std::vector<uint8_t> high;    ///< peak of the high band of the mono mix, weighted 1.6
};

/** A decoded track: created once by the decoder, never changed afterwards, always held through
    a shared pointer to const and released on the message thread only. */
struct TrackAudio
{
    juce::String path;
    juce::AudioBuffer<float> buffer; ///< two channels, 0 left and 1 right
    double sampleRate = 44100.0;
    WaveSummary summary;

    int numFrames() const noexcept { return buffer.getNumSamples(); }
    double lengthSec() const noexcept { return sampleRate > 0.0 ? numFrames() / sampleRate : 0.0; }
};

using TrackAudioPtr = std::shared_ptr<const TrackAudio>;
} // namespace zuv
