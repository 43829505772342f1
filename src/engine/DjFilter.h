#pragma once

#include "engine/SvfSection.h"

namespace zuv::dsp
{
/** A deck's one-knob filter: below the centre a low-pass that sweeps from 20 kHz down to 60 Hz,
    above it a high-pass from 20 Hz up to 10 kHz, more resonant toward either end. Near the
    centre it fades in, and at the centre it is bypassed exactly.

    Threads: prepare while no block runs; process on the audio thread. */
class DjFilter
{
public:
    /** Sets the rate and the knob's smoothing coefficient, clears the states, and lets the next
        block start at its knob value without a ramp. */
    void prepare (double sampleRate, float smoothingCoefficient) noexcept;

    /** Filters a stereo block in place; value is the knob, -1 (low-pass) .. +1 (high-pass)
        [audio thread]. */
    void process (float* left, float* right, int numSamples, float value) noexcept;

    /** The cutoff in Hz for a smoothed knob position, as the block uses it. */
    static float cutoffHz (float position, double sampleRate) noexcept;

    /** The smoothed knob position. */
    float smoothedValue() const noexcept { return value; }

    /** True while the filter is bypassed with cleared states. */
    bool isBypassed() const noexcept;

private:
    static constexpr int kChunk = 16;

    bool first = true;
    double sampleRate = 44100.0;
    float value = 0.0f;
    float coefficient = 0.0f;
    SvfSection left, right;
};
} // namespace zuv::dsp
