#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zuv::analysis
{
/** The value at index trunc((n - 1) * q), clamped to the list, of the values in ascending order;
    0 for an empty list. Takes a copy so the caller's order stays. */
template <typename T> T percentile (std::vector<T> values, double q)
{
    if (values.empty())
        return T {};

    const auto last = (int64_t) values.size() - 1;
    auto index = (int64_t) ((double) last * q);
    index = std::clamp<int64_t> (index, 0, last);
    std::nth_element (values.begin(), values.begin() + index, values.end());
    return values[(size_t) index];
}

/** Truncates a computed double to an integer, or gives fallback when the value is NaN, infinite
    or outside the range, so no bad intermediate ever reaches an integer conversion. */
inline int64_t truncOr (double v, int64_t fallback) noexcept
{
    if (! std::isfinite (v) || v >= 9.0e18 || v <= -9.0e18)
        return fallback;
    return (int64_t) v;
}

/** Same, clamped into int32. */
inline int32_t truncToInt (double v, int32_t fallback) noexcept
{
    if (! std::isfinite (v))
        return fallback;
    if (v >= (double) std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v <= (double) std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return (int32_t) v;
}
} // namespace zuv::analysis
