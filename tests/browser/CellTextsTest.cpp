/*
 * Checks the strings shown in browser cells, from single formatters to the per-column lookup,
 * including what unusable input turns into.
 */
#include "browser/CellTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cells = zuv::cells;

TEST (BrowserCellTexts, TimeKeyAndTempo)
{
    struct TimeCase
    {
        double seconds;
        const char* text;
    };
    // Seconds are rounded before they are split, so 59.5 carries into 1:00, and minutes run past
    // 60 without an hours part. Zero, negative and NaN give no text, yet 0.4 still shows 0:00. The
    // huge value is capped at 1e15 seconds: 16666666666666 * 60 + 40.
    const TimeCase times[] = {
        { 59.5, "1:00" }, { 3725.0, "62:05" },   { 59.49, "0:59" },
        { 0.4, "0:00" },  { 605.0, "10:05" },    { 0.0, "" },
        { -3.0, "" },     { std::nan (""), "" }, { 1.0e300, "16666666666666:40" },
    };
    for (const auto& c : times)
        EXPECT_EQ (cells::timeText (c.seconds), c.text) << c.seconds;

    // Keys run from 0 to 23, the minor ones from 12 on: 21 - 12 = 9 semitones above C is A.
    EXPECT_EQ (cells::keyText (21), "1m  Am");
    EXPECT_EQ (cells::keyText (0), "1d  C");
    EXPECT_EQ (cells::keyText (7), "2d  G");
    EXPECT_EQ (cells::keyText (-1), "");
    EXPECT_EQ (cells::keyText (24), "");

    zuv::TrackEntry t;
    EXPECT_EQ (cells::bpmText (&t), "...") << "not analysed yet";
    t.analyzed = true;
    EXPECT_EQ (cells::bpmText (&t), "") << "analysed, no tempo";
    t.bpm = 128.0;
    EXPECT_EQ (cells::bpmText (&t), "128.00");
    t.bpm = 127.456;
    EXPECT_EQ (cells::bpmText (&t), "127.46");
    EXPECT_EQ (cells::bpmText (nullptr), "");

    EXPECT_EQ (cells::numberText (0), "1");
    EXPECT_EQ (cells::fileTitle ("/a/b/Song.final.mp3"), "Song.final");
    EXPECT_EQ (cells::fileTitle ("/a/.hidden"), ".hidden");
    EXPECT_EQ (cells::fileTitle ("/a/noext"), "noext");
    EXPECT_EQ (cells::fileName ("/a/b/Song.mp3"), "Song.mp3");
}

TEST (BrowserCellTexts, PathsNotHeldShowOnlyNumberAndTitle)
{
    // Without a record the title can only come from the path, and row 4 counts from zero, hence
    // "5".
    for (int column = 1; column <= 10; ++column)
    {
        const auto text = cells::cellText (nullptr, "/x/Lost Track.flac", 4, column);
        const juce::String expected = column == 1 ? "5" : column == 2 ? "Lost Track" : "";
        EXPECT_EQ (text, expected) << column;
    }
}
