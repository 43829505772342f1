/*
 * Sets up a toggling button's colours and hands its state over to a parameter attachment.
 */
#include "ui/ParamButton.h"

#include "control/MidiLearn.h"
#include "ui/Colours.h"
#include "ui/ParameterAttachments.h"

namespace zuv
{
ParamButton::ParamButton (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& text,
                          juce::Colour colour)
    : juce::TextButton (text)
{
    tagLearnable (*this, parameterId, 1);

    setClickingTogglesState (true);
    setColour (juce::TextButton::buttonOnColourId, colour);
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF111213));
    setColour (juce::TextButton::textColourOffId, colours::text);
    setWantsKeyboardFocus (false);

    // Bound last, on a button that already toggles, since the attachment applies the parameter's
    // current value at once.
    attachment = attachButton (tree, parameterId, *this);
}

ParamButton::~ParamButton()
{
    // The attachment refers to this button, so it has to go before the base class is destroyed.
    attachment.reset();
}
} // namespace zuv
