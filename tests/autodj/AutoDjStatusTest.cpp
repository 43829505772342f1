/*
 * Checks the wording of the Auto DJ status from plain values, with no processor, deck or window. A
 * ready-to-mix set serves as the base, and each row changes only the fields it is about, so a
 * difference in the text comes from those fields. The second test covers where a title comes from,
 * with a lookup callback in place of the collection.
 */
#include "autodj/AutoDjStatus.h"

#include "library/TrackEntry.h"

#include <gtest/gtest.h>

#include <functional>

using zuv::AutoDj;
using zuv::AutoDjStatus;

namespace
{
/** A set playing "Alpha" with "Beta" ready: A minor at 125 bpm into C major at 129 (+3.2 %),
    energies 5 and 7, a bass swap planned 250 beats (125 s at 120 bpm) ahead. */
AutoDjStatus readyToMix()
{
    AutoDjStatus s;
    s.state = AutoDj::Playing;
    s.currentTitle = "Alpha";
    s.nextTitle = "Beta";
    s.ready = true;
    // Shown as "1m->1d". If either key is unknown (-1) or out of range, as 24 is, the pair is left
    // out.
    s.playingKey = 21;
    s.incomingKey = 0;
    s.playingBpm = 125.0;
    // Gives 129 / 125, so +3.2%. Half and double tempo are folded first: 258 counts as 129, and
    // 61.25 as 122.5, which is -2.0%. 124.96 is about -0.03% off and shows as +0.0%, without a
    // minus sign.
    s.incomingBpm = 129.0;
    s.playingEnergy = 5;
    // If either energy is 0, meaning unrated, the whole "E5->7" part goes.
    s.incomingEnergy = 7;
    s.chosenStyle = AutoDj::BassSwap;
    // Without a plan, at -1, both the style and the time are left out, but the two spaces before
    // them stay when other details are shown.
    s.mixStartBeat = 260.0;
    // The time left is rounded to whole seconds: at beat 259.2 there is 0.8 beat or 0.4 s to go,
    // shown as 0:00, and at 259.0 half a second shows as 0:01. Past the start, at 260.2, the time
    // disappears and the style stays.
    s.playingBeat = 10.0;
    // Separate from `playingBpm`: that one gives the percentage, this one the time. At 130 the 250
    // beats take 115.4 s, so 1:55; a tempo of 0 is taken as 120. Minutes are not turned into
    // hours, so 3725 s reads 62:05.
    s.playingTempoBpm = 120.0;
    s.mixBars = 16;
    return s;
}

// Changes its own copy of the base, so no row can affect another.
AutoDjStatus with (const std::function<void (AutoDjStatus&)>& change)
{
    auto s = readyToMix();
    change (s);
    return s;
}

AutoDjStatus mixing (int style, double beatsIntoMix)
{
    return with (
        [&] (AutoDjStatus& s)
        {
            s.state = AutoDj::Mixing;
            s.chosenStyle = style;
            s.mixStartBeat = 100.0;
            s.playingBeat = 100.0 + beatsIntoMix;
        });
}
} // namespace

TEST (AutoDjStatusTest, SaysWhatTheSetDoesLineByLine)
{
    struct Case
    {
        const char* name;
        AutoDjStatus status;
        const char* text;
    };
    const Case cases[] = {
        { "off", with ([] (AutoDjStatus& s) { s.state = AutoDj::Off; }), "" },
        { "starting", with ([] (AutoDjStatus& s) { s.state = AutoDj::Starting; }), "Loading Alpha" },
        { "starting, no title", with ([] (AutoDjStatus& s) { s.state = AutoDj::Starting, s.currentTitle = {}; }), "Loading " },
        { "next loading", with ([] (AutoDjStatus& s) { s.ready = false; }), "Loading next: Beta" },

        // Ready: each piece of the details line present and absent.
        { "every piece", readyToMix(), "Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP  in 2:05" },
        { "a key unknown", with ([] (AutoDjStatus& s) { s.incomingKey = -1; }), "Next: Beta\n+3.2% E5->7  BASS SWAP  in 2:05" },
        { "a key out of range", with ([] (AutoDjStatus& s) { s.playingKey = 24; }),
          "Next: Beta\n+3.2% E5->7  BASS SWAP  in 2:05" },
        { "half tempo folded", with ([] (AutoDjStatus& s) { s.incomingBpm = 258.0; }),
          "Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP  in 2:05" },
        { "double tempo folded", with ([] (AutoDjStatus& s) { s.incomingBpm = 61.25; }),
          "Next: Beta\n1m->1d -2.0% E5->7  BASS SWAP  in 2:05" },
        { "a gap that shows as zero", with ([] (AutoDjStatus& s) { s.incomingBpm = 124.96; }),
          "Next: Beta\n1m->1d +0.0% E5->7  BASS SWAP  in 2:05" },
        { "a tempo unknown", with ([] (AutoDjStatus& s) { s.playingBpm = 0.0; }),
          "Next: Beta\n1m->1d E5->7  BASS SWAP  in 2:05" },
        { "an energy unrated", with ([] (AutoDjStatus& s) { s.incomingEnergy = 0; }),
          "Next: Beta\n1m->1d +3.2%  BASS SWAP  in 2:05" },
        { "not planned yet", with ([] (AutoDjStatus& s) { s.mixStartBeat = -1.0; }), "Next: Beta\n1m->1d +3.2% E5->7  " },
        { "nothing known, planned",
          with ([] (AutoDjStatus& s)
                { s.playingKey = -1, s.playingBpm = 0.0, s.playingEnergy = 0, s.chosenStyle = AutoDj::EchoOut; }),
          "Next: Beta\nECHO OUT  in 2:05" },
        { "nothing known, not planned",
          with ([] (AutoDjStatus& s) { s.playingKey = -1, s.playingBpm = 0.0, s.playingEnergy = 0, s.mixStartBeat = -1.0; }),
          "Next: Beta\n" },
        { "filter planned", with ([] (AutoDjStatus& s) { s.chosenStyle = AutoDj::Filter; }),
          "Next: Beta\n1m->1d +3.2% E5->7  FILTER  in 2:05" },
        { "cut planned", with ([] (AutoDjStatus& s) { s.chosenStyle = AutoDj::Cut; }),
          "Next: Beta\n1m->1d +3.2% E5->7  CUT  in 2:05" },

        // The time left, at the deck's effective tempo.
        { "faster deck", with ([] (AutoDjStatus& s) { s.playingTempoBpm = 130.0; }),
          "Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP  in 1:55" },
        { "no tempo counts as 120", with ([] (AutoDjStatus& s) { s.playingTempoBpm = 0.0; }),
          "Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP  in 2:05" },
        { "0.4 s before", with ([] (AutoDjStatus& s) { s.playingBeat = 259.2; }),
          "Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP  in 0:00" },
        { "half a second rounds up", with ([] (AutoDjStatus& s) { s.playingBeat = 259.0; }),
          "Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP  in 0:01" },
        { "at the start", with ([] (AutoDjStatus& s) { s.playingBeat = 260.0; }),
          "Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP  in 0:00" },
        { "passed", with ([] (AutoDjStatus& s) { s.playingBeat = 260.2; }), "Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP" },
        { "an hour away", with ([] (AutoDjStatus& s) { s.mixStartBeat = 10.0 + 2.0 * 3725.0; }),
          "Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP  in 62:05" },

        // Mixing: the bar of the blend, 1 .. mixBars; none for ECHO OUT and CUT.
        { "just before the mix", mixing (AutoDj::BassSwap, -0.5), "Mixing into Beta\nBASS SWAP  1/16" },
        { "first beat", mixing (AutoDj::BassSwap, 0.0), "Mixing into Beta\nBASS SWAP  1/16" },
        { "fourth bar", mixing (AutoDj::Filter, 13.0), "Mixing into Beta\nFILTER  4/16" },
        { "last bar", mixing (AutoDj::BassSwap, 63.9), "Mixing into Beta\nBASS SWAP  16/16" },
        { "past the end", mixing (AutoDj::BassSwap, 70.0), "Mixing into Beta\nBASS SWAP  16/16" },
        { "echo out", mixing (AutoDj::EchoOut, 13.0), "Mixing into Beta\nECHO OUT" },
        { "cut", mixing (AutoDj::Cut, 13.0), "Mixing into Beta\nCUT" },

        { "last track", with ([] (AutoDjStatus& s) { s.state = AutoDj::LastTrack; }), "Last track" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.status.text(), juce::String (c.text)) << c.name;
}

TEST (AutoDjStatusTest, TitlesAnEntryByItsRecordElseByItsFileName)
{
    // The lookup returns pointers to these two locals, which outlive every call that uses them.
    zuv::TrackEntry titled, untitled;
    titled.path = "/music/01 Opening.wav";
    titled.title = "Opening Night";
    untitled.path = "/music/02 Drift.flac";
    const auto find = [&] (const juce::String& path) -> const zuv::TrackEntry*
    {
        if (path == titled.path)
            return &titled;
        // Has a record but no title, so the file name is used even though the lookup succeeds.
        return path == untitled.path ? &untitled : nullptr;
    };
    // The last two are unknown to the lookup. Only the final extension is removed, so "not
    // held.v2.mp3" keeps its ".v2".
    const juce::StringArray paths { titled.path, untitled.path, "/music/not held.v2.mp3", "/music/no extension" };

    struct Case
    {
        int entry;
        const char* title;
    };
    // Valid entries are 0 to 3; -1 and 4 lie just outside and give an empty title instead of
    // reading past the list.
    const Case cases[] = {
        { 0, "Opening Night" }, { 1, "02 Drift" }, { 2, "not held.v2" }, { 3, "no extension" }, { -1, "" }, { 4, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AutoDjStatus::entryTitle (paths, c.entry, find), juce::String (c.title)) << c.entry;

    // An empty function must not be called. This entry's record has a title, so getting the file
    // name shows that no lookup took place.
    EXPECT_EQ (AutoDjStatus::entryTitle (paths, 0, nullptr), "01 Opening") << "no collection to ask";
}
