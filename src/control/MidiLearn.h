#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zuv
{
/** One thing a MIDI mapping of a control may do. */
struct LearnChoice
{
    juce::String target; ///< a parameter id, or an action target (MidiMapper::actionTarget)
    int mode = 0;        ///< the mapping mode (MidiMapper::Mode)
    float value = 0.0f;  ///< SetValue's value in the parameter's units; 0 otherwise
    juce::String name;   ///< shown when a control has several choices; empty for a single one

    bool operator== (const LearnChoice&) const = default;
};

/** The component property that marks a control as learnable: an array of objects with the keys
    "target", "mode", "value" and "name", one per choice, in order. A control whose array is not
    empty is learnable, and its children are not searched for more. */
extern const juce::Identifier kLearnChoicesProperty;

/** Tags a control with one choice {target, mode, 0, ""}. [message thread] */
void tagLearnable (juce::Component& control, const juce::String& target, int mode);

/** Tags a control with its choices, replacing any earlier tag. [message thread] */
void tagLearnableMenu (juce::Component& control, const std::vector<LearnChoice>& choices);

/** A control's choices as tagged; empty when it is not learnable. Missing keys read as empty
    texts and zeros. [message thread] */
std::vector<LearnChoice> learnChoicesOf (const juce::Component& control);

/** A learnable control found in the editor's tree, with its choices as they were when learn mode
    began. The control is held by a safe pointer: panels rebuild and views switch while learn mode
    is on, and a control deleted meanwhile reads as null and is passed over. */
struct Learnable
{
    juce::Component::SafePointer<juce::Component> component;
    std::vector<LearnChoice> choices;
};

/** Appends the learnable controls under root, depth first in child order: a child whose visible
    flag is clear, or that is listed in excluded, is skipped with everything under it; a tagged
    child is taken and its own children are not searched; an untagged one is searched.
    [message thread] */
void collectLearnables (juce::Component& root, std::vector<Learnable>& out, const std::vector<const juce::Component*>& excluded);

/** Whether control and each of its parents up to (not including) root have their visible flag
    set; false for a control that is no longer inside root. Not isShowing(), which also asks for
    a window on the desktop: that is false in every headless paint and while the window is
    minimised, and learn mode must behave the same in both. [message thread] */
bool isVisibleWithin (const juce::Component& control, const juce::Component* root);
} // namespace zuv
