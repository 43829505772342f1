/*
 * Drives the row model of the track list through the fixture's shared collection and checks rows,
 * order, cell texts and selection. Edits to the collection do not show by themselves: a refresh, a
 * rebuild or a change of view, search or sort brings them in. setSort, setSearchText and refresh
 * take the selected rows as numbers and return an update that says what changed and where the
 * selected paths now stand. Small collections have their expected order written out, while two
 * random tests check the rules of the comparison and equality with a model built anew. Natural
 * sort keys are also tested on their own.
 */
#include "browser/TrackRows.h"

#include "browser/BrowserFixtures.h"
#include "browser/NaturalOrder.h"
#include "browser/RowSelection.h"

#include <gtest/gtest.h>

#include <random>

using zuv::TrackRows;
using zuv::test::BrowserRowsTest;
using zuv::test::trackEntry;
namespace column = zuv::trackcolumn;

namespace
{
using Strings = std::vector<std::string>;
const juce::SparseSet<int> none;

// A juce::Range leaves its end out, so row i is added as { i, i + 1 }. Neighbouring rows join into
// one range: 0, 1 and 2 end up as 0 to 3.
juce::SparseSet<int> rowsSet (std::initializer_list<int> r)
{
    juce::SparseSet<int> s;
    for (const int i : r)
        s.addRange ({ i, i + 1 });
    return s;
}

// Gives the rows in ascending order, because a SparseSet keeps its ranges sorted and apart, so the
// result can be compared with a plain vector.
std::vector<int> members (const juce::SparseSet<int>& s)
{
    std::vector<int> out;
    for (const auto& range : s.getRanges())
        for (int i = range.getStart(); i < range.getEnd(); ++i)
            out.push_back (i);
    return out;
}
} // namespace

TEST_F (BrowserRowsTest, SearchTerms)
{
    auto deep = trackEntry ("/music/a/01 deep.mp3", "Deep Dive", "Anna");
    deep.genre = "House";
    add (deep);
    add (trackEntry ("/music/b/night.flac", "Night Drive", "Ben"));
    add (trackEntry ("/music/c/sun.MP3", "Sunrise", "Deep Horizon"));
    add (trackEntry ("/music/d/tabs.wav", "Tabs\tInside", "Cleo"));
    // The middle path has no record, so its row takes both title and search text from the file
    // name. The title leaves the extension out, the search text keeps it.
    const auto list = addPlaylist ({ "/music/a/01 deep.mp3", "/elsewhere/Deep Cuts.wav", "/music/b/night.flac" });

    struct Case
    {
        TrackRows::View view;
        const char* search;
        Strings expected;
        const char* what;
    };
    const TrackRows::View all, playlist { TrackRows::View::playlistView, list };
    // Spaces split the text into terms, and a row must contain them all; quotes keep spaces inside
    // a term. So deep h is two terms, and "Deep Dive" qualifies through "deep" and the h of its
    // genre House. With an opening quote it is one term, found only in the artist "Deep Horizon".
    const Case cases[] = {
        { all, "", { "Deep Dive", "Night Drive", "Sunrise", "Tabs\tInside" }, "no search" },
        { all, "   ", { "Deep Dive", "Night Drive", "Sunrise", "Tabs\tInside" }, "only spaces: no term" },
        { all, "mp3", { "Deep Dive", "Sunrise" }, "the file name alone holds it, in either case" },
        { all, "DEEP", { "Deep Dive", "Sunrise" }, "case does not matter; title or artist" },
        { all, "drive night", { "Night Drive" }, "two words in any order" },
        { all, "\"dive anna\"", { "Deep Dive" }, "a quoted phrase across fields" },
        { all, "\"anna dive\"", {}, "a quoted phrase in its own order only" },
        { all, "\"deep h", { "Sunrise" }, "an unclosed quote runs to the end" },
        { all, "deep h", { "Deep Dive", "Sunrise" }, "unquoted, the same words are two terms" },
        { all, "\"\" \" \"", { "Deep Dive", "Night Drive", "Sunrise", "Tabs\tInside" }, "empty and blank quoted terms" },
        { all, "\t", { "Deep Dive", "Night Drive", "Sunrise", "Tabs\tInside" }, "a tab alone is white space: no term" },
        { all, "tabs\tinside", { "Tabs\tInside" }, "a tab is no separator: the term keeps it" },
        { all, "inside\ttabs", {}, "so these words are one term" },
        { all, "ben\"night\"", { "Night Drive" }, "a quote ends a term" },
        { playlist, "deep", { "Deep Dive", "Deep Cuts" }, "a path not held matches by its file name" },
        { playlist, "anna", { "Deep Dive" }, "only by its file name" },
        { playlist, "wav", { "Deep Cuts" }, "its extension counts" },
    };

    for (const auto& c : cases)
    {
        rows.setView (c.view, none);
        const auto update = rows.setSearchText (c.search, none);
        EXPECT_EQ (update.change, TrackRows::Change::rows);
        EXPECT_EQ (titles(), c.expected) << c.what;
    }
}

TEST_F (BrowserRowsTest, SortEveryColumnBothWays)
{
    // The values collide in many places: A and D share tempo, key and time, A and B album and
    // energy, C and D the artist and, but for case, the title. Each collision shows whether equal
    // rows keep the playlist's order.
    auto a = trackEntry ("/m/a.mp3", "Track 10", "b", 128.0, 0, 300.0, 5);
    auto b = trackEntry ("/m/b.mp3", "track 9", "a", 120.0, 21, 200.0, 5);
    auto c = trackEntry ("/m/c.mp3", "Alpha", "c", 0.0, -1, 0.0, 0, false);
    auto d = trackEntry ("/m/d.mp3", "alpha", "c", 128.0, 0, 300.0, 8);
    a.album = "x", b.album = "x", d.album = "y";
    a.genre = "House", b.genre = "house 2", c.genre = "house 10", d.genre = "Acid";
    for (const auto& t : { a, b, c, d })
        add (t);
    // U: a path the collection does not hold, keyed by its file name "5 unheld.mp3".
    const auto list = addPlaylist ({ "/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3", "/x/5 unheld.mp3" });
    rows.setView ({ TrackRows::View::playlistView, list }, none);

    // Turns the rows into one string of letters: index 3 of "/m/b.mp3" is 'b', which gives 'A' +
    // 'b' - 'a' = 'B'. The unheld path is caught first, because its index 3 is the digit 5.
    const auto letters = [&]
    {
        std::string s;
        for (int r = 0; r < rows.size(); ++r)
            s += rows.row (r).path.contains ("unheld") ? 'U' : (char) ('A' + rows.row (r).path[3] - 'a');
        return s;
    };

    struct Case
    {
        int column;
        bool forwards;
        bool reference;
        const char* expected;
        const char* what;
    };
    // Descending reverses the comparison, not the finished list. Energy is 5 for A, B and U alike,
    // so they stand as A, B, U in both directions while C (0) and D (8) change ends. The view's
    // own order, under column 0 or #, is turned round whole.
    const Case cases[] = {
        { 0, true, false, "ABCDU", "unsorted: the playlist's order" },
        { 0, false, false, "UDCBA", "unsorted backwards" },
        { column::number, true, false, "ABCDU", "#" },
        { column::number, false, false, "UDCBA", "# reversed" },
        { column::title, true, false, "UCDBA", "natural order: 9 before 10, equal titles keep their order" },
        { column::title, false, false, "ABCDU", "descending keeps equal titles in order too" },
        { column::artist, true, false, "UBACD", "artist" },
        { column::artist, false, false, "CDABU", "artist descending" },
        { column::bpm, true, false, "CUBAD", "numbers; the file name counts as 5" },
        { column::bpm, false, false, "ADBUC", "tempo descending" },
        { column::key, true, false, "ADBUC", "no key last" },
        { column::key, false, false, "CUBAD", "no key first when descending" },
        { column::time, true, false, "CUBAD", "time" },
        { column::time, false, false, "ADBUC", "time descending" },
        { column::album, true, false, "CUABD", "an empty album first" },
        { column::album, false, false, "DABUC", "album descending" },
        { column::genre, true, false, "UDABC", "genre: house, house 2, house 10" },
        { column::genre, false, false, "CBADU", "genre descending" },
        { column::match, true, false, "ABCDU", "no reference: every held row equal" },
        { column::match, false, false, "UABCD", "no reference, descending" },
        { column::match, true, true, "ADBCU", "best matches first, unanalysed after" },
        { column::match, false, true, "UCBAD", "match descending" },
        { column::energy, true, false, "CABUD", "energy, equal ones in order" },
        { column::energy, false, false, "DABUC", "energy descending" },
    };

    for (const auto& k : cases)
    {
        // Set in every turn, because a reference stays in the model until it is replaced and would
        // carry over into the next case.
        rows.setMatchReference (k.reference ? zuv::MatchReference { true, 0, 128.0 } : zuv::MatchReference {}, none);
        rows.setSort (k.column, k.forwards, none);
        EXPECT_EQ (letters(), k.expected) << k.what;
    }

    // "#" after another column restores the view's order.
    rows.setSort (column::title, true, none);
    rows.setSort (column::number, true, none);
    EXPECT_EQ (letters(), "ABCDU");
}

TEST (BrowserNaturalOrder, DigitRunsByValue)
{
    struct Case
    {
        const char* lower;
        const char* higher;
    };
    // Digit runs compare by value with leading zeros ignored: in "a1b" and "a01c" both runs are 1,
    // so b against c decides. 18446744073709551616 is 2 to the power of 64, one more than an
    // unsigned 64-bit integer can hold, so a key must not depend on the run fitting into one. A
    // space sorts before a digit, and a digit before a letter.
    const Case cases[] = {
        { "9", "010" },
        { "track 2", "track 10" },
        { "a", "a1" },
        { "a1b", "a01c" },
        { "1", "a" },
        { "a 1", "a1" },
        { "99", "100" },
        { "x9y", "x18446744073709551616y" },
        { "\xc3\xa9", "\xc3\xb6" },
    };
    for (const auto& c : cases)
        EXPECT_LT (zuv::natural::sortKey (c.lower), zuv::natural::sortKey (c.higher)) << c.lower << " < " << c.higher;

    EXPECT_EQ (zuv::natural::sortKey ("take 007"), zuv::natural::sortKey ("take 7")) << "equal values are equal keys";
    EXPECT_EQ (zuv::natural::lowerCase (juce::String (juce::CharPointer_UTF8 ("ABC D\xc3\xa9j\xc3\xa0"))),
               "abc d\xc3\xa9j\xc3\xa0");
}

// Sorting and merging rely on a strict weak order. If x before y and y before z did not imply x
// before z, the result would depend on which pairs the algorithm happens to compare.
TEST_F (BrowserRowsTest, SortOrderIsStrictWeakOnARandomFixture)
{
    // The fixed seed gives the same sequence on every run, so a failure can be repeated with the
    // same build.
    std::mt19937 rng (7);
    const auto pick = [&] (int n) { return (int) (rng() % (unsigned) n); };
    const juce::String words[] = { "a", "A", "b", "10", "9", "010", "x2", "x10", "", " ", juce::CharPointer_UTF8 ("\xc3\xa9") };

    juce::StringArray list;
    for (int i = 0; i < 60; ++i)
    {
        const auto path = "/r/" + juce::String (i) + ".mp3";
        // Each field draws from few values, for instance six tempos (0, 1, 60, 61, 120, 121) and
        // four times, so sixty tracks are certain to hold ties. Key -1 and tempo 0 bring the
        // missing values in as well.
        add (trackEntry (path, words[pick (11)] + words[pick (11)], words[pick (11)], pick (3) * 60.0 + pick (2), pick (26) - 1,
                         pick (4) * 100.0, pick (11), pick (4) != 0));
        list.add (path);
        if (pick (5) == 0)
            list.add (path); // duplicates
    }
    // Entries without a record are mixed in, so that keys taken from a file name get compared with
    // keys taken from a record.
    for (int i = 0; i < 15; ++i)
        list.add ("/gone/" + words[pick (11)] + juce::String (pick (12)) + ".wav");
    rows.setView ({ TrackRows::View::playlistView, addPlaylist (list) }, none);
    rows.setMatchReference ({ true, 3, 124.0 }, none);

    // Treats the column ids from title to energy as one block of consecutive numbers, so an id
    // placed between them is tested along with the rest.
    for (int columnId = column::title; columnId <= column::energy; ++columnId)
        for (const bool fwd : { true, false })
        {
            rows.setSort (columnId, fwd, none);
            const int n = rows.size();
            ASSERT_EQ (n, list.size());
            const auto cmp = [&] (int x, int y) { return rows.compareKeys (x, y); };

            // compareKeys answers for ascending order whichever way the rows are sorted, so its
            // sign is turned for a descending sort. Zero passes, as equal rows may be neighbours.
            for (int r = 1; r < n; ++r)
                EXPECT_LE (cmp (r - 1, r) * (fwd ? 1 : -1), 0) << "column " << columnId << " row " << r;

            // The list has at least 75 rows, which makes over 420,000 triples per sort, so a
            // random sample is taken. The last check is about ties: two rows equal to the same
            // third row must equal each other, or a group of equal rows would have no definite
            // place.
            for (int t = 0; t < 20000; ++t)
            {
                const int x = pick (n), y = pick (n), z = pick (n);
                ASSERT_EQ (cmp (x, x), 0);
                ASSERT_EQ (cmp (x, y), -cmp (y, x)) << "asymmetry, column " << columnId;
                if (cmp (x, y) < 0 && cmp (y, z) < 0)
                    ASSERT_LT (cmp (x, z), 0) << "transitivity, column " << columnId;
                if (cmp (x, y) == 0 && cmp (y, z) == 0)
                    ASSERT_EQ (cmp (x, z), 0) << "transitive incomparability, column " << columnId;
            }
        }
}

TEST_F (BrowserRowsTest, CollectionChangesAreMergedAsAFullRebuildWouldOrderThem)
{
    // Random edits of a sorted, searched view; after every refresh the rows must equal what a
    // row model built from scratch shows.
    std::mt19937 rng (11);
    const auto pick = [&] (int n) { return (int) (rng() % (unsigned) n); };
    // Forty numbers with or without " deep" make 80 titles for 300 tracks, so equal titles are
    // certain and ties have to be placed correctly too.
    const auto title = [&] { return "t" + juce::String (pick (40)) + (pick (2) ? " deep" : ""); };
    // Only counts up, so the path of a removed track is never used again and each path stands for
    // one record.
    int next = 0;
    const auto addOne = [&]
    { add (trackEntry ("/r/" + juce::String (next++) + ".mp3", title(), "x", 100.0 + pick (30), pick (25) - 1, 0, pick (11))); };
    for (int i = 0; i < 300; ++i)
        addOne();

    struct Setting
    {
        TrackRows::View view;
        int column;
        bool forwards;
        const char* search;
    };
    const TrackRows::View all;
    const Setting settings[] = {
        { all, column::title, true, "" },
        { all, column::title, false, "deep" },
        { all, column::bpm, true, "" },
        { all, column::match, false, "t1" },
        { all, column::key, true, "" },
        { all, column::number, false, "deep" },
        { { TrackRows::View::historyView, -1 }, column::energy, true, "" },
    };

    // The collection is not reset between settings. Each one starts from what the edits before it
    // left, and so the history view at the end has tracks marked as played in earlier rounds to
    // show.
    for (const auto& s : settings)
    {
        rows.setMatchReference ({ true, 4, 115.0 }, none);
        rows.setView (s.view, none);
        rows.setSearchText (s.search, none);
        rows.setSort (s.column, s.forwards, none);

        for (int round = 0; round < 25; ++round)
        {
            const int edits = 1 + pick (6);
            for (int e = 0; e < edits; ++e)
            {
                auto& tracks = collection->tracks;
                // This reference points into the vector and holds only until a track is added or
                // removed, so a new one is picked for each edit. The collection must not be empty
                // here, since pick (0) would take a remainder by zero.
                const auto& victim = tracks[(size_t) pick ((int) tracks.size())];
                switch (pick (7))
                {
                    case 0:
                        collection->removeTracks ({ victim.path });
                        break;
                    case 1:
                        addOne();
                        break;
                    case 2:
                        collection->markPlayed (victim.path);
                        break;
                    default:
                    {
                        // The new values go into a copy, and the record itself is looked up by
                        // path for writing. About half of these edits set the title, which can
                        // move a row in or out of a search; the others hand over the copy's
                        // analysis result.
                        auto edited = victim;
                        edited.title = title();
                        edited.bpm = 100.0 + pick (30);
                        edited.key = pick (25) - 1;
                        auto& held = tracks[(size_t) collection->indexOf (victim.path)];
                        if (pick (2))
                            held.title = edited.title;
                        else
                            held.takeAnalysis (edited.analysisResult());
                        // The record was written to directly, past the collection's own methods,
                        // so the counter is raised here to let the refresh below see a change.
                        ++collection->changeCounter;
                    }
                }
            }

            // A round must report rows even if its edits touch nothing in view, such as a new
            // track without "deep" in its title while "deep" is searched for.
            ASSERT_EQ (rows.refresh (none).change, TrackRows::Change::rows);

            // Gets the same four settings but sees only the final state of the collection, so no
            // earlier row order can influence it. Paths are compared, not keys, so rows with equal
            // keys must stand in the same order too.
            TrackRows fromScratch (*collection);
            fromScratch.setMatchReference ({ true, 4, 115.0 }, none);
            fromScratch.setView (s.view, none);
            fromScratch.setSearchText (s.search, none);
            fromScratch.setSort (s.column, s.forwards, none);
            ASSERT_EQ (rows.size(), fromScratch.size());
            for (int r = 0; r < rows.size(); ++r)
                ASSERT_EQ (rows.row (r).path, fromScratch.row (r).path)
                    << "column " << s.column << " round " << round << " row " << r;
        }
    }
}

TEST_F (BrowserRowsTest, MatchReferenceMovesResortOnlyBeyondTheThreshold)
{
    add (trackEntry ("/m/a.mp3", "A", {}, 128.0, 0));
    add (trackEntry ("/m/b.mp3", "B", {}, 124.0, 0));
    add (trackEntry ("/m/c.mp3", "C", {}, 0.0, -1, 0.0, 0, false));
    rows.rebuild (none);

    // Not sorted by Match: a move only repaints.
    EXPECT_EQ (rows.setMatchReference ({ true, 0, 124.0 }, none).change, TrackRows::Change::repaint);
    EXPECT_EQ (rows.setMatchReference ({ true, 0, 124.04 }, none).change, TrackRows::Change::none);
    EXPECT_EQ (rows.matchReference().bpm, 124.0) << "a smaller move is not stored";

    rows.setSort (column::match, true, none);
    EXPECT_EQ (titles(), (Strings { "B", "A", "C" }));

    // A and B are equally far (1.59 %) from 126 bpm: below it B leads, above it A.
    EXPECT_EQ (rows.setMatchReference ({ true, 0, 125.98 }, none).change, TrackRows::Change::rows);
    EXPECT_EQ (titles(), (Strings { "B", "A", "C" }));
    // The distance is measured from the stored tempo, 125.98, which the refused 126.02 does not
    // replace. That is why 126.04 gets through next: it is 0.06 from the stored value, though only
    // 0.02 from the last one offered. Measured from the last offer, a slow drift in small steps
    // would never cause a new sort.
    EXPECT_EQ (rows.setMatchReference ({ true, 0, 126.02 }, none).change, TrackRows::Change::none) << "0.04 bpm";
    EXPECT_EQ (titles(), (Strings { "B", "A", "C" }));
    EXPECT_EQ (rows.setMatchReference ({ true, 0, 126.04 }, none).change, TrackRows::Change::rows) << "0.06 bpm";
    // At 126.04 bpm A is 1.96 away and B 2.04, so A takes the lead.
    EXPECT_EQ (titles(), (Strings { "A", "B", "C" }));
    EXPECT_EQ (rows.setMatchReference ({ true, 5, 126.04 }, none).change, TrackRows::Change::rows) << "the key alone";
    EXPECT_EQ (rows.setMatchReference ({}, none).change, TrackRows::Change::rows) << "no reference";
    EXPECT_EQ (titles(), (Strings { "A", "B", "C" })) << "every row unrated: the view's order";
}

TEST_F (BrowserRowsTest, SelectionFollowsPaths)
{
    add (trackEntry ("/m/a.mp3", "Alpha"));
    add (trackEntry ("/m/b.mp3", "Beta"));
    add (trackEntry ("/m/c.mp3", "Gamma"));
    const auto list = addPlaylist ({ "/m/a.mp3", "/m/b.mp3", "/gone/z.mp3", "/m/a.mp3", "/m/c.mp3" });
    rows.setView ({ TrackRows::View::playlistView, list }, none);

    // One of the duplicated entries selected: both are selected after a rebuild; the absent
    // path is found by its text.
    auto update = rows.setSort (column::title, false, rowsSet ({ 0, 2 }));
    EXPECT_EQ (shownPaths(), (Strings { "/gone/z.mp3", "/m/c.mp3", "/m/b.mp3", "/m/a.mp3", "/m/a.mp3" }));
    // Row 2 was z.mp3, whose title comes from its file name and sorts to the top here. Row 0 was
    // a.mp3, which is found at both 3 and 4.
    EXPECT_EQ (members (update.selection), (std::vector<int> { 0, 3, 4 }));

    // Filtered-out paths vanish from the selection.
    update = rows.setSearchText ("a", update.selection);
    // The file name is the only text z.mp3 has, and it contains no "a", so the row goes and its
    // place in the selection with it.
    EXPECT_EQ (shownPaths(), (Strings { "/m/c.mp3", "/m/b.mp3", "/m/a.mp3", "/m/a.mp3" }));
    EXPECT_EQ (members (update.selection), (std::vector<int> { 2, 3 }));
    EXPECT_EQ (rows.pathsOf (update.selection), juce::StringArray ({ "/m/a.mp3", "/m/a.mp3" }));

    // Rows past the end are skipped.
    EXPECT_EQ (rows.pathsOf (rowsSet ({ 1, 9 })), juce::StringArray ({ "/m/b.mp3" }));
    // Clearing the search brings z.mp3 back but does not select it again. Row 7 lies beyond the
    // four rows shown when the call is made, so it stands for no path.
    EXPECT_TRUE (rows.setSearchText ({}, rowsSet ({ 7 })).selection.isEmpty());
}

TEST_F (BrowserRowsTest, ScatteredSelectionOfFiftyThousandRows)
{
    for (int i = 0; i < 100000; ++i)
        add (trackEntry ("/big/" + juce::String (i).paddedLeft ('0', 6) + ".mp3", "t" + juce::String (i)));
    rows.rebuild (none);

    // Taking every second row gives the most ranges possible: no two selected rows touch, so the
    // set holds 50,000 ranges of one row each. Walking through the ranges anew for each row would
    // take billions of steps.
    std::vector<int> everyOther;
    for (int i = 0; i < 100000; i += 2)
        everyOther.push_back (i);
    const auto selected = zuv::selection::fromSortedRows (everyOther);
    ASSERT_EQ (selected.getNumRanges(), 50000);

    // Sorted by title descending, "t99998" (row 0 before) comes first among "t9999x": every
    // selected path is found at its new row.
    const auto update = rows.setSort (column::title, false, selected);
    const auto now = members (update.selection);
    ASSERT_EQ (now.size(), 50000u);
    // Row i held the path with number i, so the selected paths were the even ones. There are just
    // 50,000 even numbers below 100,000, so 50,000 different rows with even numbers can only be
    // the same set again.
    for (const auto r : now)
        ASSERT_EQ (rows.row (r).path.fromLastOccurrenceOf ("/", false, false).getIntValue() % 2, 0) << r;
}

TEST_F (BrowserRowsTest, StaleRecordPositionsAfterRemoval)
{
    for (int i = 0; i < 8; ++i)
        add (trackEntry ("/m/" + juce::String (i) + ".mp3", "T" + juce::String (i), {}, 120.0 + i, i));
    const auto list = addPlaylist ({ "/m/7.mp3", "/m/4.mp3", "/m/3.mp3" });

    for (const auto view : { TrackRows::View { TrackRows::View::playlistView, list }, TrackRows::View {} })
    {
        rows.setView (view, none);
        rows.setSort (column::bpm, true, none);
        const auto before = shownPaths();

        // Records before the last ones shift down; the rows still hold the old positions. Make
        // the records' storage exactly their size, so that any read at a stale position past the
        // end lands outside the allocation (AddressSanitizer reports it).
        collection->removeTracks ({ "/m/0.mp3", "/m/3.mp3", "/m/5.mp3" });
        collection->tracks.shrink_to_fit();
        ASSERT_EQ (collection->tracks.size(), 5u);

        ASSERT_EQ (shownPaths(), before) << "nothing rebuilt yet";
        for (int r = 0; r < rows.size(); ++r)
        {
            // In the first pass the rows hold positions 7, 4 and 3. Removing 0, 3 and 5 leaves the
            // records 1, 2, 4, 6, 7, so position 7 is past the end and position 4 now holds 7.mp3.
            // The path has to decide, not the position alone, or the row of 4.mp3 would show
            // another track's tempo.
            const auto* t = rows.record (r);
            const auto& path = rows.row (r).path;
            if (path == "/m/0.mp3" || path == "/m/3.mp3" || path == "/m/5.mp3")
                EXPECT_EQ (t, nullptr) << path;
            else
                EXPECT_TRUE (t != nullptr && t->path == path) << path;
            EXPECT_EQ (rows.cellText (r, column::bpm).isEmpty(), t == nullptr);
        }

        // A selection carried across the rebuild goes by the current records too.
        const auto update = rows.refresh (rowsSet ({ 0, 1, 2, 3, 4, 5, 6, 7 }));
        ASSERT_EQ (update.change, TrackRows::Change::rows);
        // The playlist gives two rows and not three. An unheld path would still get a row, so
        // removing 3.mp3 has to take it out of the playlist as well.
        EXPECT_EQ (rows.size(), view.kind == TrackRows::View::collectionView ? 5 : 2);
        EXPECT_EQ ((int) members (update.selection).size(), rows.size());
        for (int r = 0; r < rows.size(); ++r)
            if (rows.row (r).record >= 0)
                EXPECT_EQ (rows.record (r)->path, rows.row (r).path);

        // Puts the three tracks back, so that the second pass, over the whole collection, can
        // remove them again.
        for (int i : { 0, 3, 5 })
            add (trackEntry ("/m/" + juce::String (i) + ".mp3", "T" + juce::String (i), {}, 120.0 + i, i));
        rows.refresh (none);
    }
}

TEST_F (BrowserRowsTest, CollectionRebuildsWaitWhileTheLastOneWasCostly)
{
    add (trackEntry ("/m/a.mp3", "A"));
    clockStepMs = 10.0; // every reading of the clock advances it: a rebuild costs 10 ms
    ASSERT_EQ (rows.refresh (none).change, TrackRows::Change::rows);
    EXPECT_EQ (rows.refresh (none).change, TrackRows::Change::none) << "nothing changed";

    add (trackEntry ("/m/b.mp3", "B"));
    // A change that waits is not lost: refresh returns none, but changePending stays true. Whoever
    // shows the rows has to call refresh again later to get it.
    EXPECT_EQ (rows.refresh (none).change, TrackRows::Change::none) << "10 ms after a 10 ms rebuild: waits";
    EXPECT_TRUE (rows.changePending());
    clockMs += 20.0;
    EXPECT_EQ (rows.refresh (none).change, TrackRows::Change::rows) << "30 ms after";
    EXPECT_EQ (rows.size(), 2);

    // What the user asks for runs at once, and brings in a waiting change.
    add (trackEntry ("/m/c.mp3", "C"));
    EXPECT_EQ (rows.refresh (none).change, TrackRows::Change::none);
    // A search skips the wait and reads the collection as it is now, which is how it can find C.
    // That settles the waiting change too, so changePending goes back to false.
    EXPECT_EQ (rows.setSearchText ("c", none).change, TrackRows::Change::rows);
    EXPECT_EQ (titles(), (Strings { "C" }));
    EXPECT_FALSE (rows.changePending());
}

TEST_F (BrowserRowsTest, ViewsAndCells)
{
    auto a = trackEntry ("/music/house/a.mp3", "A", "Artist", 128.0, 21, 59.5, 3);
    a.album = "Album";
    a.genre = "Genre";
    add (a);
    add (trackEntry ("/music/techno/b.mp3", "B", {}, 0.0, -1, 0.0, 0, false));
    add (trackEntry ("/music/techno/deeper/c.mp3", "C", {}, 0.0, -1, 3725.0, 0, true));
    add (trackEntry ("relative/d.mp3", "D"));
    collection->musicFolders.add ("/music/techno");
    collection->markPlayed ("/music/techno/b.mp3");
    collection->markPlayed ("/music/house/a.mp3");

    struct Case
    {
        TrackRows::View view;
        Strings expected;
    };
    // An index that names nothing, such as folder 1 with one folder listed or playlist 0 with
    // none, gives an empty list. Folder 0 takes C from a subfolder as well, and the history shows
    // A first although B was marked first.
    const Case cases[] = {
        { {}, { "A", "B", "C", "D" } },
        { { TrackRows::View::historyView, -1 }, { "A", "B" } },
        { { TrackRows::View::musicFolderView, 0 }, { "B", "C" } },
        { { TrackRows::View::musicFolderView, 1 }, {} },
        { { TrackRows::View::playlistView, 0 }, {} },
        { { 2, -1 }, {} },
    };
    for (const auto& c : cases)
    {
        rows.setView (c.view, none);
        EXPECT_EQ (titles(), c.expected) << c.view.kind << " " << c.view.index;
    }

    rows.setView ({}, none);
    const auto text = [&] (int r, int col) { return rows.cellText (r, col).toStdString(); };
    EXPECT_EQ (text (0, column::number), "1");
    EXPECT_EQ (text (0, column::bpm), "128.00");
    EXPECT_EQ (text (0, column::key), "1m  Am");
    // The 59.5 seconds are rounded before the minutes are split off, which gives 1:00 and not
    // 0:60. Minutes do not roll over into hours further down: 3725 = 62 * 60 + 5.
    EXPECT_EQ (text (0, column::time), "1:00");
    EXPECT_EQ (text (0, column::album), "Album");
    EXPECT_EQ (text (0, column::genre), "Genre");
    EXPECT_EQ (text (0, column::match), "");
    // Dots mark a track that has not been analysed, as the false in B's entry says. C is analysed
    // but has no tempo, so its cell stays empty.
    EXPECT_EQ (text (1, column::bpm), "...");
    EXPECT_EQ (text (2, column::bpm), "");
    EXPECT_EQ (text (2, column::time), "62:05");
    EXPECT_EQ (text (9, column::title), "");

    // A path that is not absolute shows and sorts, but gives no file.
    EXPECT_EQ (text (3, column::title), "D");
    EXPECT_EQ (rows.file (0), juce::File ("/music/house/a.mp3"));
    // Row 3 holds the relative path and row 4 is past the end; both answer with no file.
    EXPECT_FALSE (rows.file (3).has_value());
    EXPECT_FALSE (rows.file (4).has_value());
    // D is selected too but leaves no line, since a path must be absolute to go into the drag
    // text.
    EXPECT_EQ (rows.dragDescription (rowsSet ({ 0, 3 })).toString(), "zuv-tracks\n/music/house/a.mp3");
}
