#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace zuv::test
{
/** A picture of what a component or a drawing puts on screen, read pixel by pixel. A failed
    probe writes the picture as a PNG under the test program's folder, in
    artefacts/ui-probes/<Suite>.<Test>-<label>.png, and names the file in its message.
    Works without a display. [message thread] */
class UiProbe
{
public:
    /** The component and its children, painted as the screen would show them. */
    static UiProbe of (juce::Component& component, const juce::String& label = "snapshot");

    /** A w x h picture filled with background, then drawn by draw. */
    static UiProbe drawn (int width, int height, juce::Colour background, const std::function<void (juce::Graphics&)>& draw,
                          const juce::String& label = "drawing");

    UiProbe (juce::Image image, const juce::String& label);

    juce::Colour at (int x, int y) const;

    /** The pixel at (x, y) is colour, each channel within tolerance. */
    ::testing::AssertionResult is (int x, int y, juce::Colour colour, int tolerance = 0) const;
    /** The pixel at (x, y) is not colour (any channel differs by more than tolerance). */
    ::testing::AssertionResult isNot (int x, int y, juce::Colour colour, int tolerance = 0) const;
    /** How many pixels of area are colour, within tolerance. */
    int count (juce::Rectangle<int> area, juce::Colour colour, int tolerance = 0) const;

    /** What colour looks like once painted over background: the framework's blending, for
        checking translucent fills. */
    static juce::Colour over (juce::Colour colour, juce::Colour background);

    /** Writes the picture and returns where. */
    juce::File save (const juce::String& why) const;

    const juce::Image& image() const noexcept { return picture; }

private:
    juce::Image picture;
    juce::String label;
};

/** The folder the test program keeps pictures in: <its folder>/artefacts. */
juce::File artefactsFolder();
} // namespace zuv::test
