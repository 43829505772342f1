// The catalogue view's result table: cell texts, the order of the rows, and the columns' sizes
// and properties as the table header applies them.
#include "catalogue/ResultCells.h"

#include "support/MouseEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using zuv::beatport::Track;
namespace results = zuv::beatport::results;
namespace column = results::column;

namespace
{
// The id comes last with a default because only the sorting test needs it; the test of the cell
// texts leaves it out.
Track track (const juce::String& name, double bpm = 0.0, int lengthMs = 0, juce::int64 id = 0)
{
    Track t;
    t.id = id;
    t.name = name;
    t.bpm = bpm;
    t.lengthMs = lengthMs;
    return t;
}

// Rows are compared by id because two of them share the title "Track 2", and only the ids 2 and 4
// show which of the two came first.
std::vector<juce::int64> ids (const std::vector<Track>& rows)
{
    std::vector<juce::int64> out;
    for (const auto& r : rows)
        out.push_back (r.id);
    return out;
}

/** A mouse event on the header at x (mid height), pressed at pressX. */
juce::MouseEvent headerEvent (juce::Component& header, int x, int pressX, bool dragged)
{
    return zuv::test::mouseEvent (header, { (float) x, 10.0f }, { (float) pressX, 10.0f },
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1, dragged);
}
} // namespace

TEST (CatalogueResultCells, TextsOfTimesTempiAndColumns)
{
    struct TimeCase
    {
        int ms;
        const char* text;
    };
    // Rounding to whole seconds comes before the split into minutes: 59,500 ms rounds to 60 s and
    // shows as "1:00", where splitting first could give "0:60". 9,499 ms rounds down to 9 s,
    // padded to "0:09". Minutes run on past 59 instead of turning into hours, and zero or a
    // negative time leaves the cell blank.
    for (const auto& c : { TimeCase { 59'500, "1:00" }, TimeCase { 125'000, "2:05" }, TimeCase { 0, "" }, TimeCase { -5, "" },
                           TimeCase { 75 * 60'000, "75:00" }, TimeCase { 9'499, "0:09" } })
        EXPECT_EQ (results::timeText (c.ms), c.text) << c.ms;

    struct BpmCase
    {
        double bpm;
        const char* text;
    };
    // A whole tempo is shown without a decimal part, and zero or less gives a blank cell rather
    // than a number.
    for (const auto& c : { BpmCase { 128.0, "128" }, BpmCase { 127.5, "127.5" }, BpmCase { 0.0, "" }, BpmCase { -3.0, "" } })
        EXPECT_EQ (results::bpmText (c.bpm), c.text) << c.bpm;

    // 361,000 ms is 361 s, or 6 * 60 + 1, hence the "6:01" expected in the time column below.
    Track t = track ("Deep", 124.0, 361'000);
    t.mix = "Extended Mix";
    t.artists = "A, B";
    t.key = "A Minor";
    t.genre = "Techno";
    t.label = "Lbl";
    // The preview column has no text of its own, and 99 belongs to no column; both must give an
    // empty string.
    const std::vector<std::pair<int, juce::String>> cells { { column::preview, "" },
                                                            { column::title, "Deep (Extended Mix)" },
                                                            { column::artist, "A, B" },
                                                            { column::bpm, "124" },
                                                            { column::key, "A Minor" },
                                                            { column::genre, "Techno" },
                                                            { column::label, "Lbl" },
                                                            { column::time, "6:01" },
                                                            { 99, "" } };
    for (const auto& [id, text] : cells)
        EXPECT_EQ (results::cellText (t, id), text) << id;
    EXPECT_EQ (results::cellJustification (column::bpm), juce::Justification::centredRight);
    EXPECT_EQ (results::cellJustification (column::time), juce::Justification::centredRight);
    EXPECT_EQ (results::cellJustification (column::title), juce::Justification::centredLeft);
}

TEST (CatalogueResultCells, SortingIsNaturalStableAndReversible)
{
    // The rows are made so that each column gives a different order, with ties where stability
    // matters: rows 2 and 4 share a title, and rows 1 and 3 share a tempo.
    const std::vector<Track> rows { track ("track 10", 126.0, 3000, 1), track ("Track 2", 120.0, 1000, 2),
                                    track ("beta", 126.0, 2000, 3), track ("Track 2", 140.0, 0, 4) };
    struct Case
    {
        const char* what;
        int columnId;
        bool forwards;
        std::vector<juce::int64> order;
    };
    // By title, "beta" comes first, then both "Track 2" rows, then "track 10"; comparing plain
    // characters would put 10 before 2. Backwards gives 1, 2, 4, 3 and not 1, 4, 2, 3, so sorting
    // forwards and then reversing the list would fail: the comparison has to be turned round and
    // the sort kept stable.
    const Case cases[] = {
        { "titles: case ignored, digits by value, equal titles in their order", column::title, true, { 3, 2, 4, 1 } },
        { "backwards reverses, equal titles still in their order", column::title, false, { 1, 2, 4, 3 } },
        { "tempo by number, equal tempi in their order", column::bpm, true, { 2, 1, 3, 4 } },
        { "tempo backwards", column::bpm, false, { 4, 1, 3, 2 } },
        { "time by number", column::time, true, { 4, 2, 3, 1 } },
        { "the icon column keeps the order", column::preview, true, { 1, 2, 3, 4 } },
        { "an unknown column keeps the order", 42, false, { 1, 2, 3, 4 } },
    };
    for (const auto& c : cases)
    {
        // Each case sorts a fresh copy, because the expected order of equal rows is their order in
        // the original list.
        auto sorted = rows;
        results::sortRows (sorted, c.columnId, c.forwards);
        EXPECT_EQ (ids (sorted), c.order) << c.what;
    }
}

TEST (CatalogueResultCells, ColumnsHoldTheirLimitsAndOnlyTheTextColumnsSortAndResize)
{
    juce::TableHeaderComponent header;
    for (const auto& c : results::kColumns)
        header.addColumn (c.heading, c.id, c.width, c.minimum, c.maximum, c.flags);
    // The column widths add up to 1012, so all of them fit into 1200, and the height of 28 takes
    // in the y of 10 that the mouse events use.
    header.setSize (1200, 28);

    ASSERT_EQ (header.getNumColumns (true), 8);
    // 5 lies below every minimum and 5000 above every maximum, so the header must hold both to the
    // column's limits. The last step puts the width back, because the drags further down count on
    // the columns' starting positions.
    for (int i = 0; i < 8; ++i)
    {
        const auto& c = results::kColumns[(size_t) i];
        EXPECT_EQ (header.getColumnIdOfIndex (i, true), c.id);
        EXPECT_EQ (header.getColumnName (c.id), c.heading);
        EXPECT_EQ (header.getColumnWidth (c.id), c.width);
        header.setColumnWidth (c.id, 5);
        EXPECT_EQ (header.getColumnWidth (c.id), c.minimum) << c.id;
        header.setColumnWidth (c.id, 5000);
        EXPECT_EQ (header.getColumnWidth (c.id), c.maximum) << c.id;
        header.setColumnWidth (c.id, c.width);
    }
    // The loop above only compares the header with kColumns itself, so a wrong number in that
    // table would pass it. These literals, in the order id, width, minimum, maximum, pin the table
    // down and must be changed along with it.
    const std::vector<std::tuple<int, int, int, int>> limits { { 1, 30, 30, 30 },   { 2, 300, 80, 800 }, { 3, 200, 60, 500 },
                                                               { 4, 56, 40, 90 },   { 5, 90, 40, 140 },  { 6, 130, 50, 300 },
                                                               { 7, 150, 50, 300 }, { 8, 56, 40, 90 } };
    for (size_t i = 0; i < limits.size(); ++i)
        EXPECT_EQ (std::tuple (results::kColumns[i].id, results::kColumns[i].width, results::kColumns[i].minimum,
                               results::kColumns[i].maximum),
                   limits[i]);

    // A click on a heading sorts by it, except on the icon column. (The header finds the
    // heading under the mouse only on screen, so the click is handed to it by column.)
    header.columnClicked (column::preview, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    // 0 is the header's value for no sort column, so the click on the icon heading has changed
    // nothing.
    EXPECT_EQ (header.getSortColumnId(), 0) << "the icon column is not sortable";
    header.columnClicked (column::title, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (header.getSortColumnId(), column::title);

    // A drag from a column's right edge resizes it; at the icon column's it only moves it a little.
    const auto dragEdge = [&] (int edgeX, int by)
    {
        header.mouseMove (headerEvent (header, edgeX, edgeX, false));
        header.mouseDown (headerEvent (header, edgeX, edgeX, false));
        // The header works out from the press position which edge is being dragged, so pressX
        // stays on the edge while x moves on. The event must also count as dragged, or the header
        // ignores it.
        header.mouseDrag (headerEvent (header, edgeX + by, edgeX, true));
        header.mouseUp (headerEvent (header, edgeX + by, edgeX, true));
    };
    // The icon column covers x 0 to 29, so the press lands on its last pixel.
    dragEdge (29, 40);
    EXPECT_EQ (header.getColumnWidth (column::preview), 30);
    EXPECT_EQ (header.getColumnIdOfIndex (0, true), column::preview) << "a drag that does not move it far leaves it first";
    // The title column starts at 30 and is 300 wide, which puts its right edge at 330. Dragging by
    // 40 gives 340, well under its maximum of 800.
    dragEdge (330, 40);
    EXPECT_EQ (header.getColumnWidth (column::title), 340);
}
