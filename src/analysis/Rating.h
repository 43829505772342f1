#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zuv::analysis
{
/** Energy rating 1..10 of the kick stretch (the whole track when kickEnd <= kickStart) from tempo,
    loudness, brightness above 3000 Hz and attack density; 0 when there is no tempo, the region is
    shorter than 4 seconds or near silent. */
int32_t rateEnergy (const std::vector<float>& mono, double rateHz, double bpm, double kickStart, double kickEnd);

/** Chroma of the track: per pitch class C..B, the sum over 8192-sample frames of each frame's
    weighted spectrum between 100 and 2000 Hz, normalised to its strongest class. All zeros for a
    signal shorter than one frame. */
std::array<double, 12> chroma (const std::vector<float>& mono, double rateHz);

/** The key whose Krumhansl-Kessler profile correlates best with the chroma, compared in the order
    C, Cm, C#, C#m, ... so the first of equal correlations wins; -1 unless some correlation is above 0. */
int32_t keyFromChroma (const std::array<double, 12>& chroma);

/** Key of the mono signal: -1..23; -1 for fewer than 8192 samples or no pitched content. */
int32_t detectKey (const std::vector<float>& mono, double rateHz);

/** Gain in dB, -12..+12, that brings the mean power above 80 Hz of the 400 ms blocks louder than
    -50 dB to -11 dB; 0 when no block counts. Reads channels 0 and 1 (0 twice for one channel). */
float autoGain (const juce::AudioBuffer<float>& buffer, double sampleRateHz);
} // namespace zuv::analysis
