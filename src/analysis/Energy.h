#pragma once

#include <cstdint>
#include <vector>

namespace zuv::analysis
{
/** Energy rating 1..10 of the kick stretch (the whole track when kickEnd <= kickStart) from tempo,
    loudness, brightness above 3000 Hz and attack density; 0 when there is no tempo, the region is
    shorter than 4 seconds or near silent. */
int32_t rateEnergy (const std::vector<float>& mono, double rateHz, double bpm, double kickStart, double kickEnd);
} // namespace zuv::analysis
