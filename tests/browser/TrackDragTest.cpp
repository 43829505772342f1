/*
 * Pins down the text in which dragged track paths travel: a prefix line, then one path per line. A
 * list of paths goes through trackDragDescription into a juce::var, and pathsFromDragDescription
 * takes it apart again, so most checks feed one end and look at the other. isTrackDrag has to
 * answer true just when that reading gives at least one path.
 */
#include "browser/TrackDrag.h"

#include <gtest/gtest.h>

TEST (BrowserTrackDrag, RoundTrip)
{
    const juce::String accented (juce::CharPointer_UTF8 ("/m\xc3\xbcsic/c.wav"));
    const juce::StringArray paths { "/music/a.mp3", "/music/with space/b.flac", accented };
    const auto description = zuv::trackDragDescription (paths);
    EXPECT_EQ (description.toString(), "zuv-tracks\n/music/a.mp3\n/music/with space/b.flac\n" + accented);
    EXPECT_EQ (zuv::pathsFromDragDescription (description), paths);
    EXPECT_TRUE (zuv::isTrackDrag (description));

    const auto empty = zuv::trackDragDescription ({});
    EXPECT_EQ (empty.toString(), "zuv-tracks\n");
    EXPECT_TRUE (zuv::pathsFromDragDescription (empty).isEmpty());
    EXPECT_FALSE (zuv::isTrackDrag (empty)) << "no path to take";
}

TEST (BrowserTrackDrag, WriterLeavesOutWhatWouldNotComeBack)
{
    // Written as it stands, "/bad/line\nbreak.mp3" would read back as two lines, and a carriage
    // return splits a line too, so the writer drops such entries whole. Relative and tilde paths
    // go the same way, and the rest keep their order.
    const juce::StringArray paths { "/ok/one.mp3",   "/bad/line\nbreak.mp3", "relative/two.mp3",
                                    "/bad/cr\r.mp3", "~/home.mp3",           "/ok/three.mp3" };
    EXPECT_EQ (zuv::pathsFromDragDescription (zuv::trackDragDescription (paths)),
               juce::StringArray ({ "/ok/one.mp3", "/ok/three.mp3" }));
    EXPECT_FALSE (zuv::fileForTrackPath ("relative/two.mp3").has_value());
    EXPECT_FALSE (zuv::fileForTrackPath ("").has_value());
    EXPECT_EQ (zuv::fileForTrackPath ("/ok/one.mp3"), juce::File ("/ok/one.mp3"));
}

TEST (BrowserTrackDrag, Reading)
{
    struct Case
    {
        juce::var description;
        juce::StringArray paths;
        const char* what;
    };
    // The prefix counts only together with its line feed, in its own letter case and at the very
    // start. After it the reader skips lines of mere white space, but hands on " /a " with both
    // spaces, since a file name may hold them.
    const Case cases[] = {
        { "zuv-tracks\n/a\r\n/b\r/c\n\n  \n\t\n/d", { "/a", "/b", "/c", "/d" }, "CR LF, lone CR, blank lines" },
        { "zuv-tracks\n /a \n", { " /a " }, "lines are not trimmed" },
        { "zuv-tracks\n\n\n/a", { "/a" }, "blank lines before the first path" },
        { "Zuv-tracks\n/a", {}, "other letter case" },
        { "zuv-tracks/a", {}, "no line feed after the prefix" },
        { "zuv-tracks\r\n/a", {}, "CR LF after the prefix" },
        { " zuv-tracks\n/a", {}, "something before the prefix" },
        { "/a\n/b", {}, "plain text" },
        { juce::var(), {}, "no value" },
        { juce::var (42), {}, "a number" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (zuv::pathsFromDragDescription (c.description), c.paths) << c.what;
        EXPECT_EQ (zuv::isTrackDrag (c.description), ! c.paths.isEmpty()) << c.what;
    }
}

TEST (BrowserTrackDrag, InterestStopsAtTheFirstPath)
{
    // A drag of many rows: the interest test answers from the start of the text.
    juce::StringArray many;
    for (int i = 0; i < 20000; ++i)
        many.add ("/music/folder/track " + juce::String (i) + ".mp3");
    const auto description = zuv::trackDragDescription (many);
    EXPECT_TRUE (zuv::isTrackDrag (description));
    EXPECT_FALSE (zuv::isTrackDrag ("zuv-tracks\n \n\t\r\n   "));
    EXPECT_EQ (zuv::pathsFromDragDescription (description).size(), 20000);
}
