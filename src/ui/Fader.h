#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zuv
{
/** A linear slider bound to one parameter by id and tagged for MIDI learn (mode Direct), drawn
    by the look-and-feel with its value fill in colour. A double click or an Alt-click returns it
    to the parameter's default when there is such a parameter. [message thread] */
class Fader : public juce::Slider
{
public:
    Fader (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, bool vertical, juce::Colour colour);
    ~Fader() override;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fader)
};
} // namespace zuv
