#pragma once

#include "analysis/Analysis.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zuv
{
/** The collection's record of one audio file. Times are seconds; -1 marks an empty point. */
struct TrackEntry
{
    juce::String path; ///< full path; the record's key (exact, case-sensitive)
    juce::String title;
    juce::String artist;
    juce::String album;
    juce::String genre;
    double duration = 0.0; ///< seconds, 0 until read
    bool analyzed = false; ///< the analysis fields hold an analysis of the current version
    double bpm = 0.0;      ///< 0: no grid
    double firstBeat = 0.0;
    double phraseStart = -1.0;
    double kickStart = -1.0;
    double kickEnd = -1.0;
    std::vector<analysis::Section> sections;
    int key = -1;      ///< 0..23, -1 none
    int energy = 0;    ///< 1..10, 0 while not rated
    float gain = 0.0f; ///< dB
    double cue = 0.0;
    std::array<double, 8> hotcues { -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0 };
    int playCount = 0;
    int64_t added = 0; ///< milliseconds since 1970, 0 none

    /** Takes a finished analysis: every analysis field, and marks the record analysed. */
    void takeAnalysis (const analysis::Result& result)
    {
        analyzed = true;
        bpm = result.bpm;
        firstBeat = result.firstBeat;
        phraseStart = result.phraseStart;
        kickStart = result.kickStart;
        kickEnd = result.kickEnd;
        sections = result.sections;
        key = result.key;
        energy = result.energy;
        gain = result.gain;
    }

    /** The record's analysis fields as a finished analysis result. */
    analysis::Result analysisResult() const
    {
        analysis::Result r;
        r.finished = true;
        r.bpm = bpm;
        r.firstBeat = firstBeat;
        r.phraseStart = phraseStart;
        r.kickStart = kickStart;
        r.kickEnd = kickEnd;
        r.sections = sections;
        r.key = key;
        r.energy = energy;
        r.gain = gain;
        return r;
    }
};

/** A named list of track paths in play order; the same path may occur several times. */
struct Playlist
{
    juce::String name;
    juce::StringArray paths;
};

/** Hashes a path's UTF-8 bytes. Deliberately not noexcept: that makes the standard hash
    tables keep each entry's hash, so a lookup does not rehash long paths on every probe. */
struct PathHash
{
    size_t operator() (const juce::String& path) const;
};

using PathSet = std::unordered_set<juce::String, PathHash>;
using PathIndex = std::unordered_map<juce::String, int, PathHash>;

/** True when path is folder itself or lies inside it; "/Music/Tech" does not contain
    "/Music/Techno/a.mp3". Case-sensitive. */
bool isUnder (const juce::String& path, const juce::String& folder);
} // namespace zuv
