#pragma once

#include <cmath>

namespace zuv::dsp
{
/** One two-pole state-variable section (topology-preserving transform, trapezoidal integration).
    tick() runs one sample and leaves the low-pass, band-pass and high-pass outputs behind; the
    all-pass comes from the band-pass. Shared by the isolator's crossover and the deck filter. */
struct SvfSection
{
    float ic1 = 0.0f, ic2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float k = 1.4142135f;
    float low = 0.0f, band = 0.0f, high = 0.0f;

    /** Sets the coefficients for a cutoff and damping; the states are kept [audio thread]. */
    void setCutoff (float cutoffHz, double sampleRate, float damping) noexcept
    {
        const float g = (float) std::tan (3.14159265358979323846 * (double) cutoffHz / sampleRate);
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void reset() noexcept
    {
        ic1 = ic2 = 0.0f;
        low = band = high = 0.0f;
    }

    void tick (float x) noexcept
    {
        const float d = x - ic2;
        band = a1 * ic1 + a2 * d;
        low = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        high = x - k * band - low;
    }

    /** The all-pass output of the last tick, for the input x that was ticked. */
    float allPass (float x) const noexcept { return x - 2.0f * k * band; }
};
} // namespace zuv::dsp
