#pragma once

#include "app/Parameters.h"
#include "control/MidiMapper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace zuv::test
{
/** A bare processor holding the real parameter layout and a mapper whose actions are recorded,
    so the mapper can be driven without the whole application around it. */
class MidiTestHost : public juce::AudioProcessor
{
public:
    /** One action event as the mapper hands it to the dispatcher: the action's number, the deck
        and the press flag. */
    struct Event
    {
        int action, deck;
        bool pressed;
        bool operator== (const Event& o) const { return action == o.action && deck == o.deck && pressed == o.pressed; }
    };

    MidiTestHost()
        : parameters (*this, nullptr, "QuibeState", zuv::createParameterLayout())
        , mapper (parameters,
                  [this] (int a, int d, bool p) {
                      actions.push_back ({ a, d, p });
                  })
    {
        actions.reserve (1024);
    }

    /** Replaces the mappings with these and rebuilds. */
    void map (std::initializer_list<MidiMapper::Mapping> list)
    {
        mapper.mappings.assign (list.begin(), list.end());
        mapper.rebuild();
    }

    juce::RangedAudioParameter& param (const juce::String& id) { return *parameters.getParameter (id); }

    /** Feeds raw events (one per inner list) through the matching as one block. */
    void feed (std::initializer_list<std::vector<uint8_t>> events)
    {
        juce::MidiBuffer midi;
        for (const auto& e : events)
            midi.addEvent (e.data(), (int) e.size(), 0);
        mapper.processMidi (midi);
    }

    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;
    std::vector<Event> actions;
    MidiMapper mapper;
};

/** The event the mapper queues for an action. */
inline MidiTestHost::Event event (zuv::Action action, int deck, bool pressed)
{
    return { zuv::actionNumber (action), deck, pressed };
}

inline MidiMapper::Mapping cc (int channel, int number, const char* target, int mode = 0, float value = 0.0f)
{
    return { false, channel, number, target, mode, value };
}

inline MidiMapper::Mapping note (int channel, int number, const char* target, int mode = 0, float value = 0.0f)
{
    return { true, channel, number, target, mode, value };
}
} // namespace zuv::test
