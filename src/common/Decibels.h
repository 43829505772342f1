#pragma once

#include <cmath>

namespace zuv
{
/** The level at and below which a gain in decibels is silence. */
inline constexpr float kSilenceDb = -96.0f;

/** The linear gain of a level in decibels: 10^(dB / 20), exactly 0 at or below kSilenceDb.
    (juce::Decibels multiplies by 0.05 instead of dividing by 20, which rounds differently in
    single precision; the mixer's output is kept bit for bit.) */
inline float gainFromDecibels (float decibels) noexcept
{
    return decibels <= kSilenceDb ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}
} // namespace zuv
