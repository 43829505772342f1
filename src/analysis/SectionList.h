#pragma once

#include "analysis/Analysis.h"

#include <cstddef>
#include <vector>

namespace zuv::analysis
{
/** The most sections a track record holds. An analysis finds fewer than 200 in half an hour; the
    bound keeps a damaged collection file from handing the views, which draw every section on
    every frame, a list that stalls the interface. */
inline constexpr size_t kMaxSections = 512;

/** A list of sections as a record may hold it: starts finite and at or after 0, in ascending
    order (equal starts keep their order), at most kMaxSections (the earliest). */
[[nodiscard]] std::vector<Section> boundedSections (std::vector<Section> sections);
} // namespace zuv::analysis
