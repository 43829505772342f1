#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zuv
{
/** The interface's dark, flat look: V4 with 29 colours from the palette and its own buttons,
    toggles, combo boxes, popup menu background and sliders. Every text it draws is in
    labelFont, except the slider text box.

    The editor owns one, sets it on itself before adding its children and then calls
    sendLookAndFeelChange() once the tree is built: the framework tells only the children present
    at setLookAndFeel, so a slider added later would keep the text box the default look made for
    it. [message thread] */
class TezzLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TezzLookAndFeel();
    ~TezzLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /** The fader thumb's colours: at rest (and whenever disabled), and under the mouse or dragged. */
    static constexpr juce::uint32 kThumb = 0xFFB8BABE, kThumbHot = 0xFFD8D9DC;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TezzLookAndFeel)
};

/** A panel's background in this look, over the whole of a width x height component: the panel
    colour with corners rounded by 3 px, half a pixel inside the edge. */
void fillPanel (juce::Graphics&, int width, int height);
} // namespace zuv
