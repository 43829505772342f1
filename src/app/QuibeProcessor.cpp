/*
 * Builds and tears down the processor. The constructor resolves each parameter id to its raw value
 * pointer before it starts the 33 ms timer; the destructor runs the other way, ending the ticks,
 * then the loader jobs, and clearing the shared alive flag last.
 */
#include "app/QuibeProcessor.h"

#include "ui/QuibeEditor.h"

QuibeProcessor::QuibeProcessor()
    : QuibeProcessor (zuv::beatport::Client::Options {})
{
}

QuibeProcessor::QuibeProcessor (zuv::beatport::Client::Options catalogueOptions)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::mono(), false)
                                .withOutput ("Output", juce::AudioChannelSet::discreteChannels (4), true))
    , parameters (*this, nullptr, "QuibeState", zuv::createParameterLayout())
    , collection (zuv::Collection::defaultFile())
    , catalogue (std::move (catalogueOptions))
    , autoDj (this)
    , midiMap (parameters, [this] (int action, int deck, bool pressed) { dispatchAction (action, deck, pressed); })
{
    // The id tables run in the order of the DeckParam and GlobalParam enums, so a slot is later
    // read by enum value: "fader_b" lands in deckParams[1][pFader].
    for (int deck = 0; deck < 2; ++deck)
        for (size_t i = 0; i < zuv::kDeckParamIds.size(); ++i)
            deckParams[(size_t) deck][i] = parameters.getRawParameterValue (zuv::deckId (zuv::kDeckParamIds[i], deck));

    for (size_t i = 0; i < zuv::kGlobalParamIds.size(); ++i)
        globalParams[i] = parameters.getRawParameterValue (zuv::kGlobalParamIds[i]);

    startTimer (33);
}

QuibeProcessor::~QuibeProcessor()
{
    // Comes first, so no tick runs while the loads are being cancelled.
    stopTimer();

    for (auto& flag : loadCancel)
        if (flag != nullptr)
            flag->store (true);

    // Running jobs see shouldExit() and their cancel flag; none is killed by force.
    loaderPool.removeAllJobs (true, 10000);

    *alive = false;
}

juce::AudioProcessorEditor* QuibeProcessor::createEditor()
{
    return new QuibeEditor (*this);
}
