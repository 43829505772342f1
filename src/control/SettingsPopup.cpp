/*
 * Lays the settings panel out under its anchor, paints the frame behind it and turns a press
 * outside the panel or a plain Esc into a call of onClose. resized and childBoundsChanged place
 * the panel through panelBounds, and paint builds the frame from the bounds that result, so
 * placement has to come before painting. A null panel leaves an empty layer that can still be
 * closed.
 */
#include "control/SettingsPopup.h"

#include "ui/Colours.h"

namespace zuv
{
SettingsPopup::SettingsPopup (std::unique_ptr<SettingsPanel> p, juce::Rectangle<int> a)
    : panel (std::move (p))
    , anchor (a)
{
    setOpaque (false);
    setWantsKeyboardFocus (true);
    if (panel != nullptr)
        addAndMakeVisible (*panel);
}

SettingsPopup::~SettingsPopup()
{
    panel.reset();
}

juce::Rectangle<int> SettingsPopup::panelBounds (int popupWidth, juce::Rectangle<int> size, juce::Rectangle<int> a)
{
    const int w = size.getWidth();
    // In a 1000 px popup with a 400 px panel, an anchor ending at 980 gives x = 586, while one
    // ending at 998 asks for 604 and is held at 594. The inner jmax keeps the upper limit from
    // falling below 6 when the popup is too narrow.
    const int x = juce::jlimit (6, juce::jmax (6, popupWidth - w - 6), a.getRight() - w + 6);
    return { x, a.getBottom() + 8, w, size.getHeight() };
}

juce::Path SettingsPopup::framePath (juce::Rectangle<int> p, juce::Rectangle<int> a)
{
    juce::Path path;
    path.addRoundedRectangle (p.toFloat(), 6.0f);

    const float tipX = (float) a.getX() + (float) a.getWidth() / 2.0f;
    const float top = (float) p.getY();
    // The base sits half a pixel inside the panel's top edge so that no gap shows between pointer
    // and rectangle.
    path.addTriangle (tipX - 8.0f, top + 0.5f, tipX + 8.0f, top + 0.5f, tipX, top - 8.0f);
    return path;
}

void SettingsPopup::resized()
{
    if (panel != nullptr)
        panel->setBounds (panelBounds (getWidth(), panel->getLocalBounds(), anchor));
    repaint();
}

void SettingsPopup::childBoundsChanged (juce::Component* child)
{
    // The panel grows and shrinks with the number of MIDI inputs; its own setBounds in resized()
    // lands here too and then changes nothing.
    if (child == panel.get() && panel != nullptr
        && panel->getBounds() != panelBounds (getWidth(), panel->getLocalBounds(), anchor))
        resized();
}

void SettingsPopup::paint (juce::Graphics& g)
{
    if (panel == nullptr)
        return;

    const auto frame = framePath (panel->getBounds(), anchor);
    g.setColour (juce::Colour (0x59000000));
    g.fillPath (frame, juce::AffineTransform::translation (0.0f, 3.0f));
    g.setColour (colours::panel);
    g.fillPath (frame);
    g.setColour (colours::controlEdge);
    g.strokePath (frame, juce::PathStrokeType (1.0f));
}

void SettingsPopup::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the panel go to the panel's own controls; this sees only the rest of the layer.
    if (panel != nullptr && panel->getBounds().contains (e.getPosition()))
        return;
    if (onClose)
        onClose();
}

bool SettingsPopup::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.isKeyCode (juce::KeyPress::escapeKey)
        && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}
} // namespace zuv
