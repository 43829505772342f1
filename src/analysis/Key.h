#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zuv::analysis
{
/** Chroma of the track: per pitch class C..B, the sum over 8192-sample frames of each frame's
    weighted spectrum between 100 and 2000 Hz, normalised to its strongest class. All zeros for a
    signal shorter than one frame. */
std::array<double, 12> chroma (const std::vector<float>& mono, double rateHz);

/** The key whose Krumhansl-Kessler profile correlates best with the chroma, compared in the order
    C, Cm, C#, C#m, ... so the first of equal correlations wins; -1 unless some correlation is above 0. */
int32_t keyFromChroma (const std::array<double, 12>& chroma);

/** Key of the mono signal: -1..23; -1 for fewer than 8192 samples or no pitched content. */
int32_t detectKey (const std::vector<float>& mono, double rateHz);
} // namespace zuv::analysis
