/*
 * Checks how learnable controls are tagged and then found again. Tagging stores the choices as an
 * array of objects in the component's property set, and reading turns that array back into
 * LearnChoice values, so tests either go through both functions or write the raw property by hand
 * to feed in odd contents. Collecting walks the tree below a root and appends one entry per
 * outermost visible tagged control. Visibility is judged from component flags alone, so no window
 * is opened.
 */
#include "control/MidiLearn.h"

#include <gtest/gtest.h>

using zuv::LearnChoice;

TEST (MidiLearnTags, ChoicesRoundTripThroughTheComponentProperty)
{
    juce::Component browse;
    const std::vector<LearnChoice> choices { { "action:browseUp", 4, 0.0f, "Browse up (previous track)" },
                                             { "action:browseDown", 4, 0.0f, "Browse down (next track)" } };
    zuv::tagLearnableMenu (browse, choices);
    EXPECT_EQ (zuv::learnChoicesOf (browse), choices);

    // Looks past the reader at the stored form: each choice is an object with named keys, the mode
    // an int and the value a double, since juce::var has no float type.
    const auto* stored = browse.getProperties()[zuv::kLearnChoicesProperty].getArray();
    ASSERT_NE (stored, nullptr);
    ASSERT_EQ (stored->size(), 2);
    EXPECT_EQ ((*stored)[0]["target"].toString(), "action:browseUp");
    EXPECT_TRUE ((*stored)[0]["mode"].isInt());
    EXPECT_TRUE ((*stored)[0]["value"].isDouble());
    EXPECT_EQ ((*stored)[1]["name"].toString(), "Browse down (next track)");

    // A new tag replaces the old one; a SetValue choice keeps its value.
    zuv::tagLearnableMenu (browse, { { "xfCurve", 2, 1.0f, {} } });
    EXPECT_EQ (zuv::learnChoicesOf (browse), (std::vector<LearnChoice> { { "xfCurve", 2, 1.0f, {} } }));

    zuv::tagLearnable (browse, "action:play_a", 4);
    EXPECT_EQ (zuv::learnChoicesOf (browse), (std::vector<LearnChoice> { { "action:play_a", 4, 0.0f, {} } }));
}

TEST (MidiLearnTags, UntaggedAndPartialEntriesReadAsDefaults)
{
    juce::Component plain;
    EXPECT_TRUE (zuv::learnChoicesOf (plain).empty());

    // The juce::var made from this pointer shares ownership through the object's reference count,
    // so nothing deletes it by hand. The string beside it in the array is no object at all, yet it
    // still yields one default choice, so two entries come back and positions are kept.
    auto* partial = new juce::DynamicObject();
    partial->setProperty ("target", "gain_a");
    plain.getProperties().set (zuv::kLearnChoicesProperty, juce::Array<juce::var> { juce::var (partial), juce::var ("junk") });
    EXPECT_EQ (zuv::learnChoicesOf (plain), (std::vector<LearnChoice> { { "gain_a", 0, 0.0f, {} }, {} }));
}

namespace
{
/** A component tagged with one choice, named for the messages. */
std::unique_ptr<juce::Component> tagged (const char* target, int mode = 0)
{
    auto c = std::make_unique<juce::Component> (target);
    zuv::tagLearnable (*c, target, mode);
    // A juce::Component starts out invisible and addChildComponent leaves that flag alone, so
    // without this call the collector would skip the control.
    c->setVisible (true);
    return c;
}

std::unique_ptr<juce::Component> plain (const char* name)
{
    auto c = std::make_unique<juce::Component> (name);
    c->setVisible (true);
    return c;
}
} // namespace

TEST (MidiLearnCollect, FindsTheOutermostVisibleTaggedControlsInChildOrder)
{
    juce::Component root;
    // A parent does not own its children, so this list keeps them alive. It is declared after root
    // and is therefore destroyed first. Growing it moves the pointers, not the components, so
    // references returned by add stay valid.
    std::vector<std::unique_ptr<juce::Component>> keep;
    auto add = [&] (juce::Component& parent, std::unique_ptr<juce::Component> c) -> juce::Component&
    {
        // The child is attached before the move, because c is empty afterwards.
        parent.addChildComponent (*c);
        keep.push_back (std::move (c));
        return *keep.back();
    };

    // Nested tags: only the outer one counts.
    auto& outer = add (root, tagged ("gain_a"));
    add (outer, tagged ("eqHigh_a"));
    // A hidden tagged child, and a hidden panel's tagged child.
    add (root, tagged ("hidden")).setVisible (false);
    auto& hiddenPanel = add (root, plain ("hiddenPanel"));
    add (hiddenPanel, tagged ("underHidden"));
    hiddenPanel.setVisible (false);
    // An excluded subtree.
    auto& excluded = add (root, plain ("excluded"));
    add (excluded, tagged ("underExcluded"));
    // An untagged parent is searched, in its own child order; an empty array is not a tag.
    auto& panel = add (root, plain ("panel"));
    auto& fader = add (panel, tagged ("fader_a"));
    auto& empty = add (panel, plain ("emptyArray"));
    empty.getProperties().set (zuv::kLearnChoicesProperty, juce::Array<juce::var>());
    auto& underEmpty = add (empty, tagged ("underEmpty", 1));
    // Missing keys read as defaults.
    auto& partial = add (root, plain ("partial"));
    // An object without any keys still counts as a tag, unlike the empty array above, and reads as
    // one default choice.
    partial.getProperties().set (zuv::kLearnChoicesProperty, juce::Array<juce::var> { juce::var (new juce::DynamicObject()) });
    // Several choices keep their order.
    auto& browse = add (root, plain ("browse"));
    zuv::tagLearnableMenu (browse, { { "action:browseUp", 4, 0.0f, "Up" }, { "action:browseDown", 4, 0.0f, "Down" } });

    std::vector<zuv::Learnable> found { { nullptr, {} } }; // appended to, not replaced
    // Naming a component here skips it and everything below it, so underExcluded must not turn up
    // although it is visible and tagged.
    zuv::collectLearnables (root, found, { &excluded });

    using Choices = std::vector<LearnChoice>;
    const std::vector<std::pair<juce::Component*, Choices>> expected {
        { nullptr, {} },
        { &outer, { { "gain_a", 0, 0.0f, {} } } },
        { &fader, { { "fader_a", 0, 0.0f, {} } } },
        { &underEmpty, { { "underEmpty", 1, 0.0f, {} } } },
        { &partial, { {} } },
        { &browse, { { "action:browseUp", 4, 0.0f, "Up" }, { "action:browseDown", 4, 0.0f, "Down" } } },
    };
    ASSERT_EQ (found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (found[i].component.getComponent(), expected[i].first) << i;
        EXPECT_EQ (found[i].choices, expected[i].second) << i;
    }
}

TEST (MidiLearnCollect, VisibleMeansTheControlAndEveryParentUpToTheRoot)
{
    juce::Component root, panel, control, outside;
    root.addAndMakeVisible (panel);
    panel.addAndMakeVisible (control);
    outside.setVisible (true);

    EXPECT_TRUE (zuv::isVisibleWithin (control, &root)) << "no window needed";
    root.setVisible (false);
    EXPECT_TRUE (zuv::isVisibleWithin (control, &root)) << "the root's own flag is not asked";
    panel.setVisible (false);
    EXPECT_FALSE (zuv::isVisibleWithin (control, &root)) << "a hidden parent hides it";
    panel.setVisible (true);
    control.setVisible (false);
    EXPECT_FALSE (zuv::isVisibleWithin (control, &root));
    // This component's own flag is set, so the false answer comes from its parents never leading
    // to the root.
    EXPECT_FALSE (zuv::isVisibleWithin (outside, &root)) << "not inside the root";
}
