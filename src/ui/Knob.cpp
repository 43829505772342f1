/*
 * Assembles a rotary slider and its caption, then ties the slider to a parameter. The look is set
 * first and the attachment made last; the destructor undoes that tie before the slider goes.
 * Layout depends on whether the caption is visible at the time resized runs.
 */
#include "ui/Knob.h"

#include "control/MidiLearn.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"
#include "ui/ParameterAttachments.h"

namespace zuv
{
Knob::Knob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& captionText,
            juce::Colour colour, bool)
{
    tagLearnable (*this, parameterId, 0);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 60, 14);
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    slider.setColour (juce::Slider::textBoxTextColourId, colour.withSaturation (0.25f).brighter (0.4f));
    slider.setWantsKeyboardFocus (false);
    addAndMakeVisible (slider);

    caption.setText (captionText.toUpperCase(), juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (labelFont (10.0f));
    caption.setColour (juce::Label::textColourId, colours::textDim.brighter (0.4f));
    // Clicks on the caption fall through to the knob, the component tagged for MIDI learn above.
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

    attachment = attachSlider (tree, parameterId, slider);
    if (const auto reset = parameterDefault (tree, parameterId))
        slider.setDoubleClickReturnValue (true, *reset);
}

Knob::~Knob()
{
    attachment.reset(); // before the slider it points at
}

void Knob::resized()
{
    auto area = getLocalBounds();
    // A hidden caption takes no room. At a height of 50 a visible one gets 13 and the slider 37;
    // below 13 the caption takes all there is.
    if (caption.isVisible())
        caption.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 13)));
    slider.setBounds (area);
}
} // namespace zuv
