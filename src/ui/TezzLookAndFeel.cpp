/*
 * Gives the interface's standard JUCE widgets their flat dark look. The constructor fills in the
 * default colour for each widget id, and JUCE then calls the drawing methods with a widget's size
 * and state whenever it paints one. Some methods look colours up through the widget, so a colour
 * set on a single button or slider takes effect, while others take them straight from the palette.
 * The methods keep no state between calls; hover, press and enablement are read afresh each time.
 * A free function at the end paints the rounded panel background.
 */
#include "ui/TezzLookAndFeel.h"

#include "ui/Colours.h"
#include "ui/LabelFont.h"

#include <cmath>

namespace zuv
{
namespace
{
// Scales the alpha a colour already has, so 200 becomes 100 and a translucent colour stays in
// proportion. withAlpha alone would replace the alpha.
juce::Colour halfAlpha (juce::Colour c)
{
    return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (c.getAlpha() * 0.5f)));
}

/** A slider's range straddles zero: its value fill then starts in the middle. */
bool spansZero (const juce::Slider& slider)
{
    // Both comparisons are strict: -12 .. 12 straddles zero, while 0 .. 1 does not and fills from
    // its minimum.
    return slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
}

// Angles are in radians, clockwise from twelve o'clock. The radius is that of the stroke's centre
// line, so a caller that wants the outer edge at r passes r less half the width. Butt ends keep
// the stroke from running past its two angles.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}
} // namespace

TezzLookAndFeel::TezzLookAndFeel()
{
    using namespace juce;
    const auto glow66 = colours::glow.withAlpha ((uint8) 0x66);

    // These are fallbacks: findColour returns them only where a component has no colour of its own
    // for the id. Fully transparent entries suppress the outline or background that JUCE would
    // otherwise draw.
    setColour (ResizableWindow::backgroundColourId, colours::background);
    setColour (Label::textColourId, colours::text);
    setColour (Slider::textBoxTextColourId, colours::textDim);
    setColour (Slider::textBoxOutlineColourId, Colour (0x00000000));
    setColour (Slider::textBoxBackgroundColourId, Colour (0x00000000));
    setColour (Slider::textBoxHighlightColourId, glow66);
    setColour (TextEditor::backgroundColourId, colours::control);
    setColour (TextEditor::textColourId, colours::text);
    setColour (TextEditor::highlightColourId, glow66);
    setColour (CaretComponent::caretColourId, colours::glow);
    setColour (ComboBox::backgroundColourId, colours::control);
    setColour (ComboBox::outlineColourId, Colour (0x00000000));
    setColour (ComboBox::textColourId, colours::text);
    setColour (ComboBox::arrowColourId, colours::glow);
    setColour (PopupMenu::backgroundColourId, colours::panel);
    setColour (PopupMenu::textColourId, colours::text);
    setColour (PopupMenu::highlightedBackgroundColourId, colours::glow.withAlpha ((uint8) 0x59));
    setColour (PopupMenu::highlightedTextColourId, Colour (0xFFFFFFFF));
    setColour (TextButton::buttonColourId, colours::control);
    setColour (TextButton::buttonOnColourId, colours::glow);
    setColour (TextButton::textColourOffId, colours::text);
    setColour (TextButton::textColourOnId, Colour (0xFF111213)); // dark text on a lit button
    setColour (ToggleButton::textColourId, colours::text);
    setColour (ToggleButton::tickColourId, colours::glow);
    setColour (TooltipWindow::backgroundColourId, colours::panelTop);
    setColour (TooltipWindow::textColourId, colours::text);
    setColour (TooltipWindow::outlineColourId, colours::controlEdge);
    setColour (AlertWindow::backgroundColourId, colours::panel);
    setColour (AlertWindow::textColourId, colours::text);
}

TezzLookAndFeel::~TezzLookAndFeel() = default;

void TezzLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                            bool highlighted, bool down)
{
    const bool on = button.getToggleState();
    auto c = on ? button.findColour (juce::TextButton::buttonOnColourId) : backgroundColour;

    // The order sets the priority: disabled hides any press or hover, and a press wins over the
    // hover that usually accompanies it. A lit button darkens when pressed because it is already
    // bright; an unlit one brightens.
    if (! button.isEnabled())
        c = halfAlpha (c);
    else if (down)
        c = on ? c.darker (0.2f) : c.brighter (0.25f);
    else if (highlighted)
        c = on ? c.brighter (0.1f) : c.brighter (0.12f);

    g.setColour (c);
    // The 1.5 px inset leaves a gap between adjoining buttons, and the clamps stop a button under
    // 3 px from getting a negative size.
    g.fillRoundedRectangle (1.5f, 1.5f, (float) juce::jmax (button.getWidth() - 3, 0),
                            (float) juce::jmax (button.getHeight() - 3, 0), 2.0f);
}

void TezzLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto c = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    if (! button.isEnabled())
        c = c.withAlpha ((juce::uint8) 0x59);

    const int h = button.getHeight();
    g.setColour (c);
    // The text scales with the button up to a cap: a height of 20 px gives 9.2, and from 27 px on
    // it stays at 12.
    g.setFont (labelFont (juce::jmin ((float) h * 0.46f, 12.0f)));
    g.drawText (button.getButtonText().toUpperCase(),
                juce::Rectangle<int> (4, 0, juce::jmax (button.getWidth() - 8, 0), juce::jmax (h, 0)),
                juce::Justification::centred, true);
}

void TezzLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    // The box leaves 3 px above and below until it reaches 12 px: a height of 14 gives 8. At 6 px
    // or less nothing is left and the box is skipped.
    const float side = (float) juce::jmin (h - 6, 12);

    if (side > 0.0f)
    {
        auto box = button.getToggleState() ? button.findColour (juce::ToggleButton::tickColourId)
                                           : (highlighted ? colours::control.brighter (0.15f) : colours::control);
        g.setColour (box);
        g.fillRoundedRectangle (3.0f, (float) h * 0.5f - side * 0.5f, side, side, 2.0f);
    }

    // The box starts at x = 3, so the text follows 7 px after its right edge: a 12 px box ends at
    // 15 and the text starts at 22.
    const int textX = (int) side + 10;
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (labelFont (12.0f));
    g.drawText (button.getButtonText().toUpperCase(), juce::Rectangle<int> (textX, 0, juce::jmax (w - textX, 0), h),
                juce::Justification::centredLeft, true);
}

void TezzLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // Slightly lighter than the colour fillPanel uses, so a menu stands out from a panel beneath
    // it.
    g.fillAll (colours::panel.brighter (0.05f));
}

void TezzLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Passing true counts the mouse over child components too. The label covers most of the box,
    // so without it the highlight would vanish over the text.
    g.setColour (box.isMouseOver (true) ? colours::control.brighter (0.12f) : colours::control);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0), 2.0f);

    const float w = (float) width, mid = (float) height * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (w - 18.0f, mid - 2.0f, w - 10.0f, mid - 2.0f, w - 14.0f, mid + 3.0f);
    g.setColour (colours::textDim);
    g.fillPath (arrow);
}

juce::Font TezzLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return labelFont (12.5f);
}

void TezzLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 20 px free on the right for the arrow drawComboBox paints: in a 100 px box the label
    // spans 6 .. 80 and the arrow 82 .. 90. Change the two together.
    label.setBounds (6, 1, box.getWidth() - 26, box.getHeight() - 2);

    const auto font = getComboBoxFont (box);
    if (label.getFont() != font)
        label.setFont (font);
}

void TezzLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Every style other than LinearVertical is drawn as a horizontal slider.
    const bool vertical = style == juce::Slider::LinearVertical;
    const bool enabled = slider.isEnabled();
    const auto fill = enabled ? slider.findColour (juce::Slider::trackColourId) : colours::textDim;
    const auto thumb = juce::Colour (enabled && slider.isMouseOverOrDragging() ? kThumbHot : kThumb);

    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    const float cx = fx + fw / 2.0f, cy = fy + fh / 2.0f;
    // For linear sliders JUCE passes the thumb's position as a pixel coordinate, not as a
    // proportion.
    const float p = sliderPos;

    g.setColour (colours::textDim.withAlpha ((juce::uint8) 0x66));
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven marks divide the travel into tenths, with longer ones at both ends and the
        // middle.
        const float len = (i == 0 || i == 5 || i == 10) ? 6.0f : 4.0f;
        if (vertical)
            g.fillRect (cx - 12.0f, fy + (float) i * fh / 10.0f, len, 1.0f);
        else
            g.fillRect (fx + (float) i * fw / 10.0f, cy - 12.0f, 1.0f, len);
    }

    g.setColour (colours::track);
    if (vertical)
        g.fillRect (cx - 1.5f, fy, 3.0f, fh);
    else
        g.fillRect (fx, cy - 1.5f, fw, 3.0f);

    // The fill starts at the minimum, which is the bottom of a vertical slider as y grows
    // downwards, or at the middle of the track for a range across zero. The minimum and absolute
    // difference below let it extend either way: from an origin of 60, a position of 35 fills 35
    // .. 60.
    const float origin = spansZero (slider) ? (vertical ? cy : cx) : (vertical ? fy + fh : fx);
    g.setColour (fill);
    if (vertical)
        g.fillRect (cx - 1.5f, juce::jmin (p, origin), 3.0f, std::abs (p - origin));
    else
        g.fillRect (juce::jmin (p, origin), cy - 1.5f, std::abs (p - origin), 3.0f);

    juce::Rectangle<float> body, grip;
    if (vertical)
    {
        // The thumb is centred on the position and narrows with a slim slider. Its grip line
        // covers p - 1 .. p + 1, so it marks the exact value.
        const float tw = juce::jmin (26.0f, fw);
        body = { cx - tw / 2.0f, p - 6.0f, tw, 12.0f };
        grip = { body.getX() + 2.0f, body.getY() + 5.0f, tw - 4.0f, 2.0f };
    }
    else
    {
        const float th = juce::jmin (26.0f, fh);
        body = { p - 6.0f, cy - th / 2.0f, 12.0f, th };
        grip = { body.getX() + 5.0f, body.getY() + 2.0f, 2.0f, th - 4.0f };
    }

    g.setColour (thumb);
    g.fillRoundedRectangle (body, 1.5f);
    g.setColour (colours::background);
    g.fillRect (grip);
}

void TezzLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const bool enabled = slider.isEnabled();
    const float s = (float) juce::jmin (width, height);
    // The knob is a centred square with a 3 px margin. An 80 by 60 area gives s = 60, r = 27 and a
    // centre at 40, 30 from the area's corner.
    const float r = juce::jmax (s - 6.0f, 0.0f) / 2.0f;
    const float cx = (float) x + ((float) width - s) / 2.0f + 3.0f + r;
    const float cy = (float) y + ((float) height - s) / 2.0f + 3.0f + r;

    // Here the position is a proportion, 0 .. 1, which maps linearly onto the angle range.
    const float a = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const float w = 0.13f * r < 2.0f ? 2.0f : juce::jmin (0.13f * r, 3.5f);
    const float arcRadius = r - w / 2.0f;

    if (arcRadius > 0.0f)
    {
        g.setColour (colours::track);
        strokeArc (g, cx, cy, arcRadius, rotaryStartAngle, rotaryEndAngle, w);

        const float origin = spansZero (slider) ? (rotaryStartAngle + rotaryEndAngle) / 2.0f : rotaryStartAngle;
        // At the origin there is no arc to show, so a near-zero sweep is not stroked.
        if (std::abs (a - origin) > 0.001f)
        {
            g.setColour (enabled ? slider.findColour (juce::Slider::rotarySliderFillColourId) : colours::textDim);
            strokeArc (g, cx, cy, arcRadius, juce::jmin (a, origin), juce::jmax (a, origin), w);
        }
    }

    // The body sits inside the ring with a gap of at least 2 px. With r = 20 the ring is 2.6 wide
    // and the gap 2.4, leaving 15. At a size of 14 px or less no body remains and only the ring is
    // drawn.
    const float bodyRadius = r - w - juce::jmax (0.12f * r, 2.0f);
    if (bodyRadius <= 0.0f)
        return;

    const bool hot = enabled && slider.isMouseOverOrDragging();
    g.setColour (hot ? colours::control.brighter (0.12f) : colours::control);
    g.fillEllipse (cx - bodyRadius, cy - bodyRadius, bodyRadius * 2.0f, bodyRadius * 2.0f);

    // With the angle clockwise from the top, x takes the sine and y the negated cosine, as y grows
    // downwards: an angle of 0 points straight up.
    const float sinA = std::sin (a), cosA = std::cos (a);
    const juce::Line<float> pointer (cx + 0.25f * bodyRadius * sinA, cy - 0.25f * bodyRadius * cosA, cx + bodyRadius * sinA,
                                     cy - bodyRadius * cosA);
    g.setColour (enabled ? colours::text : colours::textDim);
    g.drawLine (pointer, juce::jmax (0.14f * bodyRadius, 2.0f));
}

juce::Label* TezzLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    const juce::Font font (11.0f); // the plain default sans: numbers read better unkerned
    if (label->getFont() != font)
        label->setFont (font);

    // Set after the base call and on the label itself, so these replace what the base class put
    // there. The outline becomes visible only while the value is being edited.
    label->setColour (juce::Label::textColourId, colours::textDim);
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::outlineWhenEditingColourId, colours::glow);
    return label;
}

void fillPanel (juce::Graphics& g, int width, int height)
{
    g.setColour (colours::panel);
    // The half-pixel inset keeps the shape within the bounds: a width of 100 covers 0.5 .. 99.5.
    // The corners stay unpainted, so what lies behind shows through them.
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 3.0f);
}
} // namespace zuv
