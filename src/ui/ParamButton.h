#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zuv
{
/** An on/off button bound to one parameter by id (on = 1) and tagged for MIDI learn (mode
    Toggle); lit in colour with dark text while on. Without such a parameter it only toggles
    itself. [message thread] */
class ParamButton : public juce::TextButton
{
public:
    ParamButton (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& text,
                 juce::Colour colour);
    ~ParamButton() override;

    bool isAttached() const noexcept { return attachment != nullptr; }

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamButton)
};
} // namespace zuv
