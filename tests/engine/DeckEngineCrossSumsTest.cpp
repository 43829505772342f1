// The keylock offset search's cross sums: right values, and the same bits on either code path,
// so a grain lands on the same offset on every machine.
#include "engine/CrossSums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace zuv::test
{
namespace
{
struct SumsCase
{
    int length, first, stride, count;
};

TEST (DeckEngineCrossSums, MatchesDirectSumsAndIsBitIdenticalOnBothPaths)
{
    // The stretcher's shapes at 44.1 and 48 kHz (coarse pass, fine pass) and odd small ones.
    const SumsCase cases[] = { { 441, 0, 4, 221 }, { 480, 0, 4, 241 }, { 480, 477, 1, 7 }, { 441, 0, 1, 3 },
                               { 16, 5, 3, 9 },    { 3, 2, 1, 1 },     { 480, 480, 1, 1 } };

    std::mt19937 random (7);
    std::uniform_real_distribution<float> sample (-2.0f, 2.0f);

    for (const auto& c : cases)
    {
        const int span = c.first + (c.count - 1) * c.stride + c.length;
        std::vector<double> a ((size_t) span), b ((size_t) c.length);
        for (auto& v : a)
            v = (double) sample (random);
        for (auto& v : b)
            v = (double) sample (random);

        std::vector<double> portable ((size_t) c.count), wide ((size_t) c.count);
        crossSums (a.data(), b.data(), c.length, c.first, c.stride, c.count, portable.data(), false);

        SCOPED_TRACE (testing::Message() << "length " << c.length << " first " << c.first << " stride " << c.stride);
        for (int m = 0; m < c.count; ++m)
        {
            long double direct = 0.0L;
            for (int j = 0; j < c.length; ++j)
                direct += (long double) a[(size_t) (c.first + m * c.stride + j)] * (long double) b[(size_t) j];
            ASSERT_NEAR (portable[(size_t) m], (double) direct, 1e-9) << m;
        }

        if (! crossSumsWideAvailable())
            continue;
        crossSums (a.data(), b.data(), c.length, c.first, c.stride, c.count, wide.data(), true);
        EXPECT_EQ (std::memcmp (portable.data(), wide.data(), sizeof (double) * (size_t) c.count), 0);
    }
}
} // namespace
} // namespace zuv::test
