#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Table selections as sparse sets, built and read a range at a time. The framework's addRange
// sorts all ranges on every call and reading the n-th selected row walks the ranges from the
// start, so row-by-row use costs quadratic time on large selections.
namespace zuv::selection
{
/** The set of the given rows (ascending; repeats allowed): one range from the first to the last,
    then each gap removed in ascending order, which only ever splits the last range. */
[[nodiscard]] juce::SparseSet<int> fromSortedRows (const std::vector<int>& ascendingRows);

/** Calls f (row) for every row of the set below limit, in ascending order. */
template <typename F> void forEachRow (const juce::SparseSet<int>& rows, int limit, F&& f)
{
    for (const auto& range : rows.getRanges())
    {
        const int end = juce::jmin (range.getEnd(), limit);
        for (int r = juce::jmax (range.getStart(), 0); r < end; ++r)
            f (r);
        if (range.getEnd() >= limit)
            break;
    }
}
} // namespace zuv::selection
