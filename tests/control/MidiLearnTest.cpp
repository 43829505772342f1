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

    auto* partial = new juce::DynamicObject();
    partial->setProperty ("target", "gain_a");
    plain.getProperties().set (zuv::kLearnChoicesProperty, juce::Array<juce::var> { juce::var (partial), juce::var ("junk") });
    EXPECT_EQ (zuv::learnChoicesOf (plain), (std::vector<LearnChoice> { { "gain_a", 0, 0.0f, {} }, {} }));
}
