#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace zuv::analysis
{
/** Second-order trapezoidal state-variable filter in single precision, the one filter shape the
    analysis uses. Low-pass and high-pass come out of the same step. */
struct Svf
{
    static constexpr float kDamping = 1.4142271f; // 1 / 0.7071 in float

    Svf (float sampleRateHz, float cutoffHz) noexcept
    {
        const auto g = std::tan (juce::MathConstants<float>::pi * std::min (0.45f * sampleRateHz, cutoffHz) / sampleRateHz);
        a1 = 1.0f / (1.0f + g * (g + kDamping));
        a2 = g * a1;
        a3 = g * a2;
    }

    /** Runs one sample; returns the low-pass output and leaves the band output in bandOut. */
    inline float step (float v, float& bandOut) noexcept
    {
        const float w = v - s2;
        const float b = a1 * s1 + a2 * w;
        const float lp = s2 + a2 * s1 + a3 * w;
        s1 = 2.0f * b - s1;
        s2 = 2.0f * lp - s2;
        bandOut = b;
        return lp;
    }

    inline float lowPass (float v) noexcept
    {
        float b;
        return step (v, b);
    }

    inline float highPass (float v) noexcept
    {
        float b;
        const float lp = step (v, b);
        return v - kDamping * b - lp;
    }

    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};

/** Two equal stages in series. */
struct Svf2
{
    Svf2 (float sampleRateHz, float cutoffHz) noexcept
        : first (sampleRateHz, cutoffHz)
        , second (first)
    {
    }

    inline float lowPass (float v) noexcept { return second.lowPass (first.lowPass (v)); }
    inline float highPass (float v) noexcept { return second.highPass (first.highPass (v)); }

    Svf first, second;
};
} // namespace zuv::analysis
