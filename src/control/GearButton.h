#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zuv
{
/** The button at the right end of the top bar that opens and closes the settings popup, drawn
    as an eight-toothed gear: dim at rest, light under the mouse, glowing while pressed.
    [message thread] */
class GearButton : public juce::Button
{
public:
    GearButton();

    /** The gear's outline inside area: 16 equal steps clockwise from straight up, the odd ones
        teeth at the full radius, the even ones gaps at 0.74 of it, with a round hole of 0.32 of
        it in the middle (even-odd filled). */
    static juce::Path gearPath (juce::Rectangle<float> area);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GearButton)
};
} // namespace zuv
