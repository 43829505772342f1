/*
 * Builds the knob, fader and button widgets on a test host's parameters and checks the binding in
 * both directions. A click has to reach the parameter, and a parameter change has to reach the
 * widget. Both may travel through the message loop, so those checks pump messages until the result
 * shows or the wait gives up.
 */
#include "control/MidiLearn.h"
#include "control/MidiTestHost.h"
#include "support/MessagePump.h"
#include "ui/Colours.h"
#include "ui/Fader.h"
#include "ui/Knob.h"
#include "ui/ParamButton.h"

#include <gtest/gtest.h>

#include <thread>

using zuv::LearnChoice;
using zuv::test::MidiTestHost;

TEST (ParameterWidgets, WithoutTheirParameterTheyStillWorkAndBindNothing)
{
    // Declared before the widgets and so destroyed after them, as they are built on its
    // parameters.
    MidiTestHost host;
    zuv::Knob knob (host.parameters, "noSuchId", "Gain", zuv::colours::deckA);
    zuv::ParamButton button (host.parameters, "noSuchId", "K", zuv::colours::deckA);

    // 7 fits the framework's default slider range of 0 to 10, so it is kept unclamped.
    knob.slider.setValue (7.0);
    EXPECT_EQ (knob.slider.getValue(), 7.0) << "turns on the slider's own range";
    EXPECT_FALSE (knob.slider.isDoubleClickReturnEnabled()) << "no default to return to";

    EXPECT_FALSE (button.isAttached());
    EXPECT_TRUE (button.getClickingTogglesState());
    // triggerClick only posts the click; the toggle state changes once messages are pumped.
    button.triggerClick();
    EXPECT_TRUE (zuv::test::pumpUntil ([&] { return button.getToggleState(); }));
}

TEST (ParameterWidgets, BoundToTheirParameterTheyTakeItsRangeDefaultAndValue)
{
    MidiTestHost host;
    zuv::Knob knob (host.parameters, "gain_a", "Gain", zuv::colours::deckA);
    zuv::Fader fader (host.parameters, "fader_b", true, zuv::colours::deckB);
    zuv::ParamButton button (host.parameters, "killLow_a", "K", zuv::colours::deckA);

    const auto& gain = host.param ("gain_a");
    EXPECT_EQ (knob.slider.getMinimum(), gain.getNormalisableRange().start);
    EXPECT_EQ (knob.slider.getMaximum(), gain.getNormalisableRange().end);
    EXPECT_TRUE (knob.slider.isDoubleClickReturnEnabled());
    // The parameter keeps its default as a 0 to 1 value, while the slider works in real units, so
    // it is converted before comparing.
    EXPECT_FLOAT_EQ ((float) knob.slider.getDoubleClickReturnValue(), gain.convertFrom0to1 (gain.getDefaultValue()));
    EXPECT_TRUE (fader.isDoubleClickReturnEnabled());
    EXPECT_EQ (fader.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (knob.caption.getText(), "GAIN");

    EXPECT_TRUE (button.isAttached());
    button.triggerClick();
    EXPECT_TRUE (zuv::test::pumpUntil ([&] { return host.param ("killLow_a").getValue() > 0.5f; }))
        << "a click sets the parameter";
}

TEST (ParameterWidgets, FollowAParameterSetFromAnotherThread)
{
    MidiTestHost host;
    zuv::Fader fader (host.parameters, "fader_a", true, zuv::colours::deckA);
    zuv::ParamButton button (host.parameters, "cue_a", "CUE", zuv::colours::cue);
    auto& faderParam = host.param ("fader_a");

    std::thread automation (
        [&]
        {
            faderParam.setValueNotifyingHost (0.25f);
            host.param ("cue_a").setValueNotifyingHost (1.0f);
        });
    // Joining first means both values are set before any message is pumped. What remains to wait
    // for is the widgets catching up on the message thread.
    automation.join();

    const double expected = faderParam.convertFrom0to1 (0.25f);
    // One wait covers both widgets, since they may be updated in different turns of the loop.
    EXPECT_TRUE (zuv::test::pumpUntil ([&] { return std::abs (fader.getValue() - expected) < 1e-6 && button.getToggleState(); }))
        << fader.getValue();
}

TEST (ParameterWidgets, EachTagsItselfForMidiLearn)
{
    MidiTestHost host;
    zuv::Knob knob (host.parameters, "eqMid_b", "Mid", zuv::colours::deckB);
    zuv::Fader fader (host.parameters, "xfader", false, zuv::colours::glow);
    zuv::ParamButton button (host.parameters, "quantize", "QUANT", zuv::colours::glow);

    using Choices = std::vector<LearnChoice>;
    EXPECT_EQ (zuv::learnChoicesOf (knob), (Choices { { "eqMid_b", 0, 0.0f, {} } }));
    EXPECT_TRUE (zuv::learnChoicesOf (knob.slider).empty()) << "the knob is tagged, not its slider";
    EXPECT_EQ (zuv::learnChoicesOf (fader), (Choices { { "xfader", 0, 0.0f, {} } }));
    // A button's choice carries 1 in its second field, where the knob and the fader carry 0.
    EXPECT_EQ (zuv::learnChoicesOf (button), (Choices { { "quantize", 1, 0.0f, {} } }));
}
