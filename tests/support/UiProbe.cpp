/*
 * Renders a component or a drawing callback into an in-memory image and answers questions about
 * its pixels. Both factories end in the same constructor, and the checks read that stored image,
 * so later changes to the component don't show in the probe. The two pixel assertions compare
 * through near and, when they fail, save the image and put its path in the message.
 */
#include "support/UiProbe.h"

#include <cstdlib>

namespace zuv::test
{
namespace
{
// The channel getters return uint8, which promotes to int before the subtraction, so a difference
// can go negative and abs gives the real distance. Alpha counts like the colour channels: opaque
// and transparent black don't match at tolerance 0.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

juce::String currentTestName()
{
    // GoogleTest returns null here when no test is running.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        return juce::String (info->test_suite_name()) + "." + info->name();
    return "outside-a-test";
}
} // namespace

juce::File artefactsFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("artefacts");
}

UiProbe UiProbe::of (juce::Component& component, const juce::String& label)
{
    return UiProbe (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), label);
}

UiProbe UiProbe::drawn (int width, int height, juce::Colour background, const std::function<void (juce::Graphics&)>& draw,
                        const juce::String& label)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // The inner scope ends the Graphics before the image is read, so drawing that the context
        // still holds is finished by then.
        juce::Graphics g (image);
        g.fillAll (background);
        draw (g);
    }
    return UiProbe (image, label);
}

UiProbe::UiProbe (juce::Image image, const juce::String& l)
    : picture (std::move (image))
    , label (l)
{
}

juce::Colour UiProbe::at (int x, int y) const
{
    return picture.getPixelAt (x, y);
}

::testing::AssertionResult UiProbe::is (int x, int y, juce::Colour colour, int tolerance) const
{
    const auto seen = at (x, y);
    if (near (seen, colour, tolerance))
        return ::testing::AssertionSuccess();
    const auto file = save ("is");
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") of " << label << " is "
                                         << seen.toDisplayString (true) << ", expected " << colour.toDisplayString (true)
                                         << " within " << tolerance << "; picture: " << file.getFullPathName();
}

::testing::AssertionResult UiProbe::isNot (int x, int y, juce::Colour colour, int tolerance) const
{
    const auto seen = at (x, y);
    if (! near (seen, colour, tolerance))
        return ::testing::AssertionSuccess();
    const auto file = save ("isNot");
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") of " << label << " is "
                                         << seen.toDisplayString (true)
                                         << ", which it should not be; picture: " << file.getFullPathName();
}

int UiProbe::count (juce::Rectangle<int> area, juce::Colour colour, int tolerance) const
{
    // getPixelAt gives transparent black outside the image, so without clipping a count of that
    // colour would include pixels that don't exist.
    const auto clipped = area.getIntersection (picture.getBounds());
    int n = 0;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            n += near (at (x, y), colour, tolerance) ? 1 : 0;
    return n;
}

juce::Colour UiProbe::over (juce::Colour colour, juce::Colour background)
{
    juce::Image pixel (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (pixel);
    g.fillAll (background);
    g.setColour (colour);
    g.fillRect (0, 0, 1, 1);
    return pixel.getPixelAt (0, 0);
}

juce::File UiProbe::save (const juce::String& why) const
{
    const auto folder = artefactsFolder().getChildFile ("ui-probes");
    folder.createDirectory();
    const auto file = folder.getChildFile (
        juce::File::createLegalFileName (currentTestName() + "-" + label + "-" + why + ".png"));
    // JUCE opens an existing file for appending, so a picture left from an earlier run must go
    // first or the new PNG would land behind it.
    file.deleteFile();
    if (auto stream = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (picture, *stream);
    return file;
}
} // namespace zuv::test
