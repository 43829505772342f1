/*
 * Runs a stereo block through a pair of state-variable sections whose cutoff, resonance and wet
 * share all follow one smoothed knob value. The knob's sign picks the low or high output, and the
 * section states carry over from block to block.
 */
#include "engine/DjFilter.h"

#include <algorithm>
#include <cmath>

namespace zuv::dsp
{
void DjFilter::prepare (double rate, float smoothingCoefficient) noexcept
{
    sampleRate = rate;
    coefficient = smoothingCoefficient;
    first = true;
    left.reset();
    right.reset();
}

float DjFilter::cutoffHz (float position, double rate) noexcept
{
    const float p = std::abs (position);
    // Exponential sweeps: 0.5 gives about 447 Hz, -0.5 about 1095 Hz. The clamp keeps the cutoff
    // below half the sample rate.
    const float f = position > 0.0f ? 20.0f * std::pow (500.0f, p) : 20000.0f * std::pow (0.003f, p);
    return std::clamp (f, 10.0f, 0.45f * (float) rate);
}

bool DjFilter::isBypassed() const noexcept
{
    return value == 0.0f && left.ic1 == 0.0f && left.ic2 == 0.0f && right.ic1 == 0.0f && right.ic2 == 0.0f;
}

void DjFilter::process (float* l, float* r, int numSamples, float v) noexcept
{
    v = std::clamp (v, -1.0f, 1.0f);

    if (first)
    {
        value = v;
        first = false;
    }

    // The smoothed value must have settled too, or returning the knob to the centre would cut the
    // fade short.
    if (std::abs (v) < 0.0001f && std::abs (value) < 0.0001f)
    {
        value = 0.0f;
        left.reset();
        right.reset();
        return;
    }

    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);

        // Steps once per sample, so the smoothing time does not depend on the chunk length.
        for (int i = 0; i < n; ++i)
            value = v + (value - v) * coefficient;

        // Coefficients change once per chunk: the powers and the tangent are too dear per sample.
        const float p = std::abs (value);
        const float q = 0.8f + 0.6f * p;
        const float k = 1.0f / std::max (0.05f, q);
        const float f = cutoffHz (value, sampleRate);
        left.setCutoff (f, sampleRate, k);
        right.setCutoff (f, sampleRate, k);

        // Half wet at 0.025, fully wet from 0.05.
        const float wet = std::min (1.0f, p / 0.05f);
        const bool highPass = value > 0.0f;
        float* cl = l + start;
        float* cr = r + start;

        for (int i = 0; i < n; ++i)
        {
            left.tick (cl[i]);
            right.tick (cr[i]);
            const float yl = highPass ? left.high : left.low;
            const float yr = highPass ? right.high : right.low;
            cl[i] += (yl - cl[i]) * wet;
            cr[i] += (yr - cr[i]) * wet;
        }
    }
}
} // namespace zuv::dsp
