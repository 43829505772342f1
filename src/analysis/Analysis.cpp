#include "analysis/Analysis.h"

namespace zuv::analysis
{
Result analyse (const juce::AudioBuffer<float>& buffer, double sampleRate, const std::atomic<bool>* cancel)
{
    Result result;

    if (buffer.getNumSamples() < (int) sampleRate)
    {
        result.finished = true;
        return result;
    }

    if (cancel != nullptr && cancel->load())
        return result;

    // The tempo, phase, structure, key, energy and gain stages fill the rest.
    result.finished = true;
    return result;
}
} // namespace zuv::analysis
