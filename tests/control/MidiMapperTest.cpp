/*
 * Drives the mapper with raw MIDI bytes and checks the parameters and actions that result.
 * Mappings are first built into a lookup table. Matching a block then sets parameters at once, but
 * only queues actions and notes a captured key; service, or the timer, later delivers the queue,
 * completes a learn and carries out a rebuild that had to wait. Checks on actions or learned
 * mappings therefore need that second step, while parameter checks can directly follow the block.
 * Other tests cover the table's limits, the descriptions and the removal of mappings.
 */
#include "control/MidiTestHost.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>

using zuv::MidiMapper;
using zuv::test::cc;
using zuv::test::MidiTestHost;
using zuv::test::note;
using Event = MidiTestHost::Event;
using zuv::Action;
using zuv::test::event;

namespace
{
// Channels count from 1 here but from 0 in the low half of the status byte, so channel 16 gives
// 0x9F. A velocity of 0 makes the message a release.
std::vector<uint8_t> noteOn (int ch, int n, int v)
{
    return { (uint8_t) (0x90 | (ch - 1)), (uint8_t) n, (uint8_t) v };
}
// The release velocity is not zero, so the mapper has to recognise the release by its status byte
// and not by an empty velocity.
std::vector<uint8_t> noteOff (int ch, int n)
{
    return { (uint8_t) (0x80 | (ch - 1)), (uint8_t) n, 0x40 };
}
std::vector<uint8_t> ctl (int ch, int n, int v)
{
    return { (uint8_t) (0xB0 | (ch - 1)), (uint8_t) n, (uint8_t) v };
}

// One row of the matching table: a single mapping, a single event, and what both outputs must look
// like afterwards. A row without an expected action requires that none is delivered.
struct MatchCase
{
    const char* name;
    MidiMapper::Mapping mapping;
    std::vector<uint8_t> event;
    float startValue;                   // normalised value of "xfader" before the event
    std::optional<float> expectedValue; // "xfader" afterwards; nullopt: untouched
    std::optional<Event> expectedAction;
};

// Rows that expect no change mostly start at 0.5, where a stray press to 1 and a stray release to
// 0 would both show. The toggle rows start at 0 or 1 instead when the direction of the flip
// matters.
const MatchCase kMatchCases[] = {
    // Direct on a parameter: a controller sets value / 127 whatever its value, a note 1 or 0.
    { "cc direct 0", cc (1, 7, "xfader"), ctl (1, 7, 0), 0.5f, 0.0f, {} },
    { "cc direct 63", cc (1, 7, "xfader"), ctl (1, 7, 63), 0.0f, 63.0f / 127.0f, {} },
    { "cc direct 64", cc (1, 7, "xfader"), ctl (1, 7, 64), 0.0f, 64.0f / 127.0f, {} },
    { "cc direct 127", cc (1, 7, "xfader"), ctl (1, 7, 127), 0.0f, 1.0f, {} },
    { "note direct on", note (1, 60, "xfader"), noteOn (1, 60, 100), 0.5f, 1.0f, {} },
    { "note direct velocity 0", note (1, 60, "xfader"), noteOn (1, 60, 0), 0.5f, 0.0f, {} },
    { "note direct off", note (1, 60, "xfader"), noteOff (1, 60), 0.5f, 0.0f, {} },
    // Toggle: presses only; above 0.5 goes to 0, 0.5 itself to 1.
    { "toggle cc 63 is no press", cc (1, 7, "xfader", 1), ctl (1, 7, 63), 0.0f, 0.0f, {} },
    { "toggle cc 64 from 0", cc (1, 7, "xfader", 1), ctl (1, 7, 64), 0.0f, 1.0f, {} },
    { "toggle cc 64 from 1", cc (1, 7, "xfader", 1), ctl (1, 7, 64), 1.0f, 0.0f, {} },
    { "toggle at exactly 0.5", note (1, 60, "xfader", 1), noteOn (1, 60, 1), 0.5f, 1.0f, {} },
    { "toggle ignores note off", note (1, 60, "xfader", 1), noteOff (1, 60), 1.0f, 1.0f, {} },
    // SetValue: the mapping's value in the parameter's units, normalised at rebuild.
    { "set value press", cc (1, 7, "xfader", 2, 0.25f), ctl (1, 7, 100), 0.9f, 0.25f, {} },
    { "set value release", cc (1, 7, "xfader", 2, 0.25f), ctl (1, 7, 10), 0.9f, 0.9f, {} },
    // Momentary: 1 on a press, 0 on a release.
    { "momentary press", note (1, 60, "xfader", 3), noteOn (1, 60, 9), 0.5f, 1.0f, {} },
    { "momentary velocity 0", note (1, 60, "xfader", 3), noteOn (1, 60, 0), 0.5f, 0.0f, {} },
    { "momentary cc release", cc (1, 7, "xfader", 3), ctl (1, 7, 63), 0.5f, 0.0f, {} },
    // Trigger and unknown modes set nothing on a parameter.
    { "trigger on parameter", cc (1, 7, "xfader", 4), ctl (1, 7, 127), 0.5f, 0.5f, {} },
    { "mode 9 on parameter", cc (1, 7, "xfader", 9), ctl (1, 7, 127), 0.5f, 0.5f, {} },
    { "mode -1 on parameter", cc (1, 7, "xfader", -1), ctl (1, 7, 127), 0.5f, 0.5f, {} },
    // Actions: presses only, releases only from Momentary; unknown modes act like Direct.
    { "action note on", note (1, 36, "action:play_a", 4), noteOn (1, 36, 127), 0.5f, {}, event (Action::play, 0, true) },
    { "action note off dropped", note (1, 36, "action:play_a", 4), noteOff (1, 36), 0.5f, {}, {} },
    { "action velocity 0 on trigger", note (1, 36, "action:play_a", 4), noteOn (1, 36, 0), 0.5f, {}, {} },
    { "action cc 64", cc (1, 20, "action:sync_b", 0), ctl (1, 20, 64), 0.5f, {}, event (Action::sync, 1, true) },
    { "action cc 63 dropped", cc (1, 20, "action:sync_b", 0), ctl (1, 20, 63), 0.5f, {}, {} },
    { "momentary action press", note (2, 36, "action:cue_b", 3), noteOn (2, 36, 5), 0.5f, {}, event (Action::cue, 1, true) },
    { "momentary action velocity 0",
      note (2, 36, "action:cue_b", 3),
      noteOn (2, 36, 0),
      0.5f,
      {},
      event (Action::cue, 1, false) },
    { "momentary action note off", note (2, 36, "action:cue_b", 3), noteOff (2, 36), 0.5f, {}, event (Action::cue, 1, false) },
    { "action mode 9 acts on press", cc (1, 21, "action:loop_a", 9), ctl (1, 21, 127), 0.5f, {}, event (Action::loop, 0, true) },
    { "action mode 9 drops release", cc (1, 21, "action:loop_a", 9), ctl (1, 21, 0), 0.5f, {}, {} },
    { "global action", cc (1, 22, "action:browseUp", 4), ctl (1, 22, 127), 0.5f, {}, event (Action::browseUp, -1, true) },
    // The two ends of the key space.
    { "channel 16 note 127", note (16, 127, "xfader"), noteOn (16, 127, 1), 0.5f, 1.0f, {} },
    { "channel 1 cc 0", cc (1, 0, "xfader"), ctl (1, 0, 127), 0.5f, 1.0f, {} },
    { "data byte above 127 is clamped", note (1, 127, "xfader"), { 0x90, 0xFF, 0x40 }, 0.5f, 1.0f, {} },
    // Not for the mapper: other channels, short events, other kinds.
    { "other channel", cc (1, 7, "xfader"), ctl (2, 7, 127), 0.5f, 0.5f, {} },
    { "note is not cc", cc (1, 60, "xfader"), noteOn (1, 60, 127), 0.5f, 0.5f, {} },
    { "two-byte note on", note (1, 60, "xfader"), { 0x90, 60 }, 0.5f, 0.5f, {} },
    { "two-byte controller", cc (1, 7, "xfader"), { 0xB0, 7 }, 0.5f, 0.5f, {} },
    { "one-byte note on", note (1, 60, "xfader", 3), { 0x90 }, 0.5f, 0.5f, {} },
    { "pitch bend", cc (1, 7, "xfader"), { 0xE0, 7, 127 }, 0.5f, 0.5f, {} },
    { "poly aftertouch", note (1, 60, "xfader"), { 0xA0, 60, 127 }, 0.5f, 0.5f, {} },
    { "program change", cc (1, 7, "xfader"), { 0xC0, 7 }, 0.5f, 0.5f, {} },
    { "sysex", note (1, 0x7E, "xfader"), { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 }, 0.5f, 0.5f, {} },
};
} // namespace

TEST (MidiMatching, EveryCaseOfTheTable)
{
    for (const auto& c : kMatchCases)
    {
        SCOPED_TRACE (c.name);
        // A fresh host for each row keeps mappings, parameter values and delivered actions from
        // leaking into the next one.
        MidiTestHost host;
        host.map ({ c.mapping });
        // This has to come before the event, because a toggle decides its direction from the
        // current value.
        host.param ("xfader").setValueNotifyingHost (c.startValue);

        host.feed ({ c.event });
        host.mapper.service();

        const float after = host.param ("xfader").getValue();
        // An untouched parameter is compared with its start value. The tolerance is well below one
        // controller step, 1/127 or about 0.008, so the results for 63 and 64 cannot be mistaken
        // for each other.
        EXPECT_NEAR (after, c.expectedValue.value_or (c.startValue), 1.0e-3f);

        if (c.expectedAction)
        {
            ASSERT_EQ (host.actions.size(), 1u);
            EXPECT_EQ (host.actions[0], *c.expectedAction);
        }
        else
        {
            EXPECT_TRUE (host.actions.empty());
        }
    }
}

TEST (MidiMatching, KeysCoverTheWholeTable)
{
    // Two kinds, 16 channels and 128 numbers make 4096 keys, so the ends are 0 and 4095. The
    // checks after these two show that input outside the range is clamped, not wrapped: channel 0
    // counts as 1 and 17 as 16, number 200 as 127 and -5 as 0.
    EXPECT_EQ (MidiMapper::keyFor (true, 16, 127), 4095);
    EXPECT_EQ (MidiMapper::keyFor (false, 1, 0), 0);
    EXPECT_EQ (MidiMapper::keyFor (true, 0, 200), MidiMapper::keyFor (true, 1, 127));
    EXPECT_EQ (MidiMapper::keyFor (false, 17, -5), MidiMapper::keyFor (false, 16, 0));
}

TEST (MidiMatching, BufferIsEmptiedAndLaterEventsStillMatch)
{
    MidiTestHost host;
    host.map ({ cc (1, 7, "xfader"), note (1, 36, "action:play_b", 4) });

    juce::MidiBuffer midi;
    const auto a = ctl (1, 7, 0), b = noteOn (1, 36, 1), c = ctl (1, 7, 127);
    // The same controller is sent before and after the note. Events are applied in order, so the
    // parameter goes to 0 and then to 1; it would stay at 0 if matching stopped once an action had
    // been queued.
    midi.addEvent (a.data(), 3, 0);
    midi.addEvent (b.data(), 3, 5);
    midi.addEvent (c.data(), 3, 9);
    host.mapper.processMidi (midi);
    host.mapper.service();

    EXPECT_TRUE (midi.isEmpty());
    EXPECT_NEAR (host.param ("xfader").getValue(), 1.0f, 1.0e-6f);
    ASSERT_EQ (host.actions.size(), 1u);
    EXPECT_EQ (host.actions[0], event (Action::play, 1, true));
}

TEST (MidiMatching, MatchingAllocatesNothing)
{
    MidiTestHost host;
    // One mapping for each mode from 0 to 4, on parameters and actions, so every branch that sets
    // a value or queues an action runs under the counter.
    host.map ({ cc (1, 7, "xfader"), note (1, 36, "action:play_a", 4), note (1, 37, "killLow_a", 1), cc (1, 8, "gain_b", 2, 6.0f),
                note (1, 38, "action:cue_a", 3) });

    juce::MidiBuffer midi;
    const std::vector<std::vector<uint8_t>> events { ctl (1, 7, 99),  noteOn (1, 36, 1), noteOn (1, 37, 1),
                                                     ctl (1, 8, 127), noteOn (1, 38, 9), noteOff (1, 38),
                                                     ctl (3, 3, 3),   { 0x90, 1 },       { 0xE0, 0, 64 } };
    // A juce::MidiMessage made from this many bytes would need heap storage, so copying events
    // into messages while matching would show up in the count.
    std::vector<uint8_t> sysex (300, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;

    // Refilling happens outside the counted scopes, because adding events may grow the buffer.
    auto fill = [&]
    {
        midi.clear();
        for (const auto& e : events)
            midi.addEvent (e.data(), (int) e.size(), 0);
        midi.addEvent (sysex.data(), (int) sysex.size(), 1);
    };

    // Warm up once so lazily built framework state is not counted.
    fill();
    host.mapper.processMidi (midi);
    host.mapper.service();
    // Arming after the warm-up makes the first counted block capture its first controller. No
    // service call follows, so the second counted block is matched in full while that capture is
    // still waiting.
    host.mapper.arm ("xfader", 0, 0.0f);

    fill();
    {
        zuv::test::AllocationCounter counter;
        host.mapper.processMidi (midi);
        EXPECT_EQ (counter.allocations(), 0u);
        EXPECT_EQ (counter.frees(), 0u);
    }

    fill();
    {
        zuv::test::AllocationCounter counter;
        host.mapper.processMidi (midi);
        EXPECT_EQ (counter.allocations(), 0u);
        EXPECT_EQ (counter.frees(), 0u);
    }
}

TEST (MidiActionQueue, SixHundredPressesInOneBlockKeepTheFirst511InOrder)
{
    MidiTestHost host;
    std::vector<MidiMapper::Mapping> list;
    // Each of these 25 actions belongs to a deck, so both the action and the deck follow from the
    // note: press 30 is note 5, which is action 5 on deck 1.
    for (int n = 0; n < 25; ++n)
        list.push_back (note (1, n, MidiMapper::actionTarget (n, n % 2).toRawUTF8(), 4));
    host.mapper.mappings = list;
    host.mapper.rebuild();

    juce::MidiBuffer midi;
    for (int i = 0; i < 600; ++i)
    {
        const auto e = noteOn (1, i % 25, 100);
        midi.addEvent (e.data(), 3, 0);
    }

    // All 600 presses arrive before anything empties the queue. It keeps the oldest 511 and drops
    // the last 89, so the final one delivered is press 510: note 10, action 10 on deck 0.
    host.mapper.processMidi (midi);
    host.mapper.service();

    ASSERT_EQ (host.actions.size(), 511u);
    for (size_t i = 0; i < host.actions.size(); ++i)
        ASSERT_EQ (host.actions[i], (Event { (int) i % 25, ((int) i % 25) % 2, true })) << "event " << i;

    // The dropped ones are gone for good, and the queue works again once emptied.
    host.actions.clear();
    host.mapper.service();
    EXPECT_TRUE (host.actions.empty());
    // Note 3 is mapped to action 3 on deck 3 % 2 = 1, which is the event expected below.
    host.feed ({ noteOn (1, 3, 1) });
    host.mapper.service();
    ASSERT_EQ (host.actions.size(), 1u);
    EXPECT_EQ (host.actions[0], event (Action::master, 1, true));
}

TEST (MidiActionQueue, TheTimerDeliversWithoutBeingCalled)
{
    MidiTestHost host;
    host.map ({ note (1, 36, "action:autoDj", 4) });
    host.feed ({ noteOn (1, 36, 1) });

    // Only the message loop runs here and service is not called, so the action can arrive only if
    // the mapper's own timer delivers it.
    zuv::test::pumpUntil ([&] { return ! host.actions.empty(); });

    ASSERT_EQ (host.actions.size(), 1u);
    EXPECT_EQ (host.actions[0], event (Action::autoDj, -1, true));
}

//==============================================================================
TEST (MidiRebuild, TargetsResolveToActionsParametersOrNothing)
{
    // Tells three outcomes apart with two fields: binds is false when nothing may happen, a
    // negative action means the parameter must move, and otherwise exactly that action must
    // arrive.
    struct Case
    {
        const char* target;
        bool binds;
        Event action; // when it binds to an action; action -1: a parameter
    };

    const Case cases[] = {
        { "action:play_a", true, event (Action::play, 0, true) },
        { "action:play_b", true, event (Action::play, 1, true) },
        { "action:load_b", true, event (Action::load, 1, true) },
        { "action:autoDjSkip", true, event (Action::autoDjSkip, -1, true) },
        { "action:play", false, {} },       // a deck action needs its deck
        { "action:browseUp_a", false, {} }, // a global action takes none
        { "action:_a", false, {} },
        { "action:", false, {} },
        { "action:PLAY_a", false, {} }, // names compare exactly
        { "action:nothing_b", false, {} },
        { "fader_b", true, { -1, -1, true } },
        { "noSuchParameter", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        MidiTestHost host;
        host.map ({ note (1, 50, c.target, 3) });
        // A momentary press sets a bound parameter to 1, so starting at 0.3 makes the move easy to
        // see. The same press must leave the value alone when the target is an action or does not
        // resolve.
        host.param ("fader_b").setValueNotifyingHost (0.3f);
        host.feed ({ noteOn (1, 50, 100) });
        host.mapper.service();

        const bool paramMoved = std::abs (host.param ("fader_b").getValue() - 0.3f) > 1.0e-3f;
        if (! c.binds)
        {
            EXPECT_TRUE (host.actions.empty());
            EXPECT_FALSE (paramMoved);
        }
        else if (c.action.action < 0)
        {
            EXPECT_TRUE (paramMoved);
            EXPECT_TRUE (host.actions.empty());
        }
        else
        {
            ASSERT_EQ (host.actions.size(), 1u);
            EXPECT_EQ (host.actions[0], c.action);
        }

        // Unresolved mappings stay in the list and are still described.
        EXPECT_EQ (host.mapper.mappings.size(), 1u);
        // Note 50 is 4 * 12 + 2, the third semitone of its octave, hence D. Octaves are numbered
        // from -2, so 4 - 2 gives D2.
        EXPECT_EQ (host.mapper.describe (c.target, 3, 0.0f), "Note D2");
    }
}

TEST (MidiRebuild, LaterMappingOnAKeyWinsAndTheTableHolds256Bindings)
{
    MidiTestHost host;
    host.map ({ cc (1, 7, "fader_a"), cc (1, 7, "fader_b") });
    host.param ("fader_a").setValueNotifyingHost (0.5f);
    host.feed ({ ctl (1, 7, 0) });
    // Both mappings share one key and the controller sends 0, so an unmoved fader_a shows that
    // only the later mapping is in the table.
    EXPECT_NEAR (host.param ("fader_a").getValue(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (host.param ("fader_b").getValue(), 0.0f, 1.0e-6f);
    // Descriptions come from the list and not from the table, so a mapping that lost its key is
    // still described.
    EXPECT_EQ (host.mapper.describe ("fader_a", 0, 0.0f), "CC 7");

    // 256 bindings (one of them unresolvable, which takes none), then two more. One of the 256
    // repeats an earlier key: it takes that key's slot but still uses up a binding.
    std::vector<MidiMapper::Mapping> list;
    list.push_back (note (16, 0, "unknown"));
    // The channel goes up after 128 controllers: i = 127 is CC 127 on channel 1, i = 128 is CC 0
    // on channel 2 and i = 255 is CC 127 on channel 2. Entry 100 is the one that repeats CC 0 on
    // channel 1.
    for (int i = 0; i < 256; ++i)
        list.push_back (i == 100 ? cc (1, 0, "xfader", 3) : cc (1 + i / 128, i % 128, "xfader", 3));
    list.push_back (note (1, 1, "action:play_a", 4)); // the 257th resolvable one
    host.mapper.mappings = list;
    host.mapper.rebuild();

    host.param ("xfader").setValueNotifyingHost (0.5f);
    // Had the unresolvable first entry used up a binding, this one would be the 257th and the
    // parameter would stay at 0.5.
    host.feed ({ ctl (2, 127, 127) }); // the 256th binding
    EXPECT_NEAR (host.param ("xfader").getValue(), 1.0f, 1.0e-6f);
    host.feed ({ noteOn (1, 1, 127) });
    host.mapper.service();
    // Had the repeated key given its binding back, the note would be the 256th and its action
    // would fire.
    EXPECT_TRUE (host.actions.empty());
}

TEST (MidiRebuild, ClearingEmptiesTheTable)
{
    MidiTestHost host;
    host.map ({ cc (1, 7, "xfader") });
    const auto before = host.mapper.changeCount.load();
    // The event further down goes unmatched with no rebuild or service call in between, so clear
    // itself must put an empty table in force.
    host.mapper.clear();
    EXPECT_TRUE (host.mapper.mappings.empty());
    EXPECT_GT (host.mapper.changeCount.load(), before);

    host.param ("xfader").setValueNotifyingHost (0.5f);
    host.feed ({ ctl (1, 7, 127) });
    EXPECT_NEAR (host.param ("xfader").getValue(), 0.5f, 1.0e-6f);
}

TEST (MidiRebuild, ASecondRebuildInsideOneBlockWaitsForTheNextTick)
{
    // A block in progress marks the table it reads; we stand in for it by matching a block
    // from inside a parameter listener, i.e. while the first block's table is marked.
    MidiTestHost host;
    host.map ({ cc (1, 7, "xfader"), cc (1, 8, "fader_a") });

    // Setting a parameter notifies its listeners synchronously, so this callback runs inside
    // processMidi, in the middle of the block.
    struct Rebuilder : juce::AudioProcessorParameter::Listener
    {
        MidiTestHost& host;
        int calls = 0;
        explicit Rebuilder (MidiTestHost& h)
            : host (h)
        {
        }
        void parameterValueChanged (int, float) override
        {
            // Only the first change may rebuild; further changes of the parameter must not disturb
            // the sequence being checked.
            if (calls++ > 0)
                return;
            const int reading = host.mapper.activeTable.load();
            host.mapper.mappings = { zuv::test::cc (1, 7, "fader_b") };
            host.mapper.rebuild(); // writes the other table: allowed
            // The first rebuild fills the table that is not being read and makes it active. If the
            // block reads table 0, table 1 is now active.
            EXPECT_NE (host.mapper.activeTable.load(), reading);
            host.mapper.mappings = { zuv::test::cc (1, 7, "gain_b") };
            host.mapper.rebuild(); // would rewrite the table being read: held back
            // With table 1 active, the next rebuild would have to write table 0, which the block
            // is still reading. The active index therefore stays where it is and the new mapping
            // waits.
            EXPECT_NE (host.mapper.activeTable.load(), reading);
        }
        void parameterGestureChanged (int, bool) override {}
    } rebuilder (host);

    host.param ("xfader").addListener (&rebuilder);
    host.param ("fader_a").setValueNotifyingHost (0.2f);
    // One block: the first event triggers both rebuilds, the second still sees the old table.
    host.feed ({ ctl (1, 7, 127), ctl (1, 8, 127) });
    // The listener must be removed while it still exists, since it is destroyed before the host.
    // This also keeps the later controller from calling it again.
    host.param ("xfader").removeListener (&rebuilder);

    EXPECT_NEAR (host.param ("fader_a").getValue(), 1.0f, 1.0e-6f);

    // The held rebuild lands on the next tick: CC 7 now drives gain_b alone.
    host.mapper.service();
    // Were the held rebuild lost, CC 7 would still follow the first rebuild and push fader_b to 1,
    // so it is set to 0 to make that visible.
    host.param ("fader_b").setValueNotifyingHost (0.0f);
    host.feed ({ ctl (1, 7, 127) });
    EXPECT_NEAR (host.param ("gain_b").getValue(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (host.param ("fader_b").getValue(), 0.0f, 1.0e-6f);
}

//==============================================================================
TEST (MidiDescribe, TextsAndRemoval)
{
    MidiTestHost host;
    host.map ({ note (1, 60, "a", 0), note (1, 0, "b", 0), note (10, 78, "c", 0), cc (2, 7, "d", 0), cc (1, 7, "e", 0),
                cc (2, 64, "f", 2, 0.5f), note (1, 127, "g", 0) });

    // The octave is the note number divided by 12, minus 2: 60 gives C3, 0 gives C-2, and 78 is 6
    // * 12 + 6, so F#4. The channel is added only when it is not 1.
    const std::pair<const char*, const char*> expected[] = {
        { "a", "Note C3" },  { "b", "Note C-2" }, { "c", "Note F#4 ch10" },
        { "d", "CC 7 ch2" }, { "e", "CC 7" },     { "g", "Note G8" },
    };
    for (const auto& [target, text] : expected)
        EXPECT_EQ (host.mapper.describe (target, 0, 0.0f), juce::String (text)) << target;

    EXPECT_EQ (host.mapper.describe ("f", 2, 0.50005f), "CC 64 ch2"); // within 1e-4
    // A mapping is found only if target, mode and value all agree. A gap of 0.1 is too wide here,
    // and the next check fails on the mode although the value is exact.
    EXPECT_EQ (host.mapper.describe ("f", 2, 0.6f), "");
    EXPECT_EQ (host.mapper.describe ("f", 0, 0.5f), "");
    EXPECT_EQ (host.mapper.describe ("zzz", 0, 0.0f), "");

    // Removing a control without mappings changes nothing, not even the change count.
    const auto count = host.mapper.changeCount.load();
    // A rebuild would switch the active table, so an unchanged index shows that none took place.
    const auto table = host.mapper.activeTable.load();
    host.mapper.remove ("zzz", 0, 0.0f);
    // This target has a mapping at this very value, but in mode 2, so asking for mode 1 must
    // remove nothing.
    host.mapper.remove ("f", 1, 0.5f);
    EXPECT_EQ (host.mapper.changeCount.load(), count);
    EXPECT_EQ (host.mapper.activeTable.load(), table);
    EXPECT_EQ (host.mapper.mappings.size(), 7u);

    host.mapper.remove ("d", 0, 0.0f);
    ASSERT_EQ (host.mapper.mappings.size(), 6u);
    EXPECT_EQ (host.mapper.mappings[3].target, "e"); // order kept
    EXPECT_GT (host.mapper.changeCount.load(), count);
}

TEST (MidiDescribe, ActionTargets)
{
    EXPECT_EQ (MidiMapper::actionTarget (Action::play, 0), "action:play_a");
    EXPECT_EQ (MidiMapper::actionTarget (Action::play, 1), "action:play_b");
    // For an action that needs a deck, a number other than 0 or 1 falls back to deck a; an action
    // without a deck ignores the number.
    EXPECT_EQ (MidiMapper::actionTarget (Action::load, -1), "action:load_a");
    EXPECT_EQ (MidiMapper::actionTarget (Action::load, 5), "action:load_a");
    EXPECT_EQ (MidiMapper::actionTarget (Action::browseUp, 1), "action:browseUp");
    EXPECT_EQ (MidiMapper::actionTarget (Action::autoDjSkip, 0), "action:autoDjSkip");
    // Ids that name no action give an empty text instead of failing, down to the smallest int.
    for (const int outside : { -1, 29, 1000, std::numeric_limits<int>::min() })
        EXPECT_EQ (MidiMapper::actionTarget (outside, 0), "") << outside;
}

//==============================================================================
TEST (MidiLearn, ArmCaptureAndComplete)
{
    MidiTestHost host;
    host.map ({ cc (1, 7, "fader_a"), cc (1, 9, "xfader", 1), note (1, 40, "action:cue_a", 3) });
    host.param ("fader_a").setValueNotifyingHost (0.5f);

    // Arm the crossfader's button mapping (mode 1): its old mapping and the one on the captured
    // key both go, so the count falls from 3 to 2.
    const auto count = host.mapper.changeCount.load();
    host.mapper.arm ("xfader", 1, 0.0f);
    EXPECT_TRUE (host.mapper.learning.load());
    EXPECT_GT (host.mapper.changeCount.load(), count);

    // A note off is never captured and still releases its mapping; the controller of value 0
    // that follows is captured and does nothing; the next controller in the same block is
    // matched again (here it toggles the crossfader through its old mapping).
    host.param ("xfader").setValueNotifyingHost (0.0f);
    host.feed ({ noteOff (1, 40), ctl (1, 7, 0), ctl (1, 9, 127) });
    // The capture ends learning during the block itself. The key then waits in learnedKey until
    // service turns it into a mapping and sets the field back to -1, which stands for no capture.
    EXPECT_FALSE (host.mapper.learning.load());
    EXPECT_EQ (host.mapper.learnedKey.load(), MidiMapper::keyFor (false, 1, 7));
    EXPECT_NEAR (host.param ("fader_a").getValue(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (host.param ("xfader").getValue(), 1.0f, 1.0e-6f);

    host.mapper.service();
    ASSERT_EQ (host.actions.size(), 1u);
    EXPECT_EQ (host.actions[0], event (Action::cue, 0, false));
    EXPECT_EQ (host.mapper.learnedKey.load(), -1);
    EXPECT_TRUE (host.mapper.pendingLearn.target.isEmpty());

    // The mappings of CC 7 and of the armed control are both gone, and the learned one is added at
    // the end. That leaves the cue mapping at index 0 and the new one at index 1.
    ASSERT_EQ (host.mapper.mappings.size(), 2u);
    EXPECT_EQ (host.mapper.mappings[0].target, "action:cue_a");
    const auto& learned = host.mapper.mappings[1];
    EXPECT_FALSE (learned.note);
    EXPECT_EQ (learned.ch, 1);
    EXPECT_EQ (learned.num, 7);
    EXPECT_EQ (learned.target, "xfader");
    EXPECT_EQ (learned.mode, 1);

    // The new table is live: CC 7 now toggles the crossfader.
    host.param ("xfader").setValueNotifyingHost (0.0f);
    host.feed ({ ctl (1, 7, 127) });
    EXPECT_NEAR (host.param ("xfader").getValue(), 1.0f, 1.0e-6f);
}

TEST (MidiLearn, CaptureKeysFromEveryChannelAndKind)
{
    // Covers both kinds, both ends of the channel and number ranges, and a controller at value 0,
    // which is captured even though it would not count as a press.
    const struct
    {
        std::vector<uint8_t> event;
        bool note;
        int channel, number;
    } cases[] = {
        { noteOn (16, 127, 1), true, 16, 127 },
        { noteOn (3, 0, 90), true, 3, 0 },
        { ctl (1, 0, 0), false, 1, 0 },
        { ctl (12, 64, 127), false, 12, 64 },
    };

    for (const auto& c : cases)
    {
        MidiTestHost host;
        host.mapper.arm ("action:tap_b", 4, 0.0f);
        // If the release were captured, the mapping would be on channel 1, note 5, which matches
        // none of the rows.
        host.feed ({ noteOn (1, 5, 0), c.event }); // a velocity-0 note on is a release: not captured
        host.mapper.service();

        ASSERT_EQ (host.mapper.mappings.size(), 1u);
        const auto& m = host.mapper.mappings[0];
        EXPECT_EQ (m.note, c.note);
        EXPECT_EQ (m.ch, c.channel);
        EXPECT_EQ (m.num, c.number);
        EXPECT_EQ (m.target, "action:tap_b");
        EXPECT_EQ (host.mapper.describe ("action:tap_b", 4, 0.0f).isEmpty(), false);
    }
}

TEST (MidiLearn, CancelAndReArmDiscardAnOlderCapture)
{
    MidiTestHost host;

    // Captured, then cancelled before the timer ran: nothing is learned.
    host.mapper.arm ("fader_a", 0, 0.0f);
    host.feed ({ ctl (1, 1, 1) });
    // By now the capture has already ended learning, so cancelling must also discard the waiting
    // key; otherwise the next service call would still learn it.
    host.mapper.cancelLearn();
    EXPECT_FALSE (host.mapper.learning.load());
    EXPECT_EQ (host.mapper.learnedKey.load(), -1);
    host.mapper.service();
    EXPECT_TRUE (host.mapper.mappings.empty());

    // Captured for one control, then another control armed before the timer ran: the capture
    // is dropped and the new arm stays live for the next message.
    host.mapper.arm ("fader_a", 0, 0.0f);
    host.feed ({ ctl (1, 1, 1) });
    // Arming has to throw away the key captured for the previous control. If it were kept, service
    // would tie CC 1 to fader_b, which the user never moved it for.
    host.mapper.arm ("fader_b", 0, 0.0f);
    host.mapper.service();
    EXPECT_TRUE (host.mapper.mappings.empty());
    EXPECT_TRUE (host.mapper.learning.load());

    host.feed ({ ctl (1, 2, 1) });
    host.mapper.service();
    ASSERT_EQ (host.mapper.mappings.size(), 1u);
    EXPECT_EQ (host.mapper.mappings[0].target, "fader_b");
    // Controller 2 came after the second arm, so a 1 here would mean the old capture had survived.
    EXPECT_EQ (host.mapper.mappings[0].num, 2);
    EXPECT_FALSE (host.mapper.learning.load());
}

TEST (MidiLearn, ReplacesTheSameKeyAndTheSameControl)
{
    MidiTestHost host;
    // Two of these must outlive the learn: the 0.7 entry, since another value makes it a different
    // control, and note 7, since a note and a controller with the same number are different keys.
    host.map ({ cc (1, 7, "fader_a"), cc (1, 8, "fader_b", 2, 0.5f), cc (1, 9, "fader_b", 2, 0.50001f),
                cc (1, 10, "fader_b", 2, 0.7f), note (1, 7, "xfader") });

    host.mapper.arm ("fader_b", 2, 0.5f);
    host.feed ({ ctl (1, 7, 3) });
    host.mapper.service();

    std::vector<juce::String> targets;
    // The suffix tells notes from controllers, because note 7 and CC 7 both appear in the result.
    for (const auto& m : host.mapper.mappings)
        targets.push_back (m.target + ":" + juce::String (m.num) + (m.note ? "n" : "c"));

    // CC 7's old mapping and both fader_b mappings at 0.5 (within 1e-4) went; order kept.
    const std::vector<juce::String> expected { "fader_b:10c", "xfader:7n", "fader_b:7c" };
    // Five mappings lose three and gain one. The learned mapping comes last instead of taking the
    // place of one it replaced.
    EXPECT_EQ (targets, expected);
}
