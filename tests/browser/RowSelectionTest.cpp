/*
 * Checks that sorted rows are packed into half-open ranges, read back up to a limit, and handled
 * in bulk.
 */
#include "browser/RowSelection.h"

#include <gtest/gtest.h>

TEST (BrowserRowSelection, BuildAndReadByRanges)
{
    // The repeated 3 is absorbed, so 1, 2, 3, 3 becomes [1, 4): the end is one past the last row.
    const auto set = zuv::selection::fromSortedRows ({ 1, 2, 3, 3, 7, 9, 10 });
    ASSERT_EQ (set.getNumRanges(), 3);
    EXPECT_EQ (set.getRange (0), juce::Range<int> (1, 4));
    EXPECT_EQ (set.getRange (1), juce::Range<int> (7, 8));
    EXPECT_EQ (set.getRange (2), juce::Range<int> (9, 11));
    EXPECT_TRUE (zuv::selection::fromSortedRows ({}).isEmpty());

    std::vector<int> seen;
    zuv::selection::forEachRow (set, 10, [&] (int r) { seen.push_back (r); });
    EXPECT_EQ (seen, (std::vector<int> { 1, 2, 3, 7, 9 })) << "rows from the limit on are skipped";

    // Fifty thousand scattered rows.
    std::vector<int> rows;
    // Even rows never touch, so none merge and each makes a range.
    for (int i = 0; i < 100000; i += 2)
        rows.push_back (i);
    const auto big = zuv::selection::fromSortedRows (rows);
    EXPECT_EQ (big.getNumRanges(), 50000);
    EXPECT_EQ (big.size(), 50000);
    EXPECT_TRUE (big.contains (99998));
    EXPECT_FALSE (big.contains (99999));
}
