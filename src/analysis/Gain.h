#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zuv::analysis
{
/** Gain in dB, -12..+12, that brings the mean power above 80 Hz of the 400 ms blocks louder than
    -50 dB to -11 dB; 0 when no block counts. Reads channels 0 and 1 (0 twice for one channel). */
float autoGain (const juce::AudioBuffer<float>& buffer, double sampleRateHz);
} // namespace zuv::analysis
