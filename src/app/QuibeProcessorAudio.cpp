#include "app/QuibeProcessor.h"

#include <cmath>

bool QuibeProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.outputBuses.size() == 1 && layouts.outputBuses[0].size() >= 2;
}

void QuibeProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    deviceRate = sampleRate;

    for (auto& engine : engines)
        engine.prepare (sampleRate, samplesPerBlock);

    const int lookAhead = std::max (1, (int) std::lround (0.0015 * sampleRate));

    deckBuffer.setSize (4, samplesPerBlock, false, true, false);
    cueBuffer.setSize (2, samplesPerBlock, false, true, false);
    previewBuffer.setSize (2, samplesPerBlock, false, true, false);

    loadMeter.reset (sampleRate, samplesPerBlock);

    if (getLatencySamples() != lookAhead)
        setLatencySamples (lookAhead);
}

void QuibeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    midiMap.processMidi (midi);

    // The mixer renders the decks into the output; until a deck has a track this is silence.
    buffer.clear();
    hasCueOutputs.store (buffer.getNumChannels() >= 4 && getTotalNumOutputChannels() >= 4);
}
