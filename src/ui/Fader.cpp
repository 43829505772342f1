/*
 * Sets up a slider for one parameter: tagged and styled first, then attached, with the
 * double-click reset set only if a default is found.
 */
#include "ui/Fader.h"

#include "control/MidiLearn.h"
#include "ui/ParameterAttachments.h"

namespace zuv
{
Fader::Fader (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, bool vertical, juce::Colour colour)
{
    tagLearnable (*this, parameterId, 0);

    setSliderStyle (vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setColour (juce::Slider::trackColourId, colour);
    setWantsKeyboardFocus (false);

    attachment = attachSlider (tree, parameterId, *this);
    if (const auto reset = parameterDefault (tree, parameterId))
        setDoubleClickReturnValue (true, *reset);
}

Fader::~Fader()
{
    // Unbinds from the parameter while the slider is still whole.
    attachment.reset();
}
} // namespace zuv
