/*
 * Pins the rules that turn a device's output names and active channels into stereo pairs, pick the
 * master and cue pairs, and word the result for the user. The tables follow the data both ways:
 * names and channel bits become a routing, which gives the cue state and status text, while chosen
 * pair numbers are turned back into channel bits. The last test covers the process-wide device
 * host, which a fake takes over for as long as it lives.
 */
#include "control/AudioOutputs.h"

#include "support/FakeDeviceHost.h"

#include <gtest/gtest.h>

namespace outputs = zuv::outputs;
using zuv::test::bits;

TEST (AudioOutputs, PairLabelsSayTheSharedWordsOnce)
{
    struct Case
    {
        const char *left, *right, *label;
    };
    // Whole words are shared, not characters: "Out 10" and "Out 11" keep the 1 on both sides.
    // Equal names are written twice, so that something is left after the plus.
    const Case cases[] = {
        { "Output 1", "Output 2", "Output 1 + 2" },
        { "Speaker L", "Speaker R", "Speaker L + R" },
        { "Left", "Right", "Left + Right" },
        { "Out 10", "Out 11", "Out 10 + 11" },
        { "playback_1", "playback_2", "playback_1 + playback_2" },   // JACK's names share no word
        { "Main Out L ", " Main Out R", "Main Out L + Main Out R" }, // nothing shared from the start
        { "Same", "Same", "Same + Same" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (outputs::pairLabel (c.left, c.right), c.label) << c.left << " / " << c.right;
}

TEST (AudioOutputs, RoutingTakesMasterAndCueFromTheActivePairs)
{
    const juce::StringArray six { "Output 1", "Output 2", "Output 3", "Output 4", "Output 5", "Output 6" };
    struct Case
    {
        const char* what;
        juce::StringArray names;
        juce::BigInteger active;
        bool cueBeforeMain;
        size_t pairs;
        int master, cue;
    };
    // The master and cue numbers are pair indexes, with -1 for none: channels 2 and 3 are pair 1,
    // and channel 5 alone selects pair 5 / 2 = 2. The first active pair is the master and the
    // second the cue; cueBeforeMain swaps them, so active pairs 0 and 2 give master 2 and cue 0.
    // Three names make 3 / 2 = 1 pair.
    const Case cases[] = {
        { "no active pair", six, {}, false, 3, -1, -1 },
        { "one pair", six, bits ({ 2, 3 }), false, 3, 1, -1 },
        { "one pair, cue first (no cue to put first)", six, bits ({ 2, 3 }), true, 3, 1, -1 },
        { "one channel of a pair counts", six, bits ({ 5 }), false, 3, 2, -1 },
        { "two pairs", six, bits ({ 0, 1, 4, 5 }), false, 3, 0, 2 },
        { "two pairs, cue first", six, bits ({ 0, 1, 4, 5 }), true, 3, 2, 0 },
        { "three pairs: the first two count", six, bits ({ 0, 1, 2, 3, 4, 5 }), false, 3, 0, 1 },
        { "three pairs, cue first", six, bits ({ 0, 1, 2, 3, 4, 5 }), true, 3, 1, 0 },
        { "an odd last channel is not offered", { "A 1", "A 2", "A 3" }, bits ({ 2 }), false, 1, -1, -1 },
        { "no outputs", {}, {}, false, 0, -1, -1 },
    };
    for (const auto& c : cases)
    {
        const auto r = outputs::routingOf ("Device", c.names, c.active, c.cueBeforeMain);
        EXPECT_EQ (r.pairs.size(), c.pairs) << c.what;
        EXPECT_EQ (r.master, c.master) << c.what;
        EXPECT_EQ (r.cue, c.cue) << c.what;
        EXPECT_EQ (r.deviceName, "Device") << c.what;
        // An index equals the position in the list, also for pairs that are not active.
        for (size_t i = 0; i < r.pairs.size(); ++i)
            EXPECT_EQ (r.pairs[i].index, (int) i) << c.what;
    }
    EXPECT_EQ (outputs::routingOf ("D", six, {}, false).pairs[2].label, "Output 5 + 6");
}

TEST (AudioOutputs, OutputChannelsAndOrderOfMasterAndCue)
{
    struct Case
    {
        int master, cue;
        juce::BigInteger channels;
        bool cueFirst;
    };
    // Pair p covers channels 2p and 2p + 1, so pairs 4 and 9 give 8, 9, 18 and 19. A bit set holds
    // no order: 0/1 and 1/0 select the same channels, and the flag alone tells them apart.
    const Case cases[] = {
        { 0, -1, bits ({ 0, 1 }), false },        { 2, -1, bits ({ 4, 5 }), false },
        { 0, 1, bits ({ 0, 1, 2, 3 }), false },   { 1, 0, bits ({ 0, 1, 2, 3 }), true },
        { 2, 0, bits ({ 0, 1, 4, 5 }), true },    { 1, 1, bits ({ 2, 3 }), false }, // a cue on the master's pair adds nothing
        { 4, 9, bits ({ 8, 9, 18, 19 }), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (outputs::outputChannels (c.master, c.cue), c.channels) << c.master << "/" << c.cue;
        EXPECT_EQ (outputs::cueBeforeMain (c.master, c.cue), c.cueFirst) << c.master << "/" << c.cue;
    }
}

TEST (AudioOutputs, StatusTextsAndWhenTheCueIsActive)
{
    const juce::StringArray four { "Out 1", "Out 2", "Out 3", "Out 4" };
    struct Case
    {
        juce::StringArray names;
        juce::BigInteger active;
        bool hasCueOutputs, expectActive;
        const char* text;
    };
    // The cue needs both a second active pair and hasCueOutputs. A device with two outputs gets
    // its own text, because activating more channels could not help there.
    const Case cases[] = {
        { {}, {}, true, false, "No audio output device: open Audio/MIDI Settings." },
        { four, bits ({ 0, 1, 2, 3 }), true, true, "Cue (headphones) on Out 3 + 4" },
        { four, bits ({ 0, 1, 2, 3 }), false, false, "No cue output: previews play on the master." },
        { four, bits ({ 0, 1 }), true, false, "No cue output: previews play on the master." },
        { { "L", "R" }, bits ({ 0, 1 }), true, false, "This device has only 2 outputs: the cue needs 4." },
    };
    for (const auto& c : cases)
    {
        const auto r = outputs::routingOf ("D", c.names, c.active, false);
        const bool active = outputs::cueActive (r, c.hasCueOutputs);
        EXPECT_EQ (active, c.expectActive) << c.text;
        EXPECT_EQ (outputs::statusText (r, active), c.text);
    }
}

TEST (AudioOutputs, TheProcessHostIsNullWithoutAHolder)
{
    EXPECT_EQ (zuv::deviceHost(), nullptr) << "nothing installed in tests";
    {
        zuv::test::FakeDeviceHost fake;
        EXPECT_EQ (zuv::deviceHost(), &fake);
        fake.available = false; // an adapter that finds no holder
        EXPECT_EQ (zuv::deviceHost(), nullptr);
        fake.available = true;
        {
            zuv::test::FakeDeviceHost inner;
            EXPECT_EQ (zuv::deviceHost(), &inner);
        }
        // Fakes nest: when the inner one goes, the outer one is the host again.
        EXPECT_EQ (zuv::deviceHost(), &fake);
    }
    EXPECT_EQ (zuv::deviceHost(), nullptr);
}
