#pragma once

#include "analysis/KeyNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace zuv::analysis
{
/** The current analysis version; a stored analysis of a lower version counts as absent. */
inline constexpr int kVersion = 8;

/** One section of a track: start in seconds and label 0..5 (INTRO, MAIN, BREAK, BUILD, DROP, OUTRO). */
struct Section
{
    double start = 0.0;
    int32_t label = 0;
};

/** What the analysis found. A result counts only when finished is true. */
struct Result
{
    bool finished = false;
    double bpm = 0.0;          ///< 0: no tempo found
    double firstBeat = 0.0;    ///< seconds
    double phraseStart = -1.0; ///< seconds, -1 none
    double kickStart = -1.0;   ///< seconds, -1 none
    double kickEnd = -1.0;     ///< seconds, -1 none
    std::vector<Section> sections;
    int32_t key = -1;   ///< 0..11 major C..B, 12..23 minor C..B, -1 none
    int32_t energy = 0; ///< 1..10, 0 when not rated
    float gain = 0.0f;  ///< dB, -12..+12
};

/** Analyses one decoded track. Re-entrant; polls cancel (may be null) at fixed points and returns
    an unfinished result when it is set. [background threads] */
Result analyse (const juce::AudioBuffer<float>& buffer, double sampleRate, const std::atomic<bool>* cancel);
} // namespace zuv::analysis
