/*
 * Checks boundedSections with a table of small lists, each paired with the exact list expected
 * back, and then with one list longer than kMaxSections. Results are compared by position, so
 * order matters as much as content.
 */
#include "analysis/SectionList.h"

#include <gtest/gtest.h>

#include <limits>

using zuv::analysis::Section;

TEST (SectionList, KeepsFiniteStartsFromZeroInOrderAndAtMostTheBound)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        std::vector<Section> in, out;
    };
    const Case cases[] = {
        { "empty", {}, {} },
        { "an analysis as it comes", { { 0.0, 0 }, { 30.0, 1 }, { 60.0, 4 } }, { { 0.0, 0 }, { 30.0, 1 }, { 60.0, 4 } } },
        { "no time", { { nan, 1 }, { inf, 2 }, { -inf, 3 }, { -0.001, 4 }, { 5.0, 5 } }, { { 5.0, 5 } } },
        { "out of order, equal starts keep theirs",
          { { 9.0, 1 }, { 0.0, 2 }, { 3.0, 3 }, { 0.0, 4 } },
          { { 0.0, 2 }, { 0.0, 4 }, { 3.0, 3 }, { 9.0, 1 } } },
        { "labels are not judged here", { { 1.0, 17 } }, { { 1.0, 17 } } },
    };
    for (const auto& c : cases)
    {
        const auto out = zuv::analysis::boundedSections (c.in);
        // Stops the test on a size mismatch, since the loop below indexes both lists by
        // out.size().
        ASSERT_EQ (out.size(), c.out.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ (out[i].start, c.out[i].start) << c.name << " " << i;
            EXPECT_EQ (out[i].label, c.out[i].label) << c.name << " " << i;
        }
    }

    std::vector<Section> many;
    // Starts run down from 2000 to 1, so cutting before sorting would keep 2000 to 1489 and the
    // front would be 1489, not 1.
    for (int i = 0; i < 2000; ++i)
        many.push_back ({ 2000.0 - i, 1 });
    const auto bounded = zuv::analysis::boundedSections (many);
    ASSERT_EQ (bounded.size(), zuv::analysis::kMaxSections);
    EXPECT_EQ (bounded.front().start, 1.0);
    EXPECT_EQ (bounded.back().start, 512.0) << "the earliest 512";
}
