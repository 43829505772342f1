#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zuv
{
/** A rotary control with a caption above it, bound to one parameter by id and tagged for MIDI
    learn (the knob itself, mode Direct). Without such a parameter it still turns, binds nothing
    and has no reset; with one, a double click or an Alt-click returns it to the default. The
    look-and-feel draws it. [message thread] */
class Knob : public juce::Component
{
public:
    /** The last argument is accepted for callers that pass one and not used. */
    Knob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& caption,
          juce::Colour colour, bool = false);
    ~Knob() override;

    void resized() override;

    juce::Slider slider;
    juce::Label caption;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace zuv
