#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace zuv::dsp
{
/** What the effect unit asks of the reverb for one block. */
struct ReverbParams
{
    float roomSize = 0.7f;
    float damping = 0.35f;
    float width = 1.0f;
    float preDelayMs = 10.0f;
    float highPassHz = 250.0f;
    float outputGain = 1.2f;
};

/** The reverb stage of the effect unit: a pre-delay and a high-pass (so the tail stays out of
    the bass) ahead of the framework's reverb, wet only.

    Threads: prepare while no block runs; process on the audio thread. */
class ReverbBus
{
public:
    /** Sizes and clears the pre-delay lines and resets the reverb. */
    void prepare (double sampleRate);

    /** Replaces the block with its reverberation [audio thread]. */
    void process (float* left, float* right, int numSamples, const ReverbParams& params) noexcept;

private:
    double sampleRate = 44100.0;
    juce::Reverb reverb;
    std::vector<float> preDelayL, preDelayR;
    int32_t lineLength = 1;
    int32_t writeIndex = 0;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1L = 0.0f, s1R = 0.0f, s2L = 0.0f, s2R = 0.0f;
    float cutoffHz = -1.0f;
};
} // namespace zuv::dsp
