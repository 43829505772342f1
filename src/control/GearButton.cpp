/*
 * Builds a gear outline from the button's current bounds on each paint and fills it in a colour
 * chosen by the mouse state. No path is kept between paints, so a resize needs no extra handling.
 */
#include "control/GearButton.h"

#include "ui/Colours.h"

#include <cmath>

namespace zuv
{
GearButton::GearButton()
    : juce::Button ("Settings")
{
    setTooltip ("Settings: audio outputs (master / cue), crossfader curve, Link timing and MIDI");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Path GearButton::gearPath (juce::Rectangle<float> area)
{
    const auto c = area.getCentre();
    const float radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const float step = juce::MathConstants<float>::twoPi / 16.0f;

    // Angles clockwise from straight up.
    auto at = [c] (float rho, float angle)
    { return juce::Point<float> (c.x + rho * std::sin (angle), c.y - rho * std::cos (angle)); };

    juce::Path gear;
    for (int i = 0; i < 16; ++i)
    {
        const float start = (float) i * step, end = start + step;
        const bool tooth = (i % 2) == 1;
        // Each step spans 22.5 degrees. A tooth's tip gives up 0.12 of a step at both ends,
        // leaving 17.1 degrees, so the lines joining it to the gaps slope.
        const auto a = tooth ? at (radius, start + 0.12f * step) : at (0.74f * radius, start);
        const auto b = tooth ? at (radius, end - 0.12f * step) : at (0.74f * radius, end);

        if (i == 0)
            gear.startNewSubPath (a);
        else
            gear.lineTo (a);
        gear.lineTo (b);
    }
    gear.closeSubPath();

    const float hole = 0.32f * radius;
    gear.addEllipse (c.x - hole, c.y - hole, 2.0f * hole, 2.0f * hole);
    // With the even-odd rule the circle inside the outline stays unfilled whichever way it winds.
    gear.setUsingNonZeroWinding (false);
    return gear;
}

void GearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A button 6 px or less in either direction has nothing left after this margin and is not
    // drawn.
    const auto area = getLocalBounds().toFloat().reduced (3.0f);
    if (area.isEmpty())
        return;

    g.setColour (down ? colours::glow : (highlighted ? colours::text : colours::textDim));
    g.fillPath (gearPath (area));
}
} // namespace zuv
