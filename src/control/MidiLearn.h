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
} // namespace zuv
