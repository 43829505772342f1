/*
 * Stores the MIDI mappings a control offers as a property on the control itself, so a later walk
 * over the component tree can find them without knowing the control's type. tagLearnable and
 * tagLearnableMenu write the property, learnChoicesOf reads it back, and collectLearnables uses
 * that read to decide whether to take a child or search below it.
 */
#include "control/MidiLearn.h"

#include <algorithm>

namespace zuv
{
const juce::Identifier kLearnChoicesProperty { "midiLearnChoices" };

namespace
{
const juce::Identifier kTarget { "target" }, kMode { "mode" }, kValue { "value" }, kName { "name" };
} // namespace

void tagLearnable (juce::Component& control, const juce::String& target, int mode)
{
    tagLearnableMenu (control, { LearnChoice { target, mode, 0.0f, {} } });
}

void tagLearnableMenu (juce::Component& control, const std::vector<LearnChoice>& choices)
{
    juce::Array<juce::var> array;
    for (const auto& choice : choices)
    {
        // DynamicObject is reference counted: the var made from it below takes ownership, so
        // nothing here deletes it.
        auto* object = new juce::DynamicObject();
        object->setProperty (kTarget, choice.target);
        object->setProperty (kMode, choice.mode);
        object->setProperty (kValue, (double) choice.value);
        object->setProperty (kName, choice.name);
        array.add (juce::var (object));
    }
    control.getProperties().set (kLearnChoicesProperty, juce::var (array));
}

std::vector<LearnChoice> learnChoicesOf (const juce::Component& control)
{
    std::vector<LearnChoice> choices;
    const auto* array = control.getProperties()[kLearnChoicesProperty].getArray();
    // A control that was never tagged yields a void var, whose getArray() is null.
    if (array == nullptr)
        return choices;

    for (const auto& item : *array)
    {
        LearnChoice choice;
        if (auto* object = item.getDynamicObject())
        {
            choice.target = object->hasProperty (kTarget) ? object->getProperty (kTarget).toString() : juce::String();
            choice.mode = object->hasProperty (kMode) ? (int) object->getProperty (kMode) : 0;
            choice.value = object->hasProperty (kValue) ? (float) (double) object->getProperty (kValue) : 0.0f;
            choice.name = object->hasProperty (kName) ? object->getProperty (kName).toString() : juce::String();
        }
        // An item that is not an object still adds a default choice, so positions match the stored
        // array and the control stays learnable.
        choices.push_back (choice);
    }
    return choices;
}

// Only children are tested, so a tag on root itself is ignored.
void collectLearnables (juce::Component& root, std::vector<Learnable>& out, const std::vector<const juce::Component*>& excluded)
{
    for (auto* child : root.getChildren())
    {
        if (! child->isVisible() || std::find (excluded.begin(), excluded.end(), child) != excluded.end())
            continue;

        auto choices = learnChoicesOf (*child);
        if (choices.empty())
            collectLearnables (*child, out, excluded);
        else
            out.push_back ({ child, std::move (choices) });
    }
}

// Passing root itself as the control returns true at once, and root's own flag is not consulted.
bool isVisibleWithin (const juce::Component& control, const juce::Component* root)
{
    for (const auto* c = &control; c != root; c = c->getParentComponent())
        if (c == nullptr || ! c->isVisible())
            return false;
    return true;
}
} // namespace zuv
