#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zuv::test
{
/** A mouse event from the main mouse source on c, at `at` in c's coordinates, with these
    modifiers (buttons included), for a press that went down at downAt: clicks is the click count,
    dragged whether it has moved since. Header-only, so the benchmarks can use it too. */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, juce::ModifierKeys mods,
                                    int clicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now,
                             clicks, dragged);
}

/** A press that has not moved: on c at `at`, with these modifiers and clicks. */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
{
    return mouseEvent (c, at, at, mods, clicks, false);
}
} // namespace zuv::test
