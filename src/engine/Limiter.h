#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace zuv::dsp
{
/** What the mixer asks of the limiter for one block. */
struct LimiterParams
{
    bool enabled = true;
    float inputGainDb = 0.0f;
    float ceilingDb = -0.3f;
    float releaseMs = 120.0f;
};

/** The master's look-ahead peak limiter. The input is delayed by the look-ahead (1.5 ms) while
    the gain each sample needs is known the moment it enters, so the gain is already down when a
    peak leaves the delay; a final clamp keeps every sample inside the ceiling.

    Threads: prepare while no block runs; process on the audio thread; reductionDb may be read by
    any thread. */
class Limiter
{
public:
    Limiter();

    /** Sets the rate and look-ahead, sizes and clears the rings [message or device thread]. */
    void prepare (double sampleRate);

    /** Limits a stereo block in place and publishes its largest gain reduction; returns it too
        [audio thread]. */
    float process (float* left, float* right, int numSamples, const LimiterParams& params) noexcept;

    /** max(1, round(0.0015 * rate)) samples: the delay the limiter adds. */
    static int lookAheadFor (double sampleRate) noexcept;

    int lookAheadSamples() const noexcept { return lookahead; }
    int ringSize() const noexcept { return size; }
    float envelopeGain() const noexcept { return envelope; }

    /** The last block's largest gain reduction in dB; written by the audio thread, read by the
        interface. */
    std::atomic<float> reductionDb { 0.0f };

private:
    double sampleRate = 44100.0;
    int32_t lookahead = 1;
    int32_t size = 4;
    int32_t writeIndex = 0;
    std::vector<float> delayL, delayR, gainRing;
    float envelope = 1.0f;
};
} // namespace zuv::dsp
