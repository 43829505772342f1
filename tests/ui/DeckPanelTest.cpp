/*
 * Operates deck panels through their buttons, boxes, mouse events and drops, and checks what
 * reaches the processor: commands in a deck's queue, the loop size, sync, master, nudge, hot cues
 * and loads. Other tests pin the children's places and order and the painted pixels, which hold
 * for a panel of 579 by 453. Most tests are tables whose rows share one processor, so a row sets
 * its starting state, acts, and takes the posted commands before the next row begins. Loads finish
 * in the background, so the deck's record is read after waiting for them.
 */
#include "ui/DeckPanel.h"

#include "control/MidiLearn.h"
#include "support/RepaintRecorder.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/DeckPanelFixture.h"
#include "ui/DeckPanelLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using zuv::DeckEngine;
using zuv::DeckPanel;
using zuv::test::sameCommands;
using zuv::test::UiProbe;
using Cmd = zuv::DeckEngine::Cmd;
using R = juce::Rectangle<int>;
namespace colours = zuv::colours;

namespace
{
/** Deck panels of a processor with its real collection and loader. */
class DeckPanelTest : public zuv::test::DeckPanelFixture
{
};

using State = juce::Button::ButtonState;
// A click takes a button from up to over, down, over and up again. A release is therefore the step
// out of down, usually into over and not into up.
constexpr auto up = juce::Button::buttonNormal, over = juce::Button::buttonOver, down = juce::Button::buttonDown;

/** Counts the notifications a parameter sends its listeners. */
struct NotificationCounter : juce::AudioProcessorParameter::Listener
{
    // Registers itself at once, so changes made before the construction are not counted. The
    // parameter must outlive the counter.
    explicit NotificationCounter (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    // Without this the parameter would keep a pointer to a destroyed listener and call it at the
    // next change.
    ~NotificationCounter() override { parameter.removeListener (this); }
    // Counts a notification even if the value is the same as before, which is what the tempo reset
    // test relies on.
    void parameterValueChanged (int, float) override { ++count; }
    void parameterGestureChanged (int, bool) override {}

    // Refers to the processor's own parameter; the counter does not own it.
    juce::AudioProcessorParameter& parameter;
    int count = 0;
};
} // namespace

// Checks the two waveform areas and what a tick may repaint when nothing has changed.
TEST_F (DeckPanelTest, HoldsBothViewsAtTheirSlicesAndRepaintsThemOnEveryRefresh)
{
    auto& p = panel (1);
    // 8 px of margin on both sides: 8 + 563 + 8 is the panel's width of 579.
    EXPECT_EQ (p.scrollingView.getBounds(), R (8, 54, 563, 119));
    EXPECT_EQ (p.overviewView.getBounds(), R (8, 177, 563, 40));
    EXPECT_TRUE (p.scrollingView.isVisible() && p.overviewView.isVisible());
    // JUCE does not paint the parent behind an opaque child, so the frequent repaints of the views
    // do not draw the panel beneath them. The panel itself is not opaque, and what lies behind it
    // is painted first.
    EXPECT_TRUE (p.scrollingView.isOpaque() && p.overviewView.isOpaque());
    EXPECT_EQ (p.scrollingView.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    EXPECT_FALSE (p.isOpaque());

    p.refresh(); // fills the labels
    auto& recorder = zuv::test::RepaintRecorder::attachTo (p);
    for (int tick = 0; tick < 2; ++tick)
    {
        p.refresh();
        auto areas = recorder.take();
        EXPECT_TRUE (areas.containsRectangle (p.scrollingView.getBounds())) << tick;
        EXPECT_TRUE (areas.containsRectangle (p.overviewView.getBounds())) << tick;
        // Cuts out both views and the 4 px between them, y 54 to 217. The header strip reaches
        // down to 56, and its last two rows survive in the margins left and right of the view, so
        // the bounds of the rest are still the full strip.
        areas.subtract (R (8, 54, 563, 163));
        EXPECT_EQ (areas.getBounds(), R (0, 0, 579, 56)) << "nothing else but the header strip";
    }
}

// Describes the panel as a table with one row per child, for both decks. A control that is added,
// moved, renamed or retagged has to be changed here as well.
TEST_F (DeckPanelTest, EveryChildAtItsPlaceWithItsTextColourTooltipAndLearnTag)
{
    for (int d = 0; d < 2; ++d)
    {
        auto& p = panel (d);
        const auto C = d == 0 ? colours::deckA : colours::deckB;
        // Parameter names end in _a or _b by deck, and actions carry the prefix "action:" besides:
        // "action:cue_a" is deck A's CUE.
        const auto id = [d] (const char* name) { return juce::String (name) + (d == 0 ? "_a" : "_b"); };
        const auto action = [d] (const char* name) { return juce::String ("action:") + name + (d == 0 ? "_a" : "_b"); };
        const auto l = zuv::DeckPanelLayout::of (579, 453);
        const juce::String none;

        // What is expected of one child. A mode of -1 means that it cannot be learned, and a row
        // without an onColour skips the colour checks. The text is a button's label or a knob's
        // caption.
        struct Row
        {
            juce::Component* child;
            R bounds;
            juce::String text, target;
            int mode;
            juce::String tooltip;
            std::optional<juce::Colour> onColour;
        };
        // The learn modes follow the kind of control: 0 for the fader, boxes and knobs, 1 for the
        // on/off switches KEYLOCK and FX, 3 for buttons that act while held, such as CUE and the
        // nudges, and 4 for those that act once per press.
        std::vector<Row> rows {
            { &p.cueButton, l.cue, "CUE", action ("cue"), 3, none, colours::cue },
            { &p.playButton, l.play, "PLAY", action ("play"), 4, none, C },
            { &p.syncButton, l.sync, "SYNC", action ("sync"), 4, none, C },
            { &p.masterButton, l.master, "MASTER", action ("master"), 4, none, C },
            { &p.keylockButton, l.keylock, "KEYLOCK", id ("keylock"), 1, none, C },
            { &p.loopHalveButton, l.loopHalve, "<", action ("loopHalve"), 4, none, C },
            { &p.loopDoubleButton, l.loopDouble, ">", action ("loopDouble"), 4, none, C },
            { &p.loopButton, l.loop, "LOOP", action ("loop"), 4, "Loop of the selected size from the current beat (again: off)",
              colours::loop },
            { &p.loopInButton, l.loopIn, "IN", action ("loopIn"), 4, none, C },
            { &p.loopOutButton, l.loopOut, "OUT", action ("loopOut"), 4, none, C },
            { &p.reloopButton, l.reloop, "RELOOP", action ("reloop"), 4, none, C },
            { &p.jumpBackButton, l.jumpBack, "<< JUMP", action ("jumpBack"), 4, none, C },
            { &p.jumpForwardButton, l.jumpForward, "JUMP >>", action ("jumpForward"), 4, none, C },
            { &p.tapButton, l.tap, "TAP", action ("tap"), 4, "Tap the beat 4+ times to set the track's BPM", C },
            { &p.gridButton, l.grid, "GRID", none, -1, none, C },
            { &p.loopSizeLabel, l.loopSize, none, none, -1, none, std::nullopt },
            { &p.tempoFader, l.tempoFader, none, id ("tempo"), 0, none, std::nullopt },
            { &p.rangeBox, l.range, none, id ("tempoRange"), 0, none, std::nullopt },
            { &p.nudgeDownButton, l.nudgeDown, "-", action ("nudgeDown"), 3, "Nudge: slower while held", C },
            { &p.nudgeUpButton, l.nudgeUp, "+", action ("nudgeUp"), 3, "Nudge: faster while held", C },
            { &p.tempoResetButton, l.tempoReset, "0", action ("tempoReset"), 4, "Tempo back to the track's own tempo", C },
            { &p.fxOnButton, l.fxOn, "FX", id ("fxOn"), 1, none, C },
            { &p.fxTypeBox, l.fxType, none, id ("fxType"), 0, none, std::nullopt },
            { &p.fxParamKnob, l.fxParam, "PARAM", id ("fxParam"), 0, none, std::nullopt },
            { &p.fxAmountKnob, l.fxAmount, "AMOUNT", id ("fxAmount"), 0, none, std::nullopt },
            { &p.fxLabel, l.fxLabel, none, none, -1, none, std::nullopt },
            { &p.scrollingView, l.scrollingView, none, none, -1, none, std::nullopt },
            { &p.overviewView, l.overviewView, none, none, -1, none, std::nullopt },
        };
        // Hot cues count from 0 in the array and from 1 in their action and tooltip: button 0 is
        // "action:hotcue1_a". Their button text stays empty because the number is painted by the
        // button itself.
        for (int i = 0; i < 8; ++i)
            rows.push_back (
                { p.hotcueButtons[(size_t) i].get(), l.hotcues[(size_t) i], none,
                  action (("hotcue" + juce::String (i + 1)).toRawUTF8()), 4,
                  "Hot cue " + juce::String (i + 1) + ": click to set (empty) or jump. Right-click / Shift-click deletes.",
                  std::nullopt });

        for (const auto& row : rows)
        {
            // Names the deck and the row in each failure, since all rows share the same
            // expectations.
            const auto what = juce::String (d) + " " + row.text + " " + row.target + " " + row.bounds.toString();
            EXPECT_EQ (row.child->getBounds(), row.bounds) << what;
            EXPECT_TRUE (row.child->isVisible()) << what;
            const auto tags = zuv::learnChoicesOf (*row.child);
            if (row.mode < 0)
            {
                EXPECT_TRUE (tags.empty()) << what << " is not learnable";
            }
            else
            {
                // Stops the test here, because the next lines read the first tag and there would
                // be none in an empty list.
                ASSERT_EQ (tags.size(), 1u) << what;
                EXPECT_EQ (tags[0].target, row.target) << what;
                EXPECT_EQ (tags[0].mode, row.mode) << what;
            }
            // The kind of child decides which checks apply; for labels, boxes and views both casts
            // give null and the common checks above are all there is.
            if (auto* button = dynamic_cast<juce::Button*> (row.child))
            {
                EXPECT_EQ (button->getButtonText(), row.text) << what;
                EXPECT_EQ (button->getTooltip(), row.tooltip) << what;
                EXPECT_FALSE (button->getWantsKeyboardFocus()) << what << ": the window keeps the keyboard";
            }
            if (auto* knob = dynamic_cast<zuv::Knob*> (row.child))
            {
                EXPECT_EQ (knob->caption.getText(), row.text) << what;
                EXPECT_EQ (knob->slider.findColour (juce::Slider::rotarySliderFillColourId), C) << what;
            }
            if (row.onColour)
            {
                auto* button = dynamic_cast<juce::Button*> (row.child);
                // An onColour in a row of something that is not a button is a mistake in the
                // table, and stopping here avoids using the null pointer.
                ASSERT_NE (button, nullptr);
                EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), *row.onColour) << what;
                EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId), juce::Colour (0xFF111213)) << what;
                EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), colours::text) << what;
            }
        }
        // Closes the table: 28 rows plus the 8 hot cues make 36 children, so a child without a row
        // is noticed.
        EXPECT_EQ ((size_t) p.getNumChildComponents(), rows.size()) << "nothing else";
        EXPECT_EQ (p.tempoFader.getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (p.tempoFader.findColour (juce::Slider::trackColourId), C);
        EXPECT_FALSE (p.rangeBox.getWantsKeyboardFocus() || p.fxTypeBox.getWantsKeyboardFocus());

        // The children in the order MIDI learn walks them.
        const std::vector<juce::Component*> order {
            &p.scrollingView, &p.overviewView,    &p.cueButton,        &p.playButton,        &p.syncButton,
            &p.masterButton,  &p.loopHalveButton, &p.loopDoubleButton, &p.loopButton,        &p.loopInButton,
            &p.loopOutButton, &p.reloopButton,    &p.jumpBackButton,   &p.jumpForwardButton, &p.tapButton,
            &p.gridButton,    &p.nudgeDownButton, &p.nudgeUpButton,    &p.tempoResetButton,  &p.keylockButton,
        };
        // The children's order is the order in which they were added, so moving an addition in the
        // panel changes it. These 20 take the indices 0 to 19.
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ (p.getChildComponent ((int) i), order[i]) << d << ": child " << i;
        // The hot cues follow at 20 to 27, and the remaining eight children at 28 to 35.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (p.getChildComponent ((int) order.size() + i), p.hotcueButtons[(size_t) i].get()) << "hot cue " << i;
        const std::vector<juce::Component*> rest { &p.loopSizeLabel, &p.tempoFader,  &p.rangeBox,     &p.fxOnButton,
                                                   &p.fxTypeBox,     &p.fxParamKnob, &p.fxAmountKnob, &p.fxLabel };
        for (size_t i = 0; i < rest.size(); ++i)
            EXPECT_EQ (p.getChildComponent ((int) (order.size() + 8 + i)), rest[i]) << d << ": child " << order.size() + 8 + i;

        // Items before the attachments: id n + 1 is choice n.
        const juce::StringArray ranges { "+-4%", "+-8%", "+-16%", "+-50%" };
        const juce::StringArray effects { "Echo", "Reverb", "Roll", "Gate", "Flanger", "Crush" };
        ASSERT_EQ (p.rangeBox.getNumItems(), 4);
        ASSERT_EQ (p.fxTypeBox.getNumItems(), 6);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (p.rangeBox.getItemText (i), ranges[i]);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (p.fxTypeBox.getItemText (i), effects[i]);
        EXPECT_EQ (p.rangeBox.getSelectedId(), 2) << "the default, choice 1 (8%)";
        EXPECT_EQ (p.fxTypeBox.getSelectedId(), 1) << "the default, choice 0 (Echo)";
        // Sent synchronously, so the parameter can be read on the next line. Id 4 is choice 3,
        // hence 3.0.
        p.rangeBox.setSelectedId (4, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue (id ("tempoRange"))->load(), 3.0f);
        zuv::setParameterValue (processor->parameters, id ("fxType"), 5.0f);
        // The other direction, from parameter to box: choice 5 has to select id 6. It pumps
        // messages until then, so the test does not depend on the box following at once.
        ASSERT_TRUE (zuv::test::pumpUntil ([&] { return p.fxTypeBox.getSelectedId() == 6; }));
    }
}

// Goes through the buttons of both decks and compares the exact commands and their order, as well
// as the processor state that the buttons change without a command.
TEST_F (DeckPanelTest, ControlsPostTheirCommandsAndCallTheDeckOperations)
{
    using Command = DeckEngine::Command;
    for (int d = 0; d < 2; ++d)
    {
        auto& p = panel (d);
        // The loop size is set before the action and compared after it, so a row also proves that
        // a button leaves it alone.
        struct Case
        {
            const char* what;
            int loopSizeBefore;
            std::function<void()> act;
            std::vector<Command> commands;
            int loopSizeAfter;
        };
        // Calls the button's handler directly, without a mouse event. The returned function holds
        // a reference, which is fine as long as the panel exists.
        const auto click = [] (juce::Button& b) { return [&b] { b.onClick(); }; };
        // Walks the button through a list of states, for buttons that act on the press and the
        // release and not on a click.
        const auto states = [] (juce::Button& b, std::vector<State> s)
        {
            return [&b, s]
            {
                for (auto state : s)
                    b.setState (state);
            };
        };
        // A loop size of index i is 2 to the power of i - 5 beats: 0 posts 1/32, 7 posts 4 and 10
        // posts 32, and a jump uses the same length with a sign for its direction. Halving stops
        // at 0 and doubling at 10. CUE posts at the step into down and at the step out of it;
        // passing over it posts nothing.
        const Case cases[] = {
            { "CUE pressed and released",
              7,
              states (p.cueButton, { over, down, over, up }),
              { { Cmd::CueDown }, { Cmd::CueUp } },
              7 },
            { "the pointer passing over CUE", 7, states (p.cueButton, { over, up, over, up }), {}, 7 },
            { "PLAY", 7, click (p.playButton), { { Cmd::PlayPause } }, 7 },
            { "IN", 7, click (p.loopInButton), { { Cmd::LoopIn } }, 7 },
            { "OUT", 7, click (p.loopOutButton), { { Cmd::LoopOut } }, 7 },
            { "RELOOP", 7, click (p.reloopButton), { { Cmd::Reloop } }, 7 },
            { "LOOP at 0", 0, click (p.loopButton), { { Cmd::BeatLoop, 1.0 / 32.0 } }, 0 },
            { "LOOP at 7", 7, click (p.loopButton), { { Cmd::BeatLoop, 4.0 } }, 7 },
            { "LOOP at 10", 10, click (p.loopButton), { { Cmd::BeatLoop, 32.0 } }, 10 },
            { "< at 7", 7, click (p.loopHalveButton), {}, 6 },
            { "< at 0", 0, click (p.loopHalveButton), {}, 0 },
            { "> at 7", 7, click (p.loopDoubleButton), {}, 8 },
            { "> at 10", 10, click (p.loopDoubleButton), {}, 10 },
            { "<< JUMP at 7", 7, click (p.jumpBackButton), { { Cmd::BeatJump, -4.0 } }, 7 },
            { "JUMP >> at 0", 0, click (p.jumpForwardButton), { { Cmd::BeatJump, 1.0 / 32.0 } }, 0 },
        };
        for (const auto& c : cases)
        {
            processor->loopSize[(size_t) d] = c.loopSizeBefore;
            c.act();
            // Taking the commands also empties the queue, so the next row starts from none.
            EXPECT_TRUE (sameCommands (posted (d), c.commands)) << d << ": " << c.what;
            EXPECT_EQ (processor->loopSize[(size_t) d], c.loopSizeAfter) << d << ": " << c.what;
        }
        // Holds in the second round too, since the commands of the first round have been taken
        // from deck A's queue by then.
        EXPECT_TRUE (sameCommands (posted (1 - d), {})) << "nothing for the other deck";

        // TAP: one tap of tap tempo for this deck.
        const auto otherTaps = processor->tapTimes[(size_t) (1 - d)].size();
        p.tapButton.onClick();
        EXPECT_EQ (processor->tapTimes[(size_t) d].size(), 1u);
        EXPECT_EQ (processor->tapTimes[(size_t) (1 - d)].size(), otherTaps);

        // MASTER takes the master or clears it, and both records' counters rise by one either way.
        for (const auto& [before, after] : { std::pair { -1, d }, { d, -1 }, { 1 - d, d } })
        {
            processor->master = before;
            const int a = processor->deckInfo[0].changeCounter, b = processor->deckInfo[1].changeCounter;
            p.masterButton.onClick();
            EXPECT_EQ (processor->master.load(), after) << d << ": MASTER with master " << before;
            EXPECT_EQ (processor->deckInfo[0].changeCounter, a + 1);
            EXPECT_EQ (processor->deckInfo[1].changeCounter, b + 1);
        }

        // SYNC switches the deck's sync; switched on, the engine realigns.
        processor->master = -1;
        p.syncButton.onClick();
        EXPECT_TRUE (processor->sync[(size_t) d].load());
        EXPECT_EQ (processor->master.load(), d) << "no master and no track on the other deck";
        EXPECT_TRUE (sameCommands (posted (d), { { Cmd::Resync } }));
        p.syncButton.onClick();
        EXPECT_FALSE (processor->sync[(size_t) d].load());

        // "0" puts the tempo fader back, notifying also when it already sits at its default.
        auto& tempo = *processor->parameters.getParameter (zuv::deckId (zuv::pTempo, d));
        NotificationCounter notified (tempo);
        // Normalised from 0 to 1, unlike the raw values, and clearly away from the default, so the
        // reset has something to undo.
        tempo.setValueNotifyingHost (0.8f);
        p.tempoResetButton.onClick();
        EXPECT_FLOAT_EQ (tempo.getValue(), tempo.getDefaultValue());
        p.tempoResetButton.onClick();
        EXPECT_EQ (notified.count, 3) << "the move, the reset and the reset at the default";
    }
}

// The nudge buttons write the deck's nudge when a button goes into or out of down, and at no other
// change of state. Expecting a value after each step catches a write that a later step would hide.
TEST_F (DeckPanelTest, NudgeButtonsActOnlyWhenPressedOrReleased)
{
    // One change of one button's state; the flag selects "+" when true and "-" when false.
    struct Step
    {
        bool upButton;
        State state;
        float nudge; ///< the deck's nudge afterwards
    };
    struct Case
    {
        const char* what;
        float before; ///< held by a controller through the dispatcher, say
        std::vector<Step> steps;
    };
    const float n = zuv::kNudge;
    // The rule behind the steps: a press sets its own direction, and a release falls back to the
    // other button if that is still held, otherwise to 0. In the first row "-" gives -n, "+" on
    // top gives n, letting go of "+" returns to -n, and letting go of "-" ends at 0. In the last
    // row the controller's nudge is gone after the release, as no other button is held.
    const Case cases[] = {
        { "'-' then '+' held: the last pressed wins; releasing it leaves the other",
          0.0f,
          { { false, over, 0.0f }, { false, down, -n }, { true, down, n }, { true, over, -n }, { false, up, 0.0f } } },
        { "'+' then '-', '-' released first",
          0.0f,
          { { true, down, n }, { false, down, -n }, { false, up, n }, { true, up, 0.0f } } },
        { "the pointer passing over both keeps a controller's nudge",
          n,
          { { false, over, n }, { false, up, n }, { true, over, n }, { true, up, n } } },
        { "a press and release of '-' while a controller nudges up", n, { { false, down, -n }, { false, over, 0.0f } } },
    };
    for (int d = 0; d < 2; ++d)
        for (const auto& c : cases)
        {
            // The buttons keep their states from row to row, so a row must not end with one of
            // them still down: it would count as held in the next.
            auto& p = panel (d);
            auto& nudge = processor->nudge[(size_t) d];
            // Written straight into the processor, as a controller would have left it, with
            // neither button pressed.
            nudge = c.before;
            for (size_t i = 0; i < c.steps.size(); ++i)
            {
                const auto& s = c.steps[i];
                (s.upButton ? p.nudgeUpButton : p.nudgeDownButton).setState (s.state);
                EXPECT_FLOAT_EQ (nudge.load(), s.nudge) << d << ": " << c.what << ", step " << i;
            }
            // In deck B's round this reads what the last row left on deck A. That row ends at 0; a
            // last row that ends with a nudge would fail here.
            EXPECT_FLOAT_EQ (processor->nudge[(size_t) (1 - d)].load(), 0.0f) << "the other deck's nudge";
            // The nudge travels as a shared value, not as a command in the engine's queue.
            EXPECT_TRUE (sameCommands (posted (d), {}));
        }
}

// Presses and releases one hot cue with different buttons and modifier keys. Deck A holds a real
// file, so the cue has to end up the same in the deck's record and in the collection.
TEST_F (DeckPanelTest, HotcueClicksSetJumpOrDelete)
{
    const auto file = loadShortTrack (0, "a.wav");
    const auto path = file.getFullPathName();
    const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    // What a click leads to. Each outcome fixes the commands, the stored value and the counter
    // together, so a row cannot pass by getting one of them right.
    enum Outcome
    {
        jumped,  ///< hotcue: a set cue of a stopped deck moves the cue point there and seeks exactly
        stored,  ///< hotcue: an empty cue takes the position
        deleted, ///< record and collection at -1, one counter bump
        nothing
    };
    struct Case
    {
        const char* what;
        int deck; ///< deck A holds the track, deck B none
        juce::ModifierKeys mods;
        bool set;
        Outcome outcome;
    };
    // Shift, Ctrl or the right button turns a click into a delete; Alt does not. Deleting an empty
    // cue still goes through and raises the counter. Without a track all clicks are ignored, even
    // if the record holds a position.
    const Case cases[] = {
        { "plain on a set cue", 0, plain, true, jumped },
        { "plain on an empty cue", 0, plain, false, stored },
        { "Alt does not delete", 0, alt, true, jumped },
        { "Shift on a set cue", 0, shift, true, deleted },
        { "Ctrl on a set cue", 0, ctrl, true, deleted },
        { "right button on a set cue", 0, right, true, deleted },
        { "Shift on an empty cue still deletes", 0, shift, false, deleted },
        { "right button on an empty cue", 0, right, false, deleted },
        { "plain without a track", 1, plain, false, nothing },
        { "plain on a set cue without a track", 1, plain, true, nothing },
        { "right button without a track", 1, right, true, nothing },
        { "Shift without a track", 1, shift, false, nothing },
    };
    constexpr int index = 1; // hot cue 2
    for (const auto& c : cases)
    {
        auto& info = processor->deckInfo[(size_t) c.deck];
        auto& button = *panel (c.deck).hotcueButtons[index];
        info.hotcues[index] = c.set ? 0.25 : -1.0;
        // Keeps the collection in step with the record, so that a deletion has a stored value to
        // remove. Deck B has no file to store anything for.
        if (c.deck == 0)
            processor->collection.setHotcue (path, index, info.hotcues[index]);
        // Read after the preparation, just before the press, so that the difference counts what
        // the click did.
        const int counter = info.changeCounter;

        button.mouseDown (press (button, c.mods));
        EXPECT_TRUE (button.isDown()) << c.what << ": the button shows its press";
        // Called through the base class, where mouseUp is public. It is virtual, so the button's
        // own handling still runs.
        static_cast<juce::Component&> (button).mouseUp (press (button, c.mods)); // protected in Button

        // Taken once and kept, since taking empties the queue and the cases below compare the same
        // list.
        const auto commands = posted (c.deck);
        const double kept = info.hotcues[index];
        switch (c.outcome)
        {
            case jumped:
                // The cue point moves first and the deck seeks second, both to the stored 0.25 s.
                EXPECT_TRUE (sameCommands (commands, { { Cmd::SetCue, 0.25 }, { Cmd::Seek, 0.25, DeckEngine::kExactSeek } }))
                    << c.what;
                EXPECT_EQ (kept, 0.25) << c.what;
                // Jumping changes nothing in the record, so the counter stays and the panel has no
                // reason to repaint the hot cues.
                EXPECT_EQ (info.changeCounter, counter) << c.what;
                break;
            case stored:
                EXPECT_TRUE (commands.empty()) << c.what;
                // The exact position is the engine's affair. What matters is that it is no longer
                // -1, and that the collection holds the same number.
                EXPECT_GE (kept, 0.0) << c.what;
                EXPECT_EQ (held (file)->hotcues[index], kept) << c.what;
                EXPECT_EQ (info.changeCounter, counter + 1) << c.what;
                break;
            case deleted:
                EXPECT_TRUE (commands.empty()) << c.what;
                EXPECT_EQ (kept, -1.0) << c.what;
                EXPECT_EQ (held (file)->hotcues[index], -1.0) << c.what;
                // One bump for one click, also for the rows in which the cue was empty before.
                EXPECT_EQ (info.changeCounter, counter + 1) << c.what;
                break;
            case nothing:
                EXPECT_TRUE (commands.empty()) << c.what;
                // For the row with a set cue this means that the 0.25 survives the right button
                // when the deck has no track.
                EXPECT_EQ (kept, c.set ? 0.25 : -1.0) << c.what;
                EXPECT_EQ (info.changeCounter, counter) << c.what;
                break;
        }
        // The neighbour at index 0 catches a click that writes to the wrong cue, for instance by
        // being off by one.
        EXPECT_EQ (processor->deckInfo[0].hotcues[0], -1.0) << c.what << ": the other hot cues stay";
    }
}

// Paints single buttons and reads pixels: the fill for each state, the transparent edge and the
// number's colour.
TEST_F (DeckPanelTest, HotcueButtonsPaintTheirColourOrTheControlColourWithTheNumber)
{
    auto& p = panel (0);
    auto& info = processor->deckInfo[0];
    // Indices 0, 2 and 7 are set, the others empty. The 0.0 is deliberate: a cue at the very start
    // is set, and just a negative position means empty.
    info.hotcues = { 0.0, -1.0, 12.5, -1.0, -1.0, -1.0, -1.0, 3.0 };

    // Away from the number, and 2 px inside the button's edge.
    const auto fillAt = [&] (int i, State state)
    {
        auto& b = *p.hotcueButtons[(size_t) i];
        b.setState (state);
        const auto shot = UiProbe::of (b, "hotcue-" + juce::String (i + 1));
        b.setState (up);
        return shot;
    };
    struct Case
    {
        int index;
        State state;
        juce::Colour fill;
        const char* what;
    };
    const auto c1 = zuv::hotcueColour (0);
    const auto c2 = zuv::hotcueColour (1);
    // A set cue gets darker when pressed and brighter under the pointer. An empty one has the same
    // brighter shade for both, so its press cannot be told from hovering.
    const Case cases[] = {
        { 0, up, c1, "set at 0.0 s counts as set" },
        { 0, down, c1.darker (0.2f), "set, pressed" },
        { 0, over, c1.brighter (0.1f), "set, under the pointer" },
        { 2, up, colours::loop, "hot cue 3 is the loop colour" },
        { 7, up, zuv::hotcueColour (7), "hot cue 8" },
        { 1, up, colours::control, "empty" },
        { 1, over, colours::control.brighter (0.12f), "empty, under the pointer" },
        { 1, down, colours::control.brighter (0.12f), "empty, pressed: no pressed shade beyond the pointer's" },
    };
    for (const auto& c : cases)
    {
        const auto shot = fillAt (c.index, c.state);
        EXPECT_TRUE (shot.is (10, 17, c.fill)) << c.what;
        EXPECT_TRUE (shot.is (80, 28, c.fill)) << c.what;
        // Fully transparent pixels 1 px from the left and the top edge: the button paints nothing
        // there and the panel shows through.
        EXPECT_EQ (shot.at (1, 17).getAlpha(), 0) << c.what << ": 2 px of inset";
        EXPECT_EQ (shot.at (43, 1).getAlpha(), 0) << c.what;
    }

    // The number: dark on a set cue; in the cue's colour at alpha 0xCC on an empty one.
    const R number (30, 8, 26, 18);
    const auto set = fillAt (0, up);
    EXPECT_GT (set.count (number, juce::Colour (0xFF111213), 8), 6);
    const auto empty = fillAt (1, up);
    // The expected colour is mixed by hand: 0xCC is 204 of 255, so 80 % of the cue's colour over
    // the control colour.
    EXPECT_GT (empty.count (number, UiProbe::over (c2.withAlpha ((juce::uint8) 0xCC), colours::control), 8), 6);
    EXPECT_EQ (empty.count (number, c2, 4), 0) << "not at full strength";
    EXPECT_EQ (empty.count (number, juce::Colour (0xFF111213), 8), 0);
}

// Offers the panel files from outside and track drags from inside the program. The answer while
// hovering and the effect of the drop are checked separately and have to agree.
TEST_F (DeckPanelTest, DropsLoadOneTrackAndRefuseWhatHoldsNone)
{
    const auto a = shortWav ("a.wav"), b = shortWav ("b.wav"), c = shortWav ("c.wav");
    const auto text = bytesFile ("notes.txt", "hello", 5), other = bytesFile ("cover.jpg", "x", 1);
    // Exists and has an audio file's extension but is a folder, so neither the name nor the mere
    // existence is enough to accept it.
    const auto folderNamedAudio = folder.getChildFile ("album.wav");
    folderNamedAudio.createDirectory();
    const auto missing = folder.getChildFile ("gone.mp3").getFullPathName();

    // The dropped names with the file expected on the deck; without a value the drop has to be
    // refused.
    struct FileCase
    {
        const char* what;
        juce::StringArray files;
        std::optional<juce::File> loads;
    };
    const FileCase fileCases[] = {
        { "three audio files load the first", { a.getFullPathName(), b.getFullPathName(), c.getFullPathName() }, a },
        { "a text file, then an audio file", { text.getFullPathName(), c.getFullPathName() }, c },
        { "text files only", { text.getFullPathName(), other.getFullPathName() }, std::nullopt },
        { "a folder with an audio name and a missing file", { folderNamedAudio.getFullPathName(), missing }, std::nullopt },
        { "a name that is not absolute", { "a.wav" }, std::nullopt },
        { "nothing", {}, std::nullopt },
    };
    auto& p = panel (1);
    for (const auto& fc : fileCases)
    {
        // The generation rises with each load, so comparing it shows how many loads a drop
        // started, including none.
        const int generation = processor->loadGeneration[1];
        EXPECT_EQ (p.isInterestedInFileDrag (fc.files), fc.loads.has_value()) << fc.what;
        // Dropped even if the panel said that it was not interested, so the drop has to check the
        // names itself. An empty list must be harmless as well.
        p.filesDropped (fc.files, 10, 10);
        if (fc.loads)
        {
            // Three files still raise the generation by one: the panel picks one file and does not
            // load them in turn.
            EXPECT_EQ (processor->loadGeneration[1], generation + 1) << fc.what << ": one load";
            // The load runs in the background. Waiting before the path is read, and before the
            // next row, keeps one row's load out of another's result.
            ASSERT_TRUE (waitForDeck (1));
            EXPECT_EQ (processor->deckInfo[1].path, fc.loads->getFullPathName()) << fc.what;
        }
        else
        {
            EXPECT_EQ (processor->loadGeneration[1], generation) << fc.what << ": no load";
        }
        EXPECT_EQ (processor->loadGeneration[0], 0) << "nothing for the other deck";
    }

    struct DragCase
    {
        const char* what;
        juce::var description;
        std::optional<juce::File> loads;
    };
    const auto pa = a.getFullPathName(), pc = c.getFullPathName();
    // A track drag is text: the line "zuv-tracks" and then one path per line. Line ends with CR
    // and blank lines are skipped, so the second row loads the first real path. The prefix is
    // compared with its case, and a description that is not a string is refused.
    const DragCase dragCases[] = {
        { "a track drag loads its first path", "zuv-tracks\n" + pc + "\n" + pa, c },
        { "CR LF and blank lines read back to the same paths", "zuv-tracks\n\r\n  \n" + pa + "\r\n\r\n" + pc, a },
        { "no prefix", pa + "\n" + pc, std::nullopt },
        { "the prefix in other letters", "ZUV-tracks\n" + pa, std::nullopt },
        { "the prefix alone", "zuv-tracks\n", std::nullopt },
        { "not text", juce::var (3), std::nullopt },
    };
    for (const auto& dc : dragCases)
    {
        // The drag's source component is null; the description alone has to decide.
        const juce::DragAndDropTarget::SourceDetails details (dc.description, nullptr, { 10, 10 });
        const int generation = processor->loadGeneration[1];
        EXPECT_EQ (p.isInterestedInDragSource (details), dc.loads.has_value()) << dc.what;
        p.itemDropped (details);
        if (dc.loads)
        {
            EXPECT_EQ (processor->loadGeneration[1], generation + 1) << dc.what << ": one load";
            ASSERT_TRUE (waitForDeck (1));
            EXPECT_EQ (processor->deckInfo[1].path, dc.loads->getFullPathName()) << dc.what;
        }
        else
        {
            EXPECT_EQ (processor->loadGeneration[1], generation) << dc.what << ": no load";
        }
    }
}

// Follows the highlight through entering, leaving and dropping, for both kinds of drag, by probing
// a few pixels of the painted panel.
TEST_F (DeckPanelTest, TheHighlightShowsWhileADragHovers)
{
    auto& p = panel (1);
    // The overview ends at 177 + 40 = 217, so at 221 the bare panel shows and no child covers the
    // tint.
    const auto gap = juce::Point<int> (300, 221); // between the overview and the control block
    // The deck's colour at alpha 0x2E, 46 of 255 or about 18 %, over the panel's colour.
    const auto tint = UiProbe::over (colours::deckB.withAlpha ((juce::uint8) 0x2E), colours::panel);

    // Checks the middle and the edge, since tint and outline could be left behind separately.
    const auto expectPlain = [&] (const char* when)
    {
        const auto shot = UiProbe::of (p, juce::String ("plain-") + when);
        EXPECT_TRUE (shot.is (gap.x, gap.y, colours::panel)) << when;
        EXPECT_TRUE (shot.isNot (1, 221, colours::deckB, 40)) << when;
    };
    // The outline is probed close to the left, right and bottom edges: x 1 and 577 of a width of
    // 579, y 451 of a height of 453.
    const auto expectHighlight = [&] (const char* when)
    {
        const auto shot = UiProbe::of (p, juce::String ("highlight-") + when);
        EXPECT_TRUE (shot.is (gap.x, gap.y, tint, 1)) << when << ": tinted in the deck's colour";
        EXPECT_TRUE (shot.is (1, 221, colours::deckB)) << when << ": outlined in it";
        EXPECT_TRUE (shot.is (577, 221, colours::deckB)) << when;
        EXPECT_TRUE (shot.is (300, 451, colours::deckB)) << when;
    };

    expectPlain ("before");
    auto& recorder = zuv::test::RepaintRecorder::attachTo (p);
    p.fileDragEnter ({ "/x/a.wav" }, 5, 5);
    // The tint covers everything and the outline runs along the edges, so a smaller repaint would
    // leave parts of the old picture.
    EXPECT_EQ (recorder.take().getBounds(), p.getLocalBounds()) << "the whole panel repaints";
    expectHighlight ("file drag");
    p.fileDragExit ({ "/x/a.wav" });
    // Leaving needs the same full repaint, or the tint would stay on the screen.
    EXPECT_EQ (recorder.take().getBounds(), p.getLocalBounds());
    expectPlain ("file drag left");

    const juce::DragAndDropTarget::SourceDetails details (juce::var ("zuv-tracks\n/x/a.wav"), nullptr, { 5, 5 });
    p.itemDragEnter (details);
    // The path does not exist. The highlight follows the enter and exit calls and does not look
    // for the file again.
    expectHighlight ("track drag");
    p.itemDragExit (details);
    expectPlain ("track drag left");

    // A drop comes without an exit call, so the drop handlers have to end the highlight
    // themselves, even when they refuse what was dropped.
    p.fileDragEnter ({ "/x/a.wav" }, 5, 5);
    p.filesDropped ({ "/x/a.wav" }, 5, 5); // a missing file: no load, but the drag is over
    expectPlain ("dropped");
    p.itemDragEnter (details);
    p.itemDropped (details);
    expectPlain ("track dropped");
}
