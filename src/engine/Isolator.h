#pragma once

#include "engine/SvfSection.h"

#include <array>

namespace zuv::dsp
{
/** A deck's three-band EQ with kills: a Linkwitz-Riley crossover at 250 Hz and 2.5 kHz whose
    bands are summed back with their own gains. At unity gains the sum is an all-pass, so the
    EQ colours nothing until a knob moves; a band gain of 0 removes that band.

    Threads: prepare while no block runs; everything else on the audio thread. */
class Isolator
{
public:
    /** One channel's nine sections: 0-3 at the low crossover, 4-8 at the high one. */
    struct Channel
    {
        std::array<SvfSection, 9> sections {};

        /** Filters one sample with the given band gains [audio thread]. */
        float process (float x, float lowGain, float midGain, float highGain) noexcept;
        void reset() noexcept;
    };

    /** Tunes the crossovers for the rate and clears the states; the smoothed gains keep their
        values and the next block takes its gains without a ramp. */
    void prepare (double sampleRate) noexcept;

    /** Runs a stereo block in place with the target band gains, smoothed per sample pair over
        10 ms [audio thread]. */
    void process (float* left, float* right, int numSamples, float lowGain, float midGain, float highGain) noexcept;

    float lowCrossoverHz() const noexcept { return lowHz; }
    float highCrossoverHz() const noexcept { return highHz; }

    Channel left, right;

private:
    // The smoothed band gains, all moving with one coefficient.
    float low = 1.0f, mid = 1.0f, high = 1.0f;
    float coefficient = 0.0f;
    bool first = true;
    float lowHz = 250.0f, highHz = 2500.0f;
};
} // namespace zuv::dsp
