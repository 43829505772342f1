#pragma once

#include "app/Parameters.h"
#include "autodj/MixPlan.h"

#include <array>

// The fader, EQ and filter values of a blended mix (BASS SWAP or FILTER) at beat t of a mix of L
// beats, as pure functions: the Auto DJ's step writes them through its parameter rule on every
// tick of a mix. The incoming track comes up over the first quarter; the bass changes hands in one
// beat at the middle; the outgoing track is thinned over the second half and faded out over the
// last quarter.
namespace zuv::mixcurves
{
/** An EQ band's setting in dB that switches it off: where the incoming deck's bass waits before
    a blend, and where the curves put a band they take out. */
inline constexpr double kBandOffDb = -40.0;

/** s(x): the smoothstep (3 - 2x) x^2 of x clamped to 0..1; flat at both ends. Not a number reads
    as 0. */
[[nodiscard]] double smoothStep (double x) noexcept;

/** g(a): a gain factor 0..1 as an EQ band setting in dB: -40 (the band off) at or below 0.0101,
    else max (20 log10 a, -40). */
[[nodiscard]] double eqDbForGain (double a) noexcept;

/** Which deck of the mix a value is for. */
enum class Side
{
    incoming,
    outgoing
};

/** One parameter value of the mix curve, in the parameter's own units. */
struct Write
{
    Side side;
    DeckParam param;
    float value;
};

inline constexpr size_t kCurveWrites = 6;

/** The six values at beat t of a mix of lengthBeats, in the order they are written. Filter gets
    the FILTER curve, any other style the BASS SWAP curve. t below 0 reads as the mix's start and
    above lengthBeats as its end; a length of 0 or less is a mix already over. */
[[nodiscard]] std::array<Write, kCurveWrites> mixCurve (mixplan::Style style, double t, double lengthBeats) noexcept;
} // namespace zuv::mixcurves
