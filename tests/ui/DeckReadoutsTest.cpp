/*
 * Feeds fixed inputs to the functions that turn deck state into on-screen text and compares the
 * resulting strings exactly, so wording, rounding and line breaks are all pinned. Most inputs sit
 * where a rule changes: a half to be rounded, a value out of range, a missing track or tempo. The
 * header test works on whole DeckView values, each a small change to one playing deck or an
 * otherwise default view. Tests share no state, and tables are checked row by row with the input
 * in the failure message.
 */
#include "ui/DeckReadouts.h"

#include "ui/DeckView.h"

#include <gtest/gtest.h>

#include <limits>

TEST (DeckReadouts, TimesBeatsAndLoopSizes)
{
    struct Time
    {
        double seconds;
        bool negative;
        const char* text;
    };
    // Tenths are cut, not rounded: 59.99 stays at 00:59.9 and does not become 01:00.0. Minutes run
    // past 59 because there is no hour field, so 3725 s is 62 * 60 + 5, or 62:05.0. The sign comes
    // from the flag alone, which is why 0.0 can read -00:00.0. Negative seconds and NaN both give
    // zero.
    const Time times[] = {
        { 65.37, false, "01:05.3" }, { 3725.0, true, "-62:05.0" }, { -3.0, false, "00:00.0" },
        { 59.99, false, "00:59.9" }, { 0.0, true, "-00:00.0" },    { std::numeric_limits<double>::quiet_NaN(), false, "00:00.0" },
    };
    for (const auto& t : times)
        EXPECT_EQ (zuv::formatTime (t.seconds, t.negative), t.text) << t.seconds;

    struct Beats
    {
        float beats;
        const char* text;
    };
    // Fractions below one beat have their own names, larger values become whole numbers. 1.5 and
    // 2.5 both read 2, since halves go to the even neighbour.
    const Beats beats[] = { { 0.25f, "1/4" }, { 0.75f, "3/4" }, { 1.5f, "2" }, { 0.125f, "1/8" }, { 2.2f, "2" },
                            { 2.5f, "2" },    { 1.0f, "1" },    { 8.0f, "8" }, { 0.5f, "1/2" } };
    for (const auto& b : beats)
        EXPECT_EQ (zuv::dsp::beatText (b.beats), b.text) << b.beats;

    // Index i stands for 2^(i - 5) beats: 0 is 1/32, 5 is 1 and 10 is 32.
    const char* loops[] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16", "32" };
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ (zuv::loopSizeText (i), loops[i]) << i;
}

TEST (DeckReadouts, EffectLines)
{
    struct Case
    {
        int type;
        float p, a;
        const char* text;
    };
    // For type 3 a higher p means a shorter beat, the reverse of types 0 and 2. Type 5 loses 13
    // bits over the range of a, from 16 down to 3, and its negative inputs read like 0. Types
    // outside 0 to 5 give an empty text.
    const Case cases[] = {
        { 0, 0.5f, 0.6f, "3/4 beat\nLevel / Feedback 60%" },
        { 0, 1.0f, 0.6f, "2 beat\nLevel / Feedback 60%" },
        { 0, 0.0f, 0.125f, "1/4 beat\nLevel / Feedback 12%" }, // half to even
        { 1, 0.42f, 0.3f, "Size 42%\nSend 30%" },
        { 2, 0.3f, 0.9f, "1/4 beat" }, // no second line: the roll has no amount
        { 2, 1.0f, 0.0f, "1 beat" },
        { 3, 0.0f, 0.5f, "1 beat\nDepth 50%" },
        { 3, 0.9f, 1.0f, "1/8 beat\nDepth 100%" },
        { 4, 0.5f, 0.25f, "Sweep 4 beat\nDepth / Feedback 25%" },
        { 5, 1.0f, 1.0f, "Rate 0.9 kHz\n3 bits" },
        { 5, 0.0f, 0.0f, "Rate 22.0 kHz\n16 bits" }, // 22.05 in single precision lies below it
        { 5, -0.5f, -0.5f, "Rate 22.0 kHz\n16 bits" },
        { 5, 0.5f, 0.5f, "Rate 4.5 kHz\n10 bits" }, // 16 - 6.5 = 9.5, to the even 10
        { 6, 0.5f, 0.5f, "" },
        { -1, 0.5f, 0.5f, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zuv::effectReadout (c.type, c.p, c.a), c.text) << c.type << " p " << c.p << " a " << c.a;
}

TEST (DeckReadouts, HeaderTexts)
{
    // Base view for the cases: 126 * 1.02 gives the 128.52 tempo, and 180 - 150.25 leaves 29.75 s,
    // just inside the 30 s warning and cut to 29.7 in the text.
    zuv::DeckView playing;
    playing.hasTrack = true;
    playing.title = "Opus";
    playing.artist = "Eric Prydz";
    playing.bpm = 126.0;
    playing.key = 21; // A minor
    playing.lengthSec = 180.0;
    playing.playing = true;
    playing.displaySec = 150.25;
    playing.tempoRatio = 1.02;

    struct Case
    {
        const char* what;
        zuv::DeckView view;
        bool showRemaining;
        zuv::DeckHeaderTexts texts;
    };
    // Changes a copy, so no case alters the base view or depends on the order of the others.
    const auto with = [&] (auto change)
    {
        auto v = playing;
        change (v);
        return v;
    };
    // The expected texts are initialised by position, so a field added or moved in DeckHeaderTexts
    // shifts every row. The warning needs a playing deck with less than 30 s left, whether elapsed
    // or remaining time is shown. Dimming goes by the size of the offset: a ratio of 0.99999 is
    // -0.001%, which prints as -0.00% and is dim.
    const Case cases[] = {
        { "playing with 29.75 s left",
          playing,
          true,
          { "Opus", "Eric Prydz", "128.52", "+2.00%", false, "1m Am", true, "-00:29.7", "03:00.0", true } },
        { "paused there: no warning",
          with ([] (auto& v) { v.playing = false; }),
          true,
          { "Opus", "Eric Prydz", "128.52", "+2.00%", false, "1m Am", true, "-00:29.7", "03:00.0", false } },
        { "elapsed time",
          playing,
          false,
          { "Opus", "Eric Prydz", "128.52", "+2.00%", false, "1m Am", true, "02:30.2", "03:00.0", true } },
        { "30 s left is no warning",
          with ([] (auto& v) { v.displaySec = 150.0; }),
          true,
          { "Opus", "Eric Prydz", "128.52", "+2.00%", false, "1m Am", true, "-00:30.0", "03:00.0", false } },
        { "no key: no key text, the offset stays",
          with ([] (auto& v) { v.key = -1; }),
          true,
          { "Opus", "Eric Prydz", "128.52", "+2.00%", false, "", true, "-00:29.7", "03:00.0", true } },
        { "the fader at its centre: dim",
          with ([] (auto& v) { v.tempoRatio = 1.0; }),
          true,
          { "Opus", "Eric Prydz", "126.00", "+0.00%", true, "1m Am", true, "-00:29.7", "03:00.0", true } },
        { "a tiny negative offset: -0.00%, dim",
          with ([] (auto& v) { v.tempoRatio = 1.0 - 0.00001; }),
          true,
          { "Opus", "Eric Prydz", "126.00", "-0.00%", true, "1m Am", true, "-00:29.7", "03:00.0", true } },
        { "a track without a tempo",
          with ([] (auto& v) { v.bpm = 0.0; }),
          true,
          { "Opus", "Eric Prydz", "---.--", "+2.00%", false, "1m Am", true, "-00:29.7", "03:00.0", true } },
        { "loading over a track: its artist stays",
          with ([] (auto& v) { v.loading = true; }),
          true,
          { "Loading...", "Eric Prydz", "128.52", "+2.00%", false, "1m Am", true, "-00:29.7", "03:00.0", true } },
        { "no track: no time, the offset still from the fader",
          zuv::DeckView { .tempoRatio = 0.96 },
          true,
          { "No track", "", "---.--", "-4.00%", false, "", false, "", "", false } },
        { "loading onto an empty deck",
          zuv::DeckView { .loading = true },
          true,
          { "Loading...", "", "---.--", "+0.00%", true, "", false, "", "", false } },
    };
    for (const auto& c : cases)
    {
        const auto t = zuv::headerTexts (c.view, c.showRemaining);
        const auto& e = c.texts;
        EXPECT_EQ (t.title, e.title) << c.what;
        EXPECT_EQ (t.artist, e.artist) << c.what;
        EXPECT_EQ (t.tempo, e.tempo) << c.what;
        EXPECT_EQ (t.offset, e.offset) << c.what;
        EXPECT_EQ (t.offsetDim, e.offsetDim) << c.what;
        EXPECT_EQ (t.key, e.key) << c.what;
        EXPECT_EQ (t.showsTime, e.showsTime) << c.what;
        EXPECT_EQ (t.time, e.time) << c.what;
        EXPECT_EQ (t.length, e.length) << c.what;
        EXPECT_EQ (t.timeWarning, e.timeWarning) << c.what;
    }
}
