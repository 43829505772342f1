#include "autodj/Match.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zuv::match
{
namespace
{
/** x mod m in 0..m - 1 for a negative x too (C++'s % keeps the sign of x). */
constexpr int64_t wrap (int64_t x, int64_t m) noexcept
{
    return ((x % m) + m) % m;
}

constexpr bool isKey (int key) noexcept
{
    return key >= 0 && key < 24;
}
} // namespace

int wheelPosition (int key) noexcept
{
    if (! isKey (key))
        return -1;

    const int major = key < 12 ? key : (key - 12 + 3) % 12;
    return (7 * major) % 12;
}

int wheelStep (int a, int b) noexcept
{
    if (! isKey (a) || ! isKey (b))
        return -1;

    return (int) wrap (wheelPosition (b) - wheelPosition (a), 12);
}

double keyScore (int a, int b) noexcept
{
    if (! isKey (a) || ! isKey (b))
        return 0.5;

    const int v = wheelStep (a, b);
    const int d = std::min (v, 12 - v);
    const bool sameMode = (a < 12) == (b < 12);

    switch (d)
    {
        case 0:
            return sameMode ? 1.0 : 0.9;
        case 1:
            return sameMode ? 0.9 : 0.6;
        case 2:
            return sameMode && v == 2 ? 0.5 : 0.15;
        default:
            return 0.0;
    }
}

double foldedTempo (double a, double b) noexcept
{
    const auto gap = [a] (double x) { return std::abs (std::log (x / a)); };

    // Ties keep the earlier choice: b beats b / 2, the kept value beats 2b.
    double x = gap (b / 2.0) < gap (b) ? b / 2.0 : b;
    if (gap (2.0 * b) < gap (x))
        x = 2.0 * b;
    return x;
}

double tempoScore (double a, double b) noexcept
{
    // Written as "not above 0" so that a NaN tempo counts as unknown too.
    if (! (a > 0.0) || ! (b > 0.0))
        return 0.5;

    const double x = foldedTempo (a, b);
    const double percent = std::abs (x / a - 1.0) * 100.0;
    return std::clamp (1.0 - (percent - 1.0) / 7.0, 0.0, 1.0);
}

double score (int keyA, double bpmA, int keyB, double bpmB) noexcept
{
    return 0.55 * keyScore (keyA, keyB) + 0.45 * tempoScore (bpmA, bpmB);
}

int bestNext (int refKey, double refBpm, const std::vector<Candidate>& candidates, int current, double targetEnergy) noexcept
{
    const auto n = (int64_t) candidates.size();
    if (n <= 0)
        return -1;

    double best = -1.0;
    int bestIndex = -1;

    for (int64_t step = 1; step <= n; ++step)
    {
        // 64-bit so that a current index near the int limit cannot overflow.
        const auto index = (size_t) wrap ((int64_t) current + step, n);
        const auto& c = candidates[index];
        if (! c.usable)
            continue;

        double s = score (refKey, refBpm, c.key, c.bpm);
        if (targetEnergy > 0.0)
        {
            const double closeness = c.energy <= 0 ? 0.2
                                                   : 0.4 * std::clamp (1.0 - std::abs (c.energy - targetEnergy) / 6.0, 0.0, 1.0);
            s = 0.6 * s + closeness;
        }

        if (s > best + 1.0e-6)
        {
            best = s;
            bestIndex = (int) index;
        }
    }

    return bestIndex;
}
} // namespace zuv::match
