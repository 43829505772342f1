/*
 * Paints the learn mode veil and turns clicks into calls on the mapper. A click runs from
 * mouseDown to handleClick, which tries the banner, then the control under the point, then empty
 * space; the mapper is called directly or from a menu's callback. Painting asks the mapper afresh
 * for each shown control's mapping text and armed state, so only rendered images are cached here.
 * Since the mapper can also change without a click, repaintIfMoved compares a number made from its
 * state with the one last stored.
 */
#include "control/LearnOverlay.h"

#include "ui/Colours.h"
#include "ui/LabelFont.h"
#include "ui/Presenter.h"

#include <cmath>

namespace zuv
{
namespace
{
const juce::Colour kVeil { 0x66000000 };
const juce::Colour kLabelBox { 0xE0101418 };
const juce::Colour kBannerFill { 0xF0101114 };
constexpr float kCorner = 4.0f;

/** Adds the ring a stroke of thickness along the rounded rectangle would cover: the outer edge,
    and the inner one mirrored so it winds the other way. Filled with the non-zero rule, rings
    that overlap stay filled where a stroke would be. */
void addRing (juce::Path& path, juce::Rectangle<float> r, float corner, float thickness)
{
    const float half = thickness * 0.5f;
    path.addRoundedRectangle (r.expanded (half), corner + half);

    const auto inner = r.reduced (half);
    // When the stroke is as thick as the rectangle there is no inside left, and the ring stays a
    // solid shape.
    if (inner.isEmpty())
        return;
    juce::Path hole;
    hole.addRoundedRectangle (inner, juce::jmax (corner - half, 0.0f));
    // Mirroring about its own centre leaves the symmetric shape where it is and only reverses its
    // winding, so inside the hole the two windings cancel to zero and nothing is filled.
    hole.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, inner.getCentreX(), inner.getCentreY()));
    path.addPath (hole);
}
} // namespace

LearnOverlay::LearnOverlay (MidiMapper& m)
    : mapper (m)
    , mappedPen (makePen (colours::deckB))
    , unmappedPen (makePen (colours::textDim.withAlpha ((juce::uint8) 0x99)))
{
    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (true, false);
}

juce::Rectangle<int> LearnOverlay::doneArea (juce::Rectangle<int> b)
{
    const juce::Rectangle<int> inner { b.getX() + 4, b.getY() + 4, juce::jmax (b.getWidth() - 8, 0),
                                       juce::jmax (b.getHeight() - 8, 0) };
    const int w = juce::jmin (inner.getWidth(), 80);
    // A banner 600 px wide at x 0 has an inner width of 592, so 512 px are trimmed and DONE covers
    // x 516 to 596.
    return inner.withTrimmedLeft (inner.getWidth() - w);
}

bool LearnOverlay::isPopupClick (const juce::ModifierKeys& mods) noexcept
{
    return mods.isRightButtonDown() || (mods.isLeftButtonDown() && mods.isCtrlDown());
}

juce::String LearnOverlay::labelFor (const Learnable& learnable) const
{
    const auto& choices = learnable.choices;
    if (choices.size() == 1)
        return mapper.describe (choices[0].target, choices[0].mode, choices[0].value);

    juce::StringArray parts;
    for (const auto& choice : choices)
        if (const auto text = mapper.describe (choice.target, choice.mode, choice.value); text.isNotEmpty())
            parts.add (choice.name + ": " + text);
    return parts.joinIntoString ("  ");
}

bool LearnOverlay::isShown (const Learnable& learnable) const
{
    return learnable.component != nullptr && isVisibleWithin (*learnable.component, getParentComponent());
}

bool LearnOverlay::isArmed (const Learnable& learnable) const
{
    for (const auto& choice : learnable.choices)
        if (mapper.isArmedFor (choice.target, choice.mode, choice.value))
            return true;
    return false;
}

juce::Rectangle<int> LearnOverlay::outlineOf (const juce::Component& control) const
{
    // The conversion lets a control sit at any depth in the editor and still be compared with
    // points in the overlay's own coordinates.
    return getLocalArea (&control, control.getLocalBounds());
}

const Learnable* LearnOverlay::learnableAt (juce::Point<int> point) const
{
    const Learnable* best = nullptr;
    int64_t bestArea = 0;
    for (const auto& learnable : learnables)
    {
        if (! isShown (learnable))
            continue;
        const auto area = outlineOf (*learnable.component);
        if (! area.contains (point))
            continue;
        // Taking the smallest area keeps a control reachable when it lies on a larger learnable
        // one: a 20 x 20 knob (400) wins over the 100 x 60 panel (6000) around it.
        const auto size = (int64_t) area.getWidth() * area.getHeight();
        if (best == nullptr || size < bestArea)
        {
            best = &learnable;
            bestArea = size;
        }
    }
    return best;
}

int LearnOverlay::repaintState() const noexcept
{
    // Doubling the count leaves the lowest bit free for the learning flag, so the two cannot be
    // confused: count 3 gives 6 when idle and 7 while learning, and count 4 starts at 8.
    return (mapper.learning.load() ? 1 : 0) + 2 * mapper.changeCount.load();
}

bool LearnOverlay::repaintIfMoved()
{
    const int state = repaintState();
    if (state == lastState)
        return false;
    // Storing the state here means that a later check, after a click has already repainted, does
    // not repaint again for the same change.
    lastState = state;
    repaint();
    return true;
}

void LearnOverlay::mouseDown (const juce::MouseEvent& e)
{
    handleClick (e.getPosition(), isPopupClick (e.mods));
}

void LearnOverlay::handleClick (juce::Point<int> point, bool popup)
{
    // The banner is its own place: only DONE acts there, and a click beside it is not a disarm.
    if (banner.contains (point))
    {
        if (doneArea (banner).contains (point) && onDone)
            onDone();
        return;
    }

    if (const auto* hit = learnableAt (point))
    {
        if (hit->choices.size() > 1)
        {
            // Opening the menu leaves the mapper as it is. Its callback makes the change and does
            // its own repaint check, because the one at the end of this function may have run by
            // then.
            showChoicesMenu (*hit, popup);
        }
        else
        {
            const auto& choice = hit->choices[0];
            if (popup)
            {
                // Any learn in progress is dropped first, whichever control it was armed for;
                // otherwise the next controller message could map the control that has just been
                // cleared.
                mapper.cancelLearn();
                mapper.remove (choice.target, choice.mode, choice.value);
            }
            else if (isArmed (*hit))
            {
                mapper.cancelLearn(); // a second click on the armed control
            }
            else
            {
                mapper.arm (choice.target, choice.mode, choice.value);
            }
        }
    }
    else
    {
        // Both kinds of click disarm here, before the menu opens, so dismissing the menu does not
        // bring the learn back.
        mapper.cancelLearn();
        if (popup)
            showRemoveAllMenu();
    }

    repaintIfMoved();
}

void LearnOverlay::showChoicesMenu (const Learnable& learnable, bool popup)
{
    MenuModel menu;
    menu.target = learnable.component.getComponent();
    for (size_t i = 0; i < learnable.choices.size(); ++i)
    {
        const auto& choice = learnable.choices[i];
        const auto mapped = mapper.describe (choice.target, choice.mode, choice.value);
        auto text = juce::String (popup ? "Remove " : "Learn ") + choice.name;
        if (mapped.isNotEmpty())
            text << "  [" << mapped << "]";
        // Ids start at 1 because 0 stands for a dismissed menu, and the callback subtracts the 1
        // again. When removing, a choice without a mapping is listed but cannot be picked.
        menu.items.push_back (MenuItem::item ((int) i + 1, text, ! popup || mapped.isNotEmpty()));
    }

    // The answer comes later: it counts only while both the overlay and the control are there.
    juce::Component::SafePointer<LearnOverlay> self (this);
    auto control = learnable.component;
    // The choices are copied into the callback, so it does not depend on the learnable reference
    // after this function has returned.
    Presenter::current().showMenu (menu,
                                   [self, control, choices = learnable.choices, popup] (int id)
                                   {
                                       if (self == nullptr || control == nullptr || id < 1 || id > (int) choices.size())
                                           return;
                                       const auto& choice = choices[(size_t) id - 1];
                                       if (popup)
                                           self->mapper.remove (choice.target, choice.mode, choice.value);
                                       else
                                           self->mapper.arm (choice.target, choice.mode, choice.value);
                                       self->repaintIfMoved();
                                   });
}

void LearnOverlay::showRemoveAllMenu()
{
    MenuModel menu;
    menu.items.push_back (MenuItem::item (1, kRemoveAllText, ! mapper.mappings.empty()));

    juce::Component::SafePointer<LearnOverlay> self (this);
    Presenter::current().showMenu (menu,
                                   [self] (int id)
                                   {
                                       if (self == nullptr || id != 1)
                                           return;
                                       self->mapper.clear();
                                       self->repaintIfMoved();
                                   });
}

LearnOverlay::OutlinePen LearnOverlay::makePen (juce::Colour colour)
{
    // The ring of a template outline at (1, 1, 10, 10): each 5 x 5 corner holds the curve, and
    // between them the ring is straight, half a pixel either side of the outline's edge.
    juce::Image ring (juce::Image::ARGB, 12, 12, true);
    {
        juce::Graphics g (ring);
        juce::Path path;
        addRing (path, { 1.0f, 1.0f, 10.0f, 10.0f }, kCorner, 1.0f);
        g.setColour (colour);
        g.fillPath (path);
    }
    OutlinePen pen;
    // A 1 px ring centred on a whole-pixel edge half covers the pixel on either side: here the
    // left side runs from 0.5 to 1.5, touching columns 0 and 1. A band 2 px wide at half alpha
    // gives the same pixels.
    pen.band = colour.withMultipliedAlpha (0.5f);
    const juce::Point<int> corners[] = { { 0, 0 }, { 7, 0 }, { 0, 7 }, { 7, 7 } };
    for (size_t i = 0; i < 4; ++i)
    {
        pen.corners[i] = juce::Image (juce::Image::ARGB, 5, 5, true);
        juce::Graphics g (pen.corners[i]);
        // Drawing the ring shifted back by the corner's position cuts out its 5 x 5 piece: for {
        // 7, 0 }, columns 7 to 11 land on 0 to 4.
        g.drawImageAt (ring, -corners[i].x, -corners[i].y);
    }
    return pen;
}

void LearnOverlay::drawOutline (juce::Graphics& g, const OutlinePen& pen, juce::Rectangle<int> r)
{
    const int x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    if (w < 10 || h < 10) // the corners would meet: the path itself
    {
        juce::Path path;
        addRing (path, r.toFloat(), kCorner, 1.0f);
        // The band colour holds half the alpha, so doubling it restores the full colour, apart
        // from rounding.
        g.setColour (pen.band.withMultipliedAlpha (2.0f));
        g.fillPath (path);
        return;
    }

    // Images are drawn with the context's current opacity, which an earlier translucent colour
    // would otherwise lower.
    g.setOpacity (1.0f);
    g.drawImageAt (pen.corners[0], x - 1, y - 1);
    g.drawImageAt (pen.corners[1], x + w - 4, y - 1);
    g.drawImageAt (pen.corners[2], x - 1, y + h - 4);
    g.drawImageAt (pen.corners[3], x + w - 4, y + h - 4);

    // The bands must fill exactly the gaps between the corners, as overlapping translucent pixels
    // would show darker or brighter. With x 0 and w 30 the corners take columns -1 to 3 and 26 to
    // 30, and the top band takes 4 to 25.
    g.setColour (pen.band);
    g.fillRect (x + 4, y - 1, w - 8, 2);
    g.fillRect (x + 4, y + h - 1, w - 8, 2);
    g.fillRect (x - 1, y + 4, 2, h - 8);
    g.fillRect (x + w - 1, y + 4, 2, h - 8);
}

const juce::Image& LearnOverlay::labelImage (size_t index, const juce::String& text, float outlineWidth)
{
    // Entries match learnables by index. Growing the list may move them, so a returned reference
    // should be used before the next call, as paint does.
    if (labelImages.size() < learnables.size())
        labelImages.resize (learnables.size());
    auto& cached = labelImages[index];

    const auto font = labelFont (9.5f);
    // The text is measured only when it changes. Dropping the image as well forces a redraw even
    // if the new text comes out at the same width.
    if (cached.text != text || cached.image.isNull())
    {
        cached.text = text;
        cached.textWidth = font.getStringWidthFloat (text);
        cached.image = {};
    }

    // The box fits the text plus 8 px, but is no wider than the outline or 40 px, whichever is
    // larger. A text of 52.3 px asks for 61; over an outline of 30 px it gets 40, and the text is
    // squeezed to fit.
    const int width = (int) juce::jmin (std::ceil (cached.textWidth) + 8.0f, juce::jmax (40.0f, outlineWidth));
    if (cached.image.isNull() || cached.image.getWidth() != width)
    {
        cached.image = juce::Image (juce::Image::ARGB, juce::jmax (width, 1), 13, true);
        juce::Graphics g (cached.image);
        g.setColour (kLabelBox);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, 13.0f, 3.0f);
        g.setColour (colours::text);
        g.setFont (font);
        g.drawFittedText (text, { 0, 0, width, 13 }, juce::Justification::centred, 1, 0.7f);
    }
    return cached.image;
}

void LearnOverlay::paint (juce::Graphics& g)
{
    g.fillAll (kVeil);

    for (size_t i = 0; i < learnables.size(); ++i)
    {
        const auto& learnable = learnables[i];
        if (! isShown (learnable))
            continue;

        // Controls have whole-pixel bounds, so every outline lies on whole pixels too.
        const auto outline = outlineOf (*learnable.component).expanded (1);
        const auto label = labelFor (learnable);

        if (isArmed (learnable))
        {
            g.setColour (colours::glow.withAlpha ((juce::uint8) 0x26));
            g.fillRoundedRectangle (outline.toFloat(), kCorner);
            g.setColour (colours::glow);
            // The armed ring is 2 px thick, unlike the 1 px pens, so it is stroked directly.
            g.drawRoundedRectangle (outline.toFloat(), kCorner, 2.0f);
        }
        else
        {
            drawOutline (g, label.isNotEmpty() ? mappedPen : unmappedPen, outline);
        }

        // The label box at the outline's top right, 7 px above it, drawn once per text and width.
        if (label.isNotEmpty())
        {
            const auto& image = labelImage (i, label, (float) outline.getWidth());
            g.setOpacity (1.0f);
            g.drawImageAt (image, outline.getRight() - image.getWidth(), outline.getY() - 7);
        }
    }

    // Without a banner area the veil and the outlines are all there is to draw.
    if (banner.isEmpty())
        return;

    const auto b = banner.toFloat();
    g.setColour (kBannerFill);
    g.fillRoundedRectangle (b, 5.0f);
    g.setColour (colours::glow);
    g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f),
                            juce::jmax (b.getHeight() - 1.0f, 0.0f), 5.0f, 1.5f);

    const auto done = doneArea (banner);
    g.setColour (colours::glow);
    g.fillRoundedRectangle (done.toFloat(), 4.0f);
    g.setColour (juce::Colours::black);
    g.setFont (labelFont (11.0f));
    g.drawText ("DONE", done, juce::Justification::centred, false);

    g.setColour (colours::text);
    g.setFont (labelFont (10.5f));
    // The text starts 12 px in and ends 102 px before the banner's right edge. DONE begins 84 px
    // before that edge, which leaves 18 px between them.
    const juce::Rectangle<int> textArea { banner.getX() + 12, banner.getY(), juce::jmax (banner.getWidth() - 114, 0),
                                          banner.getHeight() };
    g.drawFittedText (mapper.learning.load() ? kLearningText : kIdleText, textArea, juce::Justification::centred, 1, 0.7f);
}
} // namespace zuv
