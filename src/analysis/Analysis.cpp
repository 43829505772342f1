/*
 * Runs the analysis stages on one track in order: mono reduction, tempo, structure, energy, key
 * and gain. A tempo of 0 skips the structure stage, and the kick stretch found there bounds the
 * energy rating. The cancel flag is polled between stages; a cancelled run returns with finished
 * still false.
 */
#include "analysis/Analysis.h"

#include "analysis/Energy.h"
#include "analysis/Gain.h"
#include "analysis/Key.h"
#include "analysis/Onsets.h"
#include "analysis/Structure.h"
#include "analysis/Tempo.h"

#include <cmath>

namespace zuv::analysis
{
Result analyse (const juce::AudioBuffer<float>& buffer, double sampleRate, const std::atomic<bool>* cancel)
{
    Result result;

    // A rate that is not a positive number cannot place anything in time: nothing to analyse. The
    // comparison stays in double so a huge rate cannot overflow an integer conversion.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || (double) buffer.getNumSamples() < std::floor (sampleRate)
        || buffer.getNumChannels() < 1)
    {
        result.finished = true;
        return result;
    }

    const MonoSignal mono = decimate (buffer, sampleRate);
    const TempoEstimate tempo = detectTempo (mono.samples, mono.rate, cancel);

    // A cancelled detectTempo returns the same empty estimate as a track without a tempo, so the
    // flag must be read before the values count.
    if (isCancelled (cancel))
        return result;

    result.bpm = tempo.bpm;
    result.firstBeat = tempo.offset;

    if (result.bpm > 0.0)
    {
        const Structure structure = detectStructure (mono.samples, mono.rate, result.bpm, result.firstBeat);
        result.firstBeat = structure.firstBeat;
        result.phraseStart = structure.phraseStart;
        result.kickStart = structure.kickStart;
        result.kickEnd = structure.kickEnd;
        result.sections = structure.sections;
    }

    if (isCancelled (cancel))
        return result;

    // Without a tempo the kick bounds are still -1 and the rating comes back as 0.
    result.energy = rateEnergy (mono.samples, mono.rate, result.bpm, result.kickStart, result.kickEnd);
    result.key = detectKey (mono.samples, mono.rate);

    if (isCancelled (cancel))
        return result;

    result.gain = autoGain (buffer, sampleRate);
    result.finished = true;
    return result;
}
} // namespace zuv::analysis
