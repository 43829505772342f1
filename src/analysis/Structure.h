#pragma once

#include "analysis/Analysis.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace zuv::analysis
{
/** Bar grid of a track with a known tempo: first downbeat, first phrase, kick stretch, sections. */
struct Structure
{
    double firstBeat = 0.0;     ///< seconds of the first downbeat
    double phraseStart = -1.0;  ///< seconds, -1 none
    double kickStart = -1.0;    ///< seconds, -1 none
    double kickEnd = -1.0;      ///< seconds, -1 none
    std::vector<bool> kickBars; ///< per whole bar after the downbeat: a kick on three of its four beats
    std::vector<Section> sections;
};

using FeatureRow = std::array<double, 3>;

/** How far each row stands out from the usual change between neighbouring rows, in robust units
    above 2 median deviations; the first skip rows and the last two never score. */
std::vector<double> changeOutliers (const std::vector<FeatureRow>& features, size_t skip);

/** Downbeat, phrase start, kick stretch and sections of the mono signal at rateHz, given the tempo
    and the first beat of the tempo stage. Fewer than 16 whole beats leave everything as it was. */
Structure detectStructure (const std::vector<float>& mono, double rateHz, double bpm, double firstBeat);

/** Cuts the bars into eight-bar phrases starting at bar phraseOffset, labels them and merges equal
    neighbours into sections. presence gives the energy above 200 Hz of a bar. */
std::vector<Section> labelSections (const Structure& structure, int phraseOffset, double barSec,
                                    const std::function<double (int)>& presence);

/** The kick stretch of a list of kick-bar flags as [start, end) in bars: runs of at least four bars
    that bridge single bars without kick; start -1 when no run counts. */
std::pair<int, int> kickRun (const std::vector<bool>& kickBars);
} // namespace zuv::analysis
