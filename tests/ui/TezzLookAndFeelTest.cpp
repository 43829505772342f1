/*
 * Checks the look-and-feel by drawing buttons, knobs, faders and toggles into small images and
 * testing chosen pixels, and by inspecting the labels it gives combo boxes and sliders. Most
 * drawing tests call the look's draw method directly, which lets them pass mouse state or thumb
 * position as plain arguments; the knobs are painted through the slider itself. Each test owns its
 * look and declares it before the components, so it is destroyed after them, and components are
 * detached from it before they go.
 */
#include "ui/TezzLookAndFeel.h"

#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"

#include <gtest/gtest.h>

#include <cmath>

using zuv::test::UiProbe;
namespace colours = zuv::colours;

namespace
{
// The framework's shade operations as the look-and-feel describes them, written out here so the
// expected colours do not come from the code under test.
juce::Colour brighter (juce::Colour c, double a)
{
    // Divides the distance to white by 1 + a and drops the fraction: 100 with a = 0.25 gives 255 -
    // 155 / 1.25 = 131. A channel at 255 stays there, and alpha is kept.
    auto ch = [a] (int v) { return (juce::uint8) (255.0 - (255.0 - v) / (1.0 + a)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

juce::Colour darker (juce::Colour c, double a)
{
    // Divides each channel by 1 + a and drops the fraction, so 100 with a = 0.2 gives 83; alpha is
    // kept.
    auto ch = [a] (int v) { return (juce::uint8) (v / (1.0 + a)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

// Opaque, so a half-transparent fill has one exact result and an untouched pixel is easy to tell.
const juce::Colour kBackdrop { 0xFF000000 };

/** A slider on the look-and-feel, sized, for drawing through it. */
struct SliderOnLook
{
    SliderOnLook (zuv::TezzLookAndFeel& lf, juce::Slider::SliderStyle style, double min, double max, double value, int w, int h)
    {
        slider.setLookAndFeel (&lf);
        slider.setSliderStyle (style);
        // Without a text box the whole w x h area belongs to the knob or fader, which the pixel
        // positions rely on.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The range has to be set before the value, because a slider limits a new value to its
        // current range.
        slider.setRange (min, max);
        slider.setValue (value, juce::dontSendNotification);
        slider.setSize (w, h);
    }
    // Runs before the slider member is destroyed, so the slider no longer points at the look by
    // then.
    ~SliderOnLook() { slider.setLookAndFeel (nullptr); }

    juce::Slider slider;
};
} // namespace

TEST (TezzLookAndFeel, ButtonFillForStateEnablementAndMouse)
{
    zuv::TezzLookAndFeel lf;
    const auto off = colours::control, on = colours::glow;

    struct Case
    {
        // over and down are handed to the draw call as they are; no mouse is simulated. The toggle
        // and enabled states are read from the button.
        bool toggled, enabled, over, down;
        juce::Colour fill;
    };
    // Hovering brightens in both states, but pressing brightens a button that is off and darkens
    // one that is on.
    const Case cases[] = {
        { false, true, false, false, off },
        { false, true, true, false, brighter (off, 0.12) },
        { false, true, false, true, brighter (off, 0.25) },
        { true, true, false, false, on },
        { true, true, true, false, brighter (on, 0.1) },
        { true, true, false, true, darker (on, 0.2) },
        // Disabled: half alpha, and the mouse changes nothing.
        { false, false, false, false, off.withAlpha ((juce::uint8) 128) },
        { false, false, true, false, off.withAlpha ((juce::uint8) 128) },
        { false, false, false, true, off.withAlpha ((juce::uint8) 128) },
        { true, false, false, false, on.withAlpha ((juce::uint8) 128) },
        { true, false, true, false, on.withAlpha ((juce::uint8) 128) },
        { true, false, false, true, on.withAlpha ((juce::uint8) 128) },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("Play");
        button.setLookAndFeel (&lf);
        button.setSize (40, 20);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        // Draws the background alone. The caption is a separate call in the framework, so the
        // centre pixel tested below holds pure fill.
        const auto probe = UiProbe::drawn (
            40, 20, kBackdrop,
            [&] (juce::Graphics& g)
            { lf.drawButtonBackground (g, button, lf.findColour (juce::TextButton::buttonColourId), c.over, c.down); });
        const auto what = juce::String ("toggled ") + (c.toggled ? "on" : "off") + (c.enabled ? "" : ", disabled")
                          + (c.over ? ", over" : "") + (c.down ? ", down" : "");
        EXPECT_TRUE (probe.is (20, 10, UiProbe::over (c.fill, kBackdrop), 1)) << what;
        EXPECT_TRUE (probe.is (0, 10, kBackdrop)) << what << ": 1.5 px clear at the edge";
        // The button dies at the end of each pass while the look lives on to the next, so it is
        // detached here.
        button.setLookAndFeel (nullptr);
    }
}

TEST (TezzLookAndFeel, KnobArcStartsAtTheCentreOfABipolarRange)
{
    zuv::TezzLookAndFeel lf;
    const auto fill = colours::deckA;
    // A 60 px knob: centre (30, 30), arc radius 25.25, 3.5 px wide. (42, 8) lies on the arc at
    // 1 o'clock, inside the stroke.
    struct Case
    {
        const char* what;
        double min, max, value;
        juce::Colour atOneOClock;
    };
    // The framework's default knob turns from 1.2 pi to 2.8 pi, clockwise from 12 o'clock. In
    // -1..1 the value 0.5 is 0.75 of the way, 2.4 pi or 72 degrees past 12, so an arc from the
    // centre covers 1 o'clock (30 degrees); -0.5 mirrors it and leaves that pixel as track. In
    // 0..1 the value 0.7 reaches about 58 degrees, and the arc comes all the way from the start.
    const Case cases[] = {
        { "-1..1 at 0: no arc", -1.0, 1.0, 0.0, colours::track },
        { "-1..1 at 0.5: from 12 o'clock clockwise", -1.0, 1.0, 0.5, fill },
        { "-1..1 at -0.5: the other way", -1.0, 1.0, -0.5, colours::track },
        { "0..1 at 0.7: from the start", 0.0, 1.0, 0.7, fill },
    };

    for (const auto& c : cases)
    {
        SliderOnLook knob (lf, juce::Slider::RotaryHorizontalVerticalDrag, c.min, c.max, c.value, 60, 60);
        knob.slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
        const auto probe = UiProbe::of (knob.slider, "knob");
        EXPECT_TRUE (probe.is (42, 8, c.atOneOClock)) << c.what;
    }

    // 0..1 at its minimum: no arc just past the start angle, the pointer on the start angle
    // (7 o'clock, 0.6 of the body radius out: pixel (22, 39)).
    SliderOnLook knob (lf, juce::Slider::RotaryHorizontalVerticalDrag, 0.0, 1.0, 0.0, 60, 60);
    knob.slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
    const auto probe = UiProbe::of (knob.slider, "knob-minimum");
    // 0.3 rad, about 17 degrees, past the start angle: far enough to be on the track and beyond
    // its very end.
    const double past = juce::MathConstants<double>::pi * 1.2 + 0.3;
    // Angles run clockwise from 12 o'clock, so x takes the sine and y the negated cosine; the
    // point comes to pixel (9, 45).
    EXPECT_TRUE (probe.is ((int) (30.0 + 25.25 * std::sin (past)), (int) (30.0 - 25.25 * std::cos (past)), colours::track));
    EXPECT_TRUE (probe.is (22, 39, colours::text));
}

TEST (TezzLookAndFeel, FaderFillsFromTheMiddleOfABipolarRangeElseFromTheBottomOrLeft)
{
    zuv::TezzLookAndFeel lf;
    const auto fill = colours::deckB;

    struct Case
    {
        const char* what;
        juce::Slider::SliderStyle style;
        double min, max, value;
        // Has to agree with value, since the draw call takes both the slider and the position.
        // Vertical positions grow downwards: 0.5 in -1..1 is 0.75 of the way up, so 200 x 0.25 =
        // 50.
        float pos;
        // Both points lie on the centre line and at least 25 px from the thumb's position, so
        // neither hits the thumb.
        juce::Point<int> filled, unfilled;
    };
    // 40 x 200 vertical (centre x 20, middle y 100) or 200 x 40 horizontal; the thumb at pos.
    const Case cases[] = {
        { "vertical -1..1 at +0.5", juce::Slider::LinearVertical, -1.0, 1.0, 0.5, 50.0f, { 20, 75 }, { 20, 150 } },
        { "vertical -1..1 at -0.5", juce::Slider::LinearVertical, -1.0, 1.0, -0.5, 150.0f, { 20, 125 }, { 20, 75 } },
        { "vertical -1..0 at -0.5", juce::Slider::LinearVertical, -1.0, 0.0, -0.5, 100.0f, { 20, 150 }, { 20, 75 } },
        { "horizontal -1..0 at -0.5", juce::Slider::LinearHorizontal, -1.0, 0.0, -0.5, 100.0f, { 50, 20 }, { 150, 20 } },
        { "horizontal -1..1 at +0.5", juce::Slider::LinearHorizontal, -1.0, 1.0, 0.5, 150.0f, { 125, 20 }, { 75, 20 } },
        { "a bar style is a horizontal fader", juce::Slider::LinearBar, 0.0, 1.0, 0.5, 100.0f, { 50, 20 }, { 150, 20 } },
    };

    for (const auto& c : cases)
    {
        // Only LinearVertical is laid out upright; the bar style gets the wide shape along with
        // the horizontal one.
        const bool vertical = c.style == juce::Slider::LinearVertical;
        const int w = vertical ? 40 : 200, h = vertical ? 200 : 40;
        SliderOnLook fader (lf, c.style, c.min, c.max, c.value, w, h);
        fader.slider.setColour (juce::Slider::trackColourId, fill);

        const auto probe = UiProbe::drawn (w, h, kBackdrop,
                                           [&] (juce::Graphics& g)
                                           { lf.drawLinearSlider (g, 0, 0, w, h, c.pos, 0.0f, 0.0f, c.style, fader.slider); });
        // A range with 0 in its middle fills between the centre and the thumb: at +0.5 vertically
        // that is y 50 to 100, which holds 75 but not 150. -1..0 does not count as bipolar and
        // fills from the bottom or left up to the thumb.
        EXPECT_TRUE (probe.is (c.filled.x, c.filled.y, fill)) << c.what;
        EXPECT_TRUE (probe.is (c.unfilled.x, c.unfilled.y, colours::track)) << c.what;
    }
}

TEST (TezzLookAndFeel, ANarrowFaderGetsAThumbAsWideAsItself)
{
    zuv::TezzLookAndFeel lf;
    SliderOnLook fader (lf, juce::Slider::LinearVertical, 0.0, 1.0, 0.5, 20, 200);

    // Thumb (0, 94, 20, 12), grip (2, 99, 16, 2).
    const auto probe = UiProbe::drawn (
        20, 200, kBackdrop,
        [&] (juce::Graphics& g)
        { lf.drawLinearSlider (g, 0, 0, 20, 200, 100.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, fader.slider); });
    const juce::Colour thumb (zuv::TezzLookAndFeel::kThumb);
    EXPECT_TRUE (probe.is (0, 97, thumb));
    // The looser tolerance allows for smoothing of the thumb's outermost column.
    EXPECT_TRUE (probe.is (19, 97, thumb, 3)) << "up to the right edge";
    EXPECT_TRUE (probe.is (1, 99, thumb));
    // The grip covers x 2 to 17 and rows 99 and 100. The checks take the pixels on both sides of
    // its left and right ends, so a shift of one pixel fails.
    EXPECT_TRUE (probe.is (2, 99, colours::background));
    EXPECT_TRUE (probe.is (17, 100, colours::background));
    EXPECT_TRUE (probe.is (18, 100, thumb));
    EXPECT_TRUE (probe.is (10, 102, thumb));
}

TEST (TezzLookAndFeel, ATenPixelToggleGetsAFourPixelBox)
{
    zuv::TezzLookAndFeel lf;
    for (const bool on : { true, false })
    {
        juce::ToggleButton toggle ("Link");
        toggle.setLookAndFeel (&lf);
        toggle.setSize (60, 10);
        toggle.setToggleState (on, juce::dontSendNotification);

        // Box (3, 3, 4, 4): its inner pixels are the box colour, the pixel after it is clear.
        const auto probe = UiProbe::drawn (60, 10, kBackdrop,
                                           [&] (juce::Graphics& g) { lf.drawToggleButton (g, toggle, false, false); });
        const auto box = on ? colours::glow : colours::control;
        // Only inner pixels are compared with the full colour, as the rim of so small a box may be
        // blended with the backdrop.
        EXPECT_TRUE (probe.is (4, 4, box)) << on;
        EXPECT_TRUE (probe.is (5, 5, box)) << on;
        EXPECT_TRUE (probe.is (7, 5, kBackdrop)) << on;
        EXPECT_TRUE (probe.is (2, 5, kBackdrop)) << on;
        toggle.setLookAndFeel (nullptr);
    }
}

TEST (TezzLookAndFeel, ComboTextStaysClearOfTheArrow)
{
    zuv::TezzLookAndFeel lf;
    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    // Giving the box its size makes it lay out its label, so the look must already be set.
    box.setBounds (0, 0, 200, 28);

    juce::Label* label = nullptr;
    // The combo box does not hand out its label, so it is looked up among the children.
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    // The label ends at 6 + 174 = 180 of 200 px, which leaves 20 px on the right for the arrow.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (6, 1, 174, 26));
    EXPECT_EQ (label->getFont(), zuv::labelFont (12.5f));
    box.setLookAndFeel (nullptr);
}

TEST (TezzLookAndFeel, ASliderAddedAfterTheLookWasSetGetsItsTextBoxOnceTheTreeIsTold)
{
    zuv::TezzLookAndFeel lf;
    juce::Component root;
    root.setLookAndFeel (&lf);

    // Built and filled before it joins the tree, as a panel's children are.
    juce::Component panel;
    juce::Slider slider;
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    panel.addAndMakeVisible (slider);
    root.addAndMakeVisible (panel);

    // Looked up again for every check: a slider builds a new text box when its look changes, so a
    // pointer kept from before the change could dangle.
    auto textBox = [&]() -> juce::Label*
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    };
    ASSERT_NE (textBox(), nullptr);
    EXPECT_NE (textBox()->getFont().getHeight(), 11.0f) << "the framework does not tell children added later";

    // Passes the change down through all children, so the slider inside the panel rebuilds its
    // text box with the root's look.
    root.sendLookAndFeelChange();
    ASSERT_NE (textBox(), nullptr);
    EXPECT_EQ (textBox()->getFont(), juce::Font (11.0f));
    EXPECT_EQ (textBox()->findColour (juce::Label::textColourId), colours::textDim);
    EXPECT_EQ (textBox()->findColour (juce::Label::outlineWhenEditingColourId), colours::glow);

    root.setLookAndFeel (nullptr);
}
