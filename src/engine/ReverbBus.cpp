/*
 * Sends a stereo block through a pre-delay, a high-pass and the JUCE reverb, in place, and scales
 * the result. prepare has to come first, because it sizes the delay lines and forces the filter
 * coefficients to be computed. Line contents, filter states and reverb state carry over between
 * blocks, so tails continue.
 */
#include "engine/ReverbBus.h"

#include <algorithm>
#include <cmath>

namespace zuv::dsp
{
void ReverbBus::prepare (double rate)
{
    sampleRate = rate;

    lineLength = juce::nextPowerOfTwo ((int32_t) (0.25 * rate) + 4);

    preDelayL.assign ((size_t) lineLength, 0.0f);
    preDelayR.assign ((size_t) lineLength, 0.0f);
    writeIndex = 0;
    s1L = s1R = s2L = s2R = 0.0f;
    // No real cutoff is this low, so the next block computes the coefficients.
    cutoffHz = -1.0f;

    reverb.setSampleRate (rate);
    reverb.reset();
}

void ReverbBus::process (float* left, float* right, int numSamples, const ReverbParams& params) noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = params.roomSize;
    p.damping = params.damping;
    p.width = params.width;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.freezeMode = 0.0f;
    reverb.setParameters (p);

    if (std::abs (params.highPassHz - cutoffHz) > 0.5f)
    {
        cutoffHz = params.highPassHz;
        // Kept below half the sample rate, where the filter would break down.
        double f = std::min ((double) cutoffHz, 0.45 * sampleRate);
        if (f < 10.0)
            f = 10.0;
        const double w = 2.0 * juce::MathConstants<double>::pi * f / sampleRate;
        // Dividing by 1.414 gives a Q of about 0.707, a response without a peak at the cutoff.
        const double alpha = std::sin (w) / 1.414;
        const double a0 = 1.0 + alpha;
        const double cw = std::cos (w);
        b0 = (float) ((1.0 + cw) / 2.0 / a0);
        b2 = b0;
        b1 = (float) (-(1.0 + cw) / a0);
        a1 = (float) (-2.0 * cw / a0);
        a2 = (float) ((1.0 - alpha) / a0);
    }

    const int32_t mask = lineLength - 1;
    // 10 ms at 44100 Hz are 441 samples. Writing before reading makes a delay of 0 return the
    // current sample.
    const int32_t delay = std::clamp ((int32_t) (params.preDelayMs * 0.001 * sampleRate), 0, lineLength - 1);

    for (int i = 0; i < numSamples; ++i)
    {
        preDelayL[(size_t) writeIndex] = left[i];
        preDelayR[(size_t) writeIndex] = right[i];
        const auto r = (size_t) ((writeIndex - delay) & mask);
        const float xl = preDelayL[r];
        const float xr = preDelayR[r];
        writeIndex = (writeIndex + 1) & mask;

        const float yl = b0 * xl + s1L;
        // s1 needs the previous sample's s2, so it must be updated first.
        s1L = b1 * xl - a1 * yl + s2L;
        s2L = b2 * xl - a2 * yl;
        const float yr = b0 * xr + s1R;
        s1R = b1 * xr - a1 * yr + s2R;
        s2R = b2 * xr - a2 * yr;

        left[i] = yl;
        right[i] = yr;
    }

    reverb.processStereo (left, right, numSamples);
    juce::FloatVectorOperations::multiply (left, params.outputGain, numSamples);
    juce::FloatVectorOperations::multiply (right, params.outputGain, numSamples);
}
} // namespace zuv::dsp
