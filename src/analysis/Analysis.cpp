#include "analysis/Analysis.h"

#include "analysis/Onsets.h"
#include "analysis/Tempo.h"

#include <cmath>

namespace zuv::analysis
{
Result analyse (const juce::AudioBuffer<float>& buffer, double sampleRate, const std::atomic<bool>* cancel)
{
    Result result;

    // A rate that is not a positive number cannot place anything in time: nothing to analyse. The
    // comparison stays in double so a huge rate cannot overflow an integer conversion.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0
        || (double) buffer.getNumSamples() < std::floor (sampleRate) || buffer.getNumChannels() < 1)
    {
        result.finished = true;
        return result;
    }

    const MonoSignal mono = decimate (buffer, sampleRate);
    const TempoEstimate tempo = detectTempo (mono.samples, mono.rate, cancel);

    if (isCancelled (cancel))
        return result;

    result.bpm = tempo.bpm;
    result.firstBeat = tempo.offset;

    if (isCancelled (cancel))
        return result;

    if (isCancelled (cancel))
        return result;

    result.finished = true;
    return result;
}
} // namespace zuv::analysis
