/*
 * Checks the automation of a mix: the two shaping functions at and beyond their limits, then the
 * six parameter writes that mixCurve returns for a beat t within a mix of a given length. Expected
 * values are sampled at the beats where a ramp starts, is halfway or ends. Both the order of the
 * writes and their values are fixed here, since each value is looked up by its index.
 */
#include "autodj/MixCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mixcurves = zuv::mixcurves;
using mixcurves::Side;

TEST (MixCurves, SmoothStepAndBandGain)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double x, s;
    };
    // The curve is 3x² - 2x³, held at 0 and 1 outside the range: 0.25 gives 0.1875 - 0.03125 =
    // 0.15625. Not a number must come out as 0, so that it cannot reach a control.
    for (const auto& c : { Case { -1.0, 0.0 }, Case { 0.0, 0.0 }, Case { 0.25, 0.15625 }, Case { 0.5, 0.5 },
                           Case { 0.75, 0.84375 }, Case { 1.0, 1.0 }, Case { 3.0, 1.0 }, Case { nan, 0.0 } })
        EXPECT_DOUBLE_EQ (mixcurves::smoothStep (c.x), c.s) << c.x;

    // Here s is in decibels, 20 log10 of the gain with a floor of -40. A gain of 0.0101 would be
    // -39.91 dB but already counts as the floor, while 0.0102 is converted normally.
    for (const auto& c : { Case { -0.5, -40.0 }, Case { 0.0, -40.0 }, Case { 0.0101, -40.0 }, Case { 0.0102, -39.8280 },
                           Case { 0.5, -6.0206 }, Case { 1.0, 0.0 }, Case { nan, -40.0 } })
        EXPECT_NEAR (mixcurves::eqDbForGain (c.x), c.s, 1e-4) << c.x;
}

TEST (MixCurves, SixteenBarMixes)
{
    // Incoming fader, incoming low, outgoing low, outgoing mid, outgoing high, outgoing fader.
    const mixcurves::Write bassSwapOrder[] = { { Side::incoming, zuv::pFader, 0 },  { Side::incoming, zuv::pEqLow, 0 },
                                               { Side::outgoing, zuv::pEqLow, 0 },  { Side::outgoing, zuv::pEqMid, 0 },
                                               { Side::outgoing, zuv::pEqHigh, 0 }, { Side::outgoing, zuv::pFader, 0 } };
    // Incoming fader, incoming filter, incoming low, outgoing low, outgoing filter, outgoing fader.
    const mixcurves::Write filterOrder[] = { { Side::incoming, zuv::pFader, 0 },  { Side::incoming, zuv::pFilter, 0 },
                                             { Side::incoming, zuv::pEqLow, 0 },  { Side::outgoing, zuv::pEqLow, 0 },
                                             { Side::outgoing, zuv::pFilter, 0 }, { Side::outgoing, zuv::pFader, 0 } };
    struct Case
    {
        double t;
        float bassSwap[6];
        float filter[6];
    };
    // The basses swap within one beat around the middle, 31.5 to 32.5; at 32 both have gain 0.5,
    // which is -6.0206 dB. The outgoing mid and high fall in a straight line from there, -18 x 16
    // / 32 = -9 at beat 48. The incoming filter opens over the first 48 beats along smoothStep: at
    // 16, x = 1/3 gives 0.259, and -0.55 x (1 - 0.259) = -0.4074.
    const Case cases[] = {
        { 0, { 0, -40, 0, 0, 0, 1 }, { 0, -0.55f, -40, 0, 0, 1 } },
        { 16, { 1, -40, 0, 0, 0, 1 }, { 1, -0.407407f, -40, 0, 0, 1 } },
        { 24, { 1, -40, 0, 0, 0, 1 }, { 1, -0.275f, -40, 0, 0, 1 } },
        { 31.5, { 1, -40, 0, 0, 0, 1 }, { 1, -0.150290f, -40, 0, 0, 1 } },
        { 32, { 1, -6.0206f, -6.0206f, 0, 0, 1 }, { 1, -0.142593f, -6.0206f, -6.0206f, 0, 1 } },
        { 32.5, { 1, 0, -40, -0.28125f, -0.28125f, 1 }, { 1, -0.135015f, 0, -40, 0.000616f, 1 } },
        { 48, { 1, 0, -40, -9, -9, 1 }, { 1, 0, 0, -40, 0.425f, 1 } },
        { 56, { 1, 0, -40, -13.5f, -13.5f, 0.5f }, { 1, 0, 0, -40, 0.717188f, 0.5f } },
        { 64, { 1, 0, -40, -18, -18, 0 }, { 1, 0, 0, -40, 0.85f, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto bassSwap = mixcurves::mixCurve (zuv::mixplan::BassSwap, c.t, 64.0);
        const auto filter = mixcurves::mixCurve (zuv::mixplan::Filter, c.t, 64.0);
        // Index i picks the same write in the order tables and in the value columns, so
        // kCurveWrites must match their length of 6.
        for (size_t i = 0; i < mixcurves::kCurveWrites; ++i)
        {
            EXPECT_EQ (bassSwap[i].side, bassSwapOrder[i].side);
            EXPECT_EQ (bassSwap[i].param, bassSwapOrder[i].param);
            EXPECT_NEAR (bassSwap[i].value, c.bassSwap[i], 1e-5) << "BASS SWAP at " << c.t << ", write " << i;
            EXPECT_EQ (filter[i].side, filterOrder[i].side);
            EXPECT_EQ (filter[i].param, filterOrder[i].param);
            EXPECT_NEAR (filter[i].value, c.filter[i], 1e-5) << "FILTER at " << c.t << ", write " << i;
        }
    }

    // The styles without a blend get the bass swap's curve; so does a mix of no length, at its end.
    const auto cut = mixcurves::mixCurve (zuv::mixplan::Cut, 56.0, 64.0);
    // The fourth write tells the curves apart: the bass swap sets the outgoing mid there, the
    // filter mix the outgoing low.
    EXPECT_EQ (cut[3].param, zuv::pEqMid);
    EXPECT_FLOAT_EQ (cut[5].value, 0.5f);
    // Position over length would be 0 / 0 here. The mix has to count as finished, with the
    // incoming fader up and the outgoing one down.
    const auto empty = mixcurves::mixCurve (zuv::mixplan::Filter, 0.0, 0.0);
    for (const auto& w : empty)
        EXPECT_TRUE (std::isfinite (w.value));
    EXPECT_EQ (empty[0].value, 1.0f);
    EXPECT_EQ (empty[5].value, 0.0f);
}
