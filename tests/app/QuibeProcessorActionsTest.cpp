/*
 * Sends numbered actions into the processor, as presses and releases, and checks what comes out:
 * commands queued for an engine, changed deck state, or a call to the interface handler. No test
 * here renders an audio block, so posted commands stay queued until the test drains them, and
 * draining is what separates one step from the next. Deck state is mostly written directly into
 * the processor to reach a case without loading files. The last test enters through MIDI instead
 * and ends at the same engine queues.
 */
#include "app/DeckEngineProbe.h"
#include "app/QuibeProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using Cmd = zuv::DeckEngine::Cmd;
using zuv::Action;

namespace
{
// The parts of an engine command that the tests compare, written as short literals in the tables.
struct Posted
{
    Cmd cmd;
    double value;
    bool flag;
};

class ActionDispatcherTest : public ::testing::Test
{
protected:
    // GoogleTest creates a new fixture object per test, so no deck state, master or queued command
    // carries over from one test to another.
    std::unique_ptr<QuibeProcessor> processor = std::make_unique<QuibeProcessor>();

    // Takes the commands out of the queue, so a second call returns only what was posted in
    // between.
    std::vector<zuv::DeckEngine::Command> drain (int engine)
    {
        return zuv::DeckEngineProbe::drain (processor->engines[(size_t) engine]);
    }

    void drainAll()
    {
        // Engine 2 belongs to neither deck, but it is emptied too so that a command sent there by
        // mistake can be noticed.
        for (int e = 0; e < 3; ++e)
            drain (e);
    }

    // Checks number, order and content, and leaves the queue empty for the next step.
    void expectPosted (int engine, std::initializer_list<Posted> expected)
    {
        const auto got = drain (engine);
        // Has to stop here on a mismatch, because the loop below indexes the drained commands by
        // the expected count.
        ASSERT_EQ (got.size(), expected.size()) << "engine " << engine;
        size_t i = 0;
        for (const auto& e : expected)
        {
            EXPECT_EQ (got[i].cmd, e.cmd) << "command " << i;
            EXPECT_DOUBLE_EQ (got[i].value, e.value) << "command " << i;
            EXPECT_EQ (got[i].flag, e.flag) << "command " << i;
            ++i;
        }
    }

    // Puts a silent buffer of 44100 frames on the deck record only. The engine is not given the
    // track, so it stays stopped at position 0.
    void giveTrack (int deck)
    {
        auto audio = std::make_shared<zuv::TrackAudio>();
        audio->buffer.setSize (2, 44100);
        audio->buffer.clear();
        processor->deckInfo[(size_t) deck].audio = audio;
    }

    // Returns copies, so a snapshot taken before an action can be compared with the state after
    // it.
    std::array<int, 2> counters() const { return { processor->deckInfo[0].changeCounter, processor->deckInfo[1].changeCounter }; }
};

// One dispatch and the commands it should cause; an empty list means that nothing may be posted.
struct CommandCase
{
    Action action;
    int deck;
    bool pressed;
    int loopSize;
    // Kept apart from deck because deck numbers outside 0 and 1 are folded onto one of the two.
    int engine; // which engine receives the commands
    std::vector<Posted> expected;
};
} // namespace

TEST_F (ActionDispatcherTest, EngineCommands)
{
    // The loop size is an index, and the length in beats is 2 to the power of index - 5: index 7
    // is 4 beats, 2 is 0.125, 10 is 32 and 0 is 1/32. Loops and beat jumps both take their length
    // from it.
    const CommandCase cases[] = {
        { Action::play, 0, true, 7, 0, { { Cmd::PlayPause, 0.0, false } } },
        { Action::play, 0, false, 7, 0, {} },                                 // releases of press-only actions are ignored
        { Action::play, 5, true, 7, 1, { { Cmd::PlayPause, 0.0, false } } },  // any deck above 0 is deck B
        { Action::play, -1, true, 7, 0, { { Cmd::PlayPause, 0.0, false } } }, // negative is deck A
        { Action::cue, 1, true, 7, 1, { { Cmd::CueDown, 0.0, false } } },
        { Action::cue, 1, false, 7, 1, { { Cmd::CueUp, 0.0, false } } },
        { Action::loop, 0, true, 2, 0, { { Cmd::BeatLoop, 0.125, false } } },
        { Action::loop, 1, true, 10, 1, { { Cmd::BeatLoop, 32.0, false } } },
        { Action::loop, 0, false, 7, 0, {} },
        { Action::loopIn, 0, true, 7, 0, { { Cmd::LoopIn, 0.0, false } } },
        { Action::loopOut, 1, true, 7, 1, { { Cmd::LoopOut, 0.0, false } } },
        { Action::reloop, 0, true, 7, 0, { { Cmd::Reloop, 0.0, false } } },
        { Action::jumpBack, 0, true, 7, 0, { { Cmd::BeatJump, -4.0, false } } },
        { Action::jumpForward, 1, true, 0, 1, { { Cmd::BeatJump, 1.0 / 32.0, false } } },
        { Action::jumpForward, 1, false, 0, 1, {} },
    };

    for (const auto& c : cases)
    {
        // Names the row in a failure message, since the checks below would otherwise give only
        // command contents.
        SCOPED_TRACE (std::string ("action ") + zuv::kActionNames[(size_t) zuv::actionNumber (c.action)] + " deck "
                      + std::to_string (c.deck) + (c.pressed ? " press" : " release"));
        drainAll();
        // Written directly instead of through setLoopSizeIndex, so that preparing a row cannot
        // post a command itself. Both decks get the size, whichever one the row addresses.
        processor->loopSize = { c.loopSize, c.loopSize };
        processor->dispatchAction (c.action, c.deck, c.pressed);

        const auto got = drain (c.engine);
        ASSERT_EQ (got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ (got[i].cmd, c.expected[i].cmd);
            EXPECT_DOUBLE_EQ (got[i].value, c.expected[i].value);
            EXPECT_EQ (got[i].flag, c.expected[i].flag);
        }
        // Engine is 0 or 1 in the table, so this is the other deck: a command must reach its own
        // engine and no other.
        EXPECT_TRUE (drain (1 - c.engine).empty());
        EXPECT_TRUE (drain (2).empty());
    }
}

TEST_F (ActionDispatcherTest, NumbersOutsideTheTableDoNothing)
{
    // Covers one number below the table and several beyond it, pressed and released. Besides the
    // queues, the change counters and the master must stay as they were, -1 meaning no master.
    const auto before = counters();
    for (const int action : { -1, 29, 30, 1000 })
        for (const bool pressed : { true, false })
            processor->dispatchAction (action, 0, pressed);

    for (int e = 0; e < 3; ++e)
        EXPECT_TRUE (drain (e).empty());
    EXPECT_EQ (counters(), before);
    EXPECT_EQ (processor->master.load(), -1);
}

TEST_F (ActionDispatcherTest, SyncTogglesAndMakesAMaster)
{
    processor->dispatchAction (Action::sync, 0, true);
    EXPECT_TRUE (processor->sync[0].load());
    EXPECT_EQ (processor->master.load(), 0); // deck B is empty and there was no master
    expectPosted (0, { { Cmd::Resync, 0.0, false } });

    // With a track on deck A, syncing deck B finds a deck to follow, and A stays the master.
    giveTrack (0);
    processor->dispatchAction (Action::sync, 1, true);
    EXPECT_TRUE (processor->sync[1].load());
    EXPECT_EQ (processor->master.load(), 0);

    // A second press switches sync off and moves the deck's change counter once; the release after
    // it must not toggle sync back on.
    const auto before = counters();
    processor->dispatchAction (Action::sync, 0, true);
    EXPECT_FALSE (processor->sync[0].load());
    EXPECT_EQ (counters()[0], before[0] + 1);
    processor->dispatchAction (Action::sync, 0, false); // a release changes nothing
    EXPECT_FALSE (processor->sync[0].load());
}

TEST_F (ActionDispatcherTest, MasterTogglesBetweenDecksAndNone)
{
    const struct
    {
        // Pressing on the current master clears it, and pressing on the other deck moves it there.
        // Deck 7 counts as B, so with B as master it clears it; deck -1 counts as A and takes
        // over.
        int startMaster, deck, expectedMaster;
    } cases[] = { { -1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 1 }, { 1, 7, -1 }, { 1, -1, 0 } };

    for (const auto& c : cases)
    {
        processor->master.store (c.startMaster);
        const auto before = counters();
        processor->dispatchAction (Action::master, c.deck, true);
        EXPECT_EQ (processor->master.load(), c.expectedMaster) << c.startMaster << " " << c.deck;
        // Both counters move even though one deck was addressed.
        EXPECT_EQ (counters()[0], before[0] + 1);
        EXPECT_EQ (counters()[1], before[1] + 1);
    }
}

TEST_F (ActionDispatcherTest, HotCuesSetThenJump)
{
    // An empty deck ignores hot cues.
    processor->dispatchAction (Action::hotcue1, 0, true);
    // -1 marks an empty slot.
    EXPECT_DOUBLE_EQ (processor->deckInfo[0].hotcues[0], -1.0);

    giveTrack (1);
    const auto before = counters();
    processor->dispatchAction (Action::hotcue6, 1, true);
    // The engine is at its start, so 0.0 is stored. That is a valid hot cue, and only the negative
    // value means empty.
    EXPECT_DOUBLE_EQ (processor->deckInfo[1].hotcues[5], 0.0);
    EXPECT_EQ (counters()[1], before[1] + 1);
    // Storing a hot cue is a change to the deck record alone; the engine gets no command.
    EXPECT_TRUE (drain (1).empty());

    // Filled by hand with a position other than 0, so the jump below must have read it from this
    // slot.
    processor->deckInfo[1].hotcues[7] = 12.5;
    processor->dispatchAction (Action::hotcue8, 1, true); // set, and the deck is stopped
    // The order matters: the cue point moves first, then the exact seek goes to the same position.
    expectPosted (1, { { Cmd::SetCue, 12.5, false }, { Cmd::Seek, 12.5, zuv::DeckEngine::kExactSeek } });
    processor->dispatchAction (Action::hotcue8, 1, false);
    EXPECT_TRUE (drain (1).empty());
}

TEST_F (ActionDispatcherTest, LoopSizeHalvesAndDoublesWithinItsRange)
{
    // Index 0 and index 10 are the ends of the range. A press there keeps the size and must not
    // move the change counter.
    const struct
    {
        Action action;
        int start, expected;
        bool changes;
    } cases[] = { { Action::loopHalve, 7, 6, true },
                  { Action::loopHalve, 0, 0, false },
                  { Action::loopDouble, 7, 8, true },
                  { Action::loopDouble, 10, 10, false } };

    for (const auto& c : cases)
    {
        // Both decks start equal, so the check on deck A shows that only deck B was resized.
        processor->loopSize = { c.start, c.start };
        const auto before = counters();
        processor->dispatchAction (c.action, 1, true);
        EXPECT_EQ (processor->loopSize[1], c.expected);
        EXPECT_EQ (processor->loopSize[0], c.start);
        EXPECT_EQ (counters()[1], before[1] + (c.changes ? 1 : 0));
        EXPECT_TRUE (drain (1).empty()); // no loop is active, so no resize is posted
    }
}

TEST_F (ActionDispatcherTest, NudgeHoldsUntilItsRelease)
{
    processor->dispatchAction (Action::nudgeDown, 0, true);
    EXPECT_FLOAT_EQ (processor->nudge[0].load(), -0.04f);
    processor->dispatchAction (Action::nudgeUp, 1, true);
    EXPECT_FLOAT_EQ (processor->nudge[1].load(), 0.04f);
    // Deck A was nudged down, yet the release of nudgeUp clears it: releasing either direction
    // ends the nudge. Deck B keeps its own value until its release.
    processor->dispatchAction (Action::nudgeUp, 0, false);
    EXPECT_FLOAT_EQ (processor->nudge[0].load(), 0.0f);
    EXPECT_FLOAT_EQ (processor->nudge[1].load(), 0.04f);
    processor->dispatchAction (Action::nudgeDown, 1, false);
    EXPECT_FLOAT_EQ (processor->nudge[1].load(), 0.0f);
}

TEST_F (ActionDispatcherTest, TapRecordsATapAndTempoResetRestoresTheFader)
{
    processor->dispatchAction (Action::tap, 1, true);
    processor->dispatchAction (Action::tap, 1, false);
    // One tap from a press and a release: only the press counts.
    EXPECT_EQ (processor->tapTimes[1].size(), 1u);
    EXPECT_TRUE (processor->tapTimes[0].empty());

    auto* tempoB = processor->parameters.getParameter ("tempo_b");
    auto* tempoA = processor->parameters.getParameter ("tempo_a");
    // Normalised values: on the fader's range of -1..1, 0.9 is -1 + 0.9 x 2 = 0.8, the number
    // expected below.
    tempoA->setValueNotifyingHost (0.9f);
    tempoB->setValueNotifyingHost (0.9f);
    // The release goes first, while the fader is still off centre, so a reset on release would be
    // seen.
    processor->dispatchAction (Action::tempoReset, 1, false);
    EXPECT_NEAR (processor->parameters.getRawParameterValue ("tempo_b")->load(), 0.8f, 1.0e-4f);
    processor->dispatchAction (Action::tempoReset, 1, true);
    EXPECT_NEAR (processor->parameters.getRawParameterValue ("tempo_b")->load(), 0.0f, 1.0e-6f);
    // Deck A was moved by the same amount, which shows that the reset stays on its own deck.
    EXPECT_NEAR (processor->parameters.getRawParameterValue ("tempo_a")->load(), 0.8f, 1.0e-4f);
}

TEST_F (ActionDispatcherTest, InterfaceActionsGoToTheEditorsHandlerOnly)
{
    // Without a handler they do nothing (and nothing breaks).
    const Action interfaceActions[] = { Action::load, Action::browseUp, Action::browseDown, Action::autoDj };
    for (const auto action : interfaceActions)
        processor->dispatchAction (action, 1, true);

    std::vector<std::pair<int, int>> calls;
    processor->onUiAction = [&] (int action, int deck) { calls.emplace_back (action, deck); };

    // A mix of actions that must and must not arrive: the release of load, the Auto DJ skip and
    // play are absent from the expected list.
    processor->dispatchAction (Action::load, 1, true);
    processor->dispatchAction (Action::load, 0, false);
    processor->dispatchAction (Action::browseUp, -1, true);
    processor->dispatchAction (Action::browseDown, -1, true);
    processor->dispatchAction (Action::autoDj, -1, true);
    processor->dispatchAction (Action::autoDjSkip, -1, true);
    processor->dispatchAction (Action::play, 0, true);

    using zuv::actionNumber;
    // The handler receives the action's number and a deck already folded into range, so -1 arrives
    // as 0. Order counts as well.
    const std::vector<std::pair<int, int>> expected {
        { actionNumber (Action::load), 1 },
        { actionNumber (Action::browseUp), 0 },
        { actionNumber (Action::browseDown), 0 },
        { actionNumber (Action::autoDj), 0 },
    };
    EXPECT_EQ (calls, expected);
}

TEST_F (ActionDispatcherTest, AutoDjSkipLeavesAnIdleOrMixingPlannerAlone)
{
    for (const int state : { 0, 1, 2, 3, 4 })
    {
        for (const bool ready : { false, true })
        {
            // Sets the planner's fields directly, without running its timer step, so any
            // difference afterwards comes from the skip action. The start beat of 64 is an
            // arbitrary mark that must survive.
            processor->autoDj.state = state;
            processor->autoDj.ready = ready;
            processor->autoDj.mixStartBeat = 64.0;
            processor->dispatchAction (Action::autoDjSkip, -1, true);
            EXPECT_EQ (processor->autoDj.state, state);
            EXPECT_DOUBLE_EQ (processor->autoDj.mixStartBeat, 64.0);
        }
    }
    // Drained once for all ten combinations: none of them may have posted anything.
    for (int e = 0; e < 3; ++e)
        EXPECT_TRUE (drain (e).empty());
}

TEST_F (ActionDispatcherTest, MidiReachesTheDeckThroughTheMapper)
{
    // The first entry maps note 36 on channel 1, the second controller 20 on channel 2, matching
    // the events below. The list is replaced directly, so rebuild() runs before any MIDI is
    // processed.
    processor->midiMap.mappings = { { true, 1, 36, "action:cue_b", 3, 0.0f }, { false, 2, 20, "action:jumpBack_a", 4, 0.0f } };
    processor->midiMap.rebuild();
    // Index 7 is 4 beats, which gives the jump of -4 expected at the end.
    processor->loopSize = { 7, 7 };

    juce::MidiBuffer midi;
    // Note on and note off become press and release, and cue uses both. Controller values 127 and
    // 0 do the same, but jumpBack ignores releases, so its engine gets a single command.
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 36), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 20, 127), 20);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 20, 0), 30);
    processor->midiMap.processMidi (midi);
    // The queues are checked only after both calls: processMidi takes in the buffer, and service()
    // follows on the same thread.
    processor->midiMap.service();

    expectPosted (1, { { Cmd::CueDown, 0.0, false }, { Cmd::CueUp, 0.0, false } });
    expectPosted (0, { { Cmd::BeatJump, -4.0, false } });
}
