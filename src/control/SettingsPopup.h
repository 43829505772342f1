#pragma once

#include "control/SettingsPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zuv
{
/** A transparent layer over the whole editor that holds the settings panel under the gear button,
    draws the panel's frame with a pointer up to the gear, and asks to be closed on a press outside
    the panel or on Esc. It never deletes itself: onClose is the editor's, which deletes it from a
    posted call. [message thread] */
class SettingsPopup : public juce::Component
{
public:
    /** anchor: the gear button's bounds in the popup's (the editor's) coordinates. */
    SettingsPopup (std::unique_ptr<SettingsPanel> panel, juce::Rectangle<int> anchor);
    ~SettingsPopup() override;

    /** Where a panel of this size hangs in a popup of this width: its right edge 6 px right of the
        anchor's, kept 6 px inside both popup edges where it fits, 8 px below the anchor. */
    static juce::Rectangle<int> panelBounds (int popupWidth, juce::Rectangle<int> panelSize, juce::Rectangle<int> anchor);

    /** The frame: the panel's rounded rectangle with a pointer whose tip is 8 px above the panel,
        under the anchor's centre. */
    static juce::Path framePath (juce::Rectangle<int> panel, juce::Rectangle<int> anchor);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    /** Called to ask for the popup to be closed; set by the editor. */
    std::function<void()> onClose;
    std::unique_ptr<SettingsPanel> panel;
    juce::Rectangle<int> anchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPopup)
};
} // namespace zuv
