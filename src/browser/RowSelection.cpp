/*
 * Builds a sparse set from ascending rows by cutting the gaps out of one range.
 */
#include "browser/RowSelection.h"

namespace zuv::selection
{
juce::SparseSet<int> fromSortedRows (const std::vector<int>& rows)
{
    juce::SparseSet<int> set;
    if (rows.empty())
        return set;

    jassert (std::is_sorted (rows.begin(), rows.end()));
    set.addRange ({ rows.front(), rows.back() + 1 });
    // Rows 2, 3, 7 start as 2 to 7 and lose 4 to 6.
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i] > rows[i - 1] + 1)
            set.removeRange ({ rows[i - 1] + 1, rows[i] });
    return set;
}
} // namespace zuv::selection
