#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace zuv
{
/** Binding controls to the processor's parameters by id. Each returns null, and binds nothing,
    when the tree holds no parameter of that id: the framework's attachment would assert and then
    bind nothing either, so callers test the result instead. The framework carries changes made
    on other threads to the control asynchronously. [message thread] */
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
attachSlider (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Slider& slider);

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
attachButton (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Button& button);

/** Give the box its items first: the attachment selects the item of the parameter's value at
    once, and a box without items would show nothing until the value next changes. */
std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>
attachComboBox (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::ComboBox& box);

/** A control's reset value: the parameter's default in its own units, or nothing without one. */
std::optional<double> parameterDefault (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);
} // namespace zuv
