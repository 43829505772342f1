#include "autodj/MixCurves.h"

#include <cmath>

namespace zuv::mixcurves
{
namespace
{
constexpr double kBandOffGain = 0.0101; ///< about -39.9 dB: written as the band switched off

/** x over length as a share of a stretch of the mix; a stretch of no length is already over. */
double share (double x, double length) noexcept
{
    return length > 0.0 ? x / length : (x >= 0.0 ? 1.0 : 0.0);
}

double clamp01 (double x) noexcept
{
    return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; // not a number gives 0
}
} // namespace

double smoothStep (double x) noexcept
{
    x = clamp01 (x);
    return (3.0 - 2.0 * x) * x * x;
}

double eqDbForGain (double a) noexcept
{
    if (! (a > kBandOffGain))
        return kBandOffDb;
    return std::max (20.0 * std::log10 (a), kBandOffDb);
}

std::array<Write, kCurveWrites> mixCurve (mixplan::Style style, double t, double lengthBeats) noexcept
{
    const double l = lengthBeats;
    const double half = 0.5 * l;

    // The bass swap, one beat wide around the middle of the mix.
    const double a = clamp01 (t - (half - 0.5));
    const auto in = Side::incoming, out = Side::outgoing;
    const auto value = [] (double v) { return (float) v; };

    const float inFader = value (smoothStep (share (t, 0.25 * l)));
    const float outFader = value (1.0 - smoothStep (share (t - 0.75 * l, 0.25 * l)));
    const float inLow = value (eqDbForGain (a));
    const float outLow = value (eqDbForGain (1.0 - a));

    if (style == mixplan::Filter)
    {
        return { { { in, pFader, inFader },
                   { in, pFilter, value (-0.55 * (1.0 - smoothStep (share (t, 0.75 * l)))) },
                   { in, pEqLow, inLow },
                   { out, pEqLow, outLow },
                   { out, pFilter, value (0.85 * smoothStep (share (t - half, half))) },
                   { out, pFader, outFader } } };
    }

    const float thinning = value (-18.0 * clamp01 (share (t - half, half)));
    return { { { in, pFader, inFader },
               { in, pEqLow, inLow },
               { out, pEqLow, outLow },
               { out, pEqMid, thinning },
               { out, pEqHigh, thinning },
               { out, pFader, outFader } } };
}
} // namespace zuv::mixcurves
