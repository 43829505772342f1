#pragma once

#include "control/MidiLearn.h"
#include "control/MidiMapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace zuv
{
/** The veil laid over the whole editor in MIDI learn mode. It outlines every learnable control
    with its current mapping, arms a control on a click (the mapper then captures the next
    controller message), removes mappings on a popup click, and holds the banner with the
    instructions and DONE.

    It takes every click over the editor itself, so no control beneath reacts while learn mode
    is on, and never takes the keyboard focus: Esc goes to the editor. The learn state lives in
    the mapper and is changed only through its arm, cancelLearn, remove and clear. The editor
    repaints the overlay when repaintState() moved (a controller message completing a learn on
    the mapper's timer is seen that way); a click does the same check at once.

    Controls are held by safe pointers and counted visible only while they and every parent up to
    the overlay's own parent have their visible flag (isVisibleWithin): a control deleted or
    hidden during learn mode is neither painted nor hit, and a menu answered after its control or
    the overlay has gone does nothing. [message thread] */
class LearnOverlay : public juce::Component
{
public:
    explicit LearnOverlay (MidiMapper& mapper);

    /** The strip with the instructions and DONE, in the overlay's coordinates; the editor places
        it (EditorLayout::learnBanner). */
    juce::Rectangle<int> banner;
    /** Called when DONE is clicked; the editor leaves learn mode from a posted call, since the
        overlay must not be deleted inside its own mouse handler. */
    std::function<void()> onDone;
    /** The controls collected when learn mode began; fixed for the overlay's life. */
    std::vector<Learnable> learnables;

    /** The area of the banner that finishes learn mode: the banner shrunk by 4 px on every side
        (never below zero), its rightmost 80 px. */
    static juce::Rectangle<int> doneArea (juce::Rectangle<int> banner);

    /** A click that removes mappings: the right button, or the left one with Ctrl. Spelled out
        because the framework's popup test is the right button alone on Linux. */
    static bool isPopupClick (const juce::ModifierKeys& mods) noexcept;

    /** The text of a learnable's mappings: one choice as the mapper describes it ("CC 7",
        "Note C3 ch2"); several as "name: description" of each mapped choice, joined by two
        spaces. Empty when nothing is mapped. */
    juce::String labelFor (const Learnable& learnable) const;

    /** What a click at point (overlay coordinates) does: DONE, nothing elsewhere in the banner;
        otherwise arm, disarm, remove or a menu for the smallest visible control under the point
        (the first of equal ones), and on empty space a disarm and, for a popup click, the menu
        with "Remove all MIDI mappings". Menus go through Presenter::current(). */
    void handleClick (juce::Point<int> point, bool popup);

    /** The smallest visible learnable whose bounds contain point, the first of equal areas; null
        when there is none. */
    const Learnable* learnableAt (juce::Point<int> point) const;

    /** Whether one of the learnable's choices is the armed one. */
    bool isArmed (const Learnable& learnable) const;

    /** Whether the control is still there and visible up to the overlay's parent. */
    bool isShown (const Learnable& learnable) const;

    /** learning (0 or 1) + 2 x the mapper's change count: it moves with every change of the
        mappings or of the learn state. */
    int repaintState() const noexcept;
    /** Repaints when repaintState() differs from the state last painted, and stores it; true
        when it repainted. */
    bool repaintIfMoved();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    static constexpr const char* kIdleText = "MIDI LEARN: click a control to map it. Right-click removes. Esc / DONE: finish";
    static constexpr const char* kLearningText =
        "Now move a knob / fader or press a button on your MIDI controller (Esc: cancel)";
    static constexpr const char* kRemoveAllText = "Remove all MIDI mappings";

private:
    /** A 1 px outline with rounded corners drawn from four pre-rendered corners and four
        straight bands: the pixels a filled ring path gives, at a fraction of its cost, which
        matters with 150 outlines in every paint. */
    struct OutlinePen
    {
        std::array<juce::Image, 4> corners; ///< top left, top right, bottom left, bottom right
        juce::Colour band;                  ///< the colour at half cover, for the straight parts
    };

    /** A label box and its text as drawn, kept while the text and the width stay. */
    struct LabelImage
    {
        juce::String text;
        float textWidth = 0.0f;
        juce::Image image;
    };

    void showChoicesMenu (const Learnable& learnable, bool popup);
    void showRemoveAllMenu();
    juce::Rectangle<int> outlineOf (const juce::Component& control) const;
    static OutlinePen makePen (juce::Colour colour);
    static void drawOutline (juce::Graphics& g, const OutlinePen& pen, juce::Rectangle<int> outline);
    const juce::Image& labelImage (size_t index, const juce::String& text, float outlineWidth);

    MidiMapper& mapper;
    int lastState = -1; ///< the repaint state last painted
    const OutlinePen mappedPen, unmappedPen;
    std::vector<LabelImage> labelImages; ///< by learnable

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LearnOverlay)
};
} // namespace zuv
