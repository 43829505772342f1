/*
 * Cleans a list of sections by dropping unusable starts, sorting the rest by time and cutting the
 * list to its limit.
 */
#include "analysis/SectionList.h"

#include <algorithm>
#include <cmath>

namespace zuv::analysis
{
std::vector<Section> boundedSections (std::vector<Section> sections)
{
    // Runs before the sort, because a NaN start would break the ordering std::stable_sort relies
    // on.
    std::erase_if (sections, [] (const Section& s) { return ! std::isfinite (s.start) || s.start < 0.0; });

    const auto earlier = [] (const Section& a, const Section& b) { return a.start < b.start; };
    if (! std::is_sorted (sections.begin(), sections.end(), earlier))
        std::stable_sort (sections.begin(), sections.end(), earlier);

    if (sections.size() > kMaxSections)
        sections.resize (kMaxSections);
    return sections;
}
} // namespace zuv::analysis
