/*
 * Drives a real browser panel over a real processor and collection, mostly by calling its handlers
 * directly instead of going through a window. Changes go into the collection first and reach the
 * rows when the panel is refreshed, so most tests follow the path change, refresh, check.
 * Selecting a sidebar item switches the view at once. Text typed into the search box, button
 * clicks and deck loads finish later, and the tests pump messages or wait for the deck before they
 * look. Painting is checked by drawing single cells into images, repaints by recording the areas
 * the panel marks.
 */
#include "browser/BrowserPanel.h"

#include "browser/BrowserPanelFixture.h"
#include "browser/CellColours.h"
#include "browser/TrackDrag.h"
#include "control/MidiLearn.h"
#include "catalogue/SecretStore.h"
#include "support/MemorySecretStore.h"
#include "support/RecordingPresenter.h"
#include "support/RepaintRecorder.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"

#include <gtest/gtest.h>

using zuv::BrowserPanel;
using zuv::test::BrowserPanelTest;
using zuv::test::RepaintRecorder;
using zuv::test::UiProbe;
using Item = BrowserPanel::Item;
using R = juce::Rectangle<int>;
namespace column = zuv::trackcolumn;
namespace cc = zuv::cellcolours;

TEST_F (BrowserPanelTest, BuildsItsChildrenAndPlacesThemByItsLayout)
{
    // Must be the size the fixture gives the panel, or every comparison below fails.
    const auto l = zuv::BrowserLayout::of (1484, 389);
    EXPECT_EQ (panel->sidebarViewport.getBounds(), l.sidebar);
    EXPECT_EQ (panel->addFolderButton.getBounds(), l.addFolderButton);
    EXPECT_EQ (panel->newPlaylistButton.getBounds(), l.newPlaylistButton);
    EXPECT_EQ (panel->statusLabel.getBounds(), l.status);
    EXPECT_EQ (panel->searchBox.getBounds(), l.searchBox);
    EXPECT_EQ (panel->loadAButton.getBounds(), l.loadAButton);
    EXPECT_EQ (panel->loadBButton.getBounds(), l.loadBButton);
    EXPECT_EQ (panel->table.getBounds(), l.table);
    EXPECT_EQ (panel->beatportView.getBounds(), l.table) << "the catalogue view takes the table's place";
    // Both views share one rectangle, so exactly one of them may be visible at a time.
    EXPECT_FALSE (panel->beatportView.isVisible());
    EXPECT_TRUE (panel->table.isVisible());

    // Columns in their initial order, with their widths and limits.
    auto& header = panel->table.getHeader();
    // Each entry is id, name and width, listed in display order. Ids and positions are separate
    // things: 9 and 10 stand between 5 and 6, so code that needs a certain column must go by its
    // id.
    const std::vector<std::tuple<int, std::string, int>> columns {
        { 1, "#", 40 },     { 2, "Title", 300 },  { 3, "Artist", 190 }, { 4, "BPM", 66 },    { 5, "Key", 70 },
        { 9, "Match", 64 }, { 10, "Energy", 90 }, { 6, "Time", 56 },    { 7, "Album", 170 }, { 8, "Genre", 110 }
    };
    // Ends the test on a different count, since the loop below indexes ten expected entries.
    ASSERT_EQ (header.getNumColumns (true), 10);
    for (int i = 0; i < 10; ++i)
    {
        const int id = header.getColumnIdOfIndex (i, true);
        // Compared as one tuple, so a failure shows id, name and width together.
        EXPECT_EQ (std::tuple (id, header.getColumnName (id).toStdString(), header.getColumnWidth (id)), columns[(size_t) i]);
    }
    EXPECT_EQ (panel->table.getRowHeight(), 22);
    EXPECT_EQ (header.findColour (juce::TableHeaderComponent::textColourId), cc::headerText());

    EXPECT_EQ (panel->searchBox.getTextToShowWhenEmpty(), "Search title, artist, album, genre");
    EXPECT_FALSE (panel->loadAButton.getWantsKeyboardFocus()) << "the main window keeps the keyboard";
    EXPECT_EQ (panel->loadBButton.findColour (juce::TextButton::buttonOnColourId), zuv::colours::deckB);
    EXPECT_EQ (panel->loadAButton.findColour (juce::TextButton::buttonOnColourId), zuv::colours::glow);
    EXPECT_EQ (panel->loadBButton.getTooltip(), "Load the selected track on deck B (Shift + Right)");

    // The first refresh fills the table; the title counts the rows shown.
    addRecord ("/m/a.wav", "A");
    EXPECT_EQ (panel->trackRows().size(), 0) << "nothing until the first refresh";
    panel->refresh();
    EXPECT_EQ (panel->titleText(), "TRACK COLLECTION  1 tracks");
    // One path is in the list twice and another has no record added here; all three entries still
    // count as rows.
    const int list = addPlaylist ("Warm up", { "/m/a.wav", "/m/a.wav", "/m/b.wav" });
    panel->refresh();
    // Taken by position after the refresh that follows the new playlist. The name and index
    // checked below confirm that it is the right item.
    panel->select (panel->sidebarItems()[3]);
    EXPECT_EQ (panel->currentView().name, "Warm up  (3)");
    // The title is put together from the view's name without its bracketed count, in capitals, and
    // the number of rows shown.
    EXPECT_EQ (panel->titleText(), "WARM UP  3 tracks") << "the sidebar's count is not the title's";
    EXPECT_EQ (panel->currentView().index, list);
}

TEST_F (BrowserPanelTest, LearnTagsOfTheLoadButtonsAndTheTable)
{
    using zuv::LearnChoice;
    // A component with a single choice leaves the label empty; the table offers two, so each of
    // those needs a text to tell them apart.
    EXPECT_EQ (zuv::learnChoicesOf (panel->loadAButton), (std::vector<LearnChoice> { { "action:load_a", 4, 0.0f, "" } }));
    EXPECT_EQ (zuv::learnChoicesOf (panel->loadBButton), (std::vector<LearnChoice> { { "action:load_b", 4, 0.0f, "" } }));
    EXPECT_EQ (zuv::learnChoicesOf (panel->table),
               (std::vector<LearnChoice> { { "action:browseUp", 4, 0.0f, "Browse up (previous track)" },
                                           { "action:browseDown", 4, 0.0f, "Browse down (next track)" } }));
    // A component without tags gives an empty list, not an error.
    EXPECT_TRUE (zuv::learnChoicesOf (panel->searchBox).empty());
}

TEST_F (BrowserPanelTest, SelectKeepsTheSearchExceptIntoAndOutOfTheCatalogue)
{
    addRecord ("/m/deep.wav", "Deep Dive");
    addRecord ("/m/night.wav", "Night Drive");
    // Both tracks are in the playlist, so a single row after switching to it can only come from
    // the search text that was kept.
    const int list = addPlaylist ("Both", { "/m/deep.wav", "/m/night.wav" });
    panel->refresh();

    auto& box = panel->searchBox;
    auto& rows = panel->trackRows();
    box.setText ("deep", true);
    // The text editor reports its change through a message, so the rows are not filtered until the
    // message loop has run.
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return rows.size() == 1; })) << "typing filters";

    panel->select ({ Item::playlist, list, "Both  (2)" });
    EXPECT_EQ (box.getText(), "deep") << "kept between views";
    EXPECT_EQ (shownPaths(), juce::StringArray ("/m/deep.wav"));

    // Into the catalogue: the view swaps in, the search box empties and asks for the catalogue.
    // The view reads the stored credentials when first shown, and without any it answers
    // Return with the credentials dialog.
    zuv::test::MemorySecretStore store;
    // Has to be in place before the catalogue is selected, because that is the moment the
    // credentials are read. The number of reads is checked below.
    const zuv::beatport::ScopedSecretStore useStore (store);
    // Hides the fixture's member of the same name. The requests from here on arrive in this one,
    // so its counts start at zero.
    zuv::test::RecordingPresenter presenter;
    using Kind = zuv::test::RecordingPresenter::Shown::Kind;
    panel->beatportView.status = "Set up the Beatport API first";
    // This selection must be gone when the collection's view comes back further down.
    panel->table.selectRow (0);
    panel->select ({ Item::catalogue, -1, "Beatport" });
    EXPECT_TRUE (panel->beatportView.isVisible());
    EXPECT_FALSE (panel->table.isVisible());
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (box.getTextToShowWhenEmpty(), "Search Beatport (press Return)");
    // On entering the catalogue the label takes over the text the view already holds, without
    // waiting for a status callback.
    EXPECT_EQ (panel->statusLabel.getText(), "Set up the Beatport API first");
    EXPECT_TRUE (panel->beatportView.activated);
    EXPECT_EQ (store.reads.size(), 2u) << "the item, then the earlier product's";
    EXPECT_EQ (panel->titleText(), "BEATPORT  0 tracks");

    box.setText ("techno", true);
    // Gives the change message time to arrive. Without the wait the next check would pass even if
    // the text did filter the collection.
    zuv::test::pumpFor (20);
    EXPECT_EQ (rows.searchText(), "") << "typing here filters nothing of the collection";
    // Calls the handler itself, so no keyboard focus or window is needed.
    box.onReturnKey();
    EXPECT_EQ (presenter.all (Kind::fields).size(), 1u) << "Return goes to the catalogue's search";

    // LOAD B loads the catalogue's selected row, not a track of the collection.
    zuv::beatport::Track noClip;
    // A track with an id but no preview clip: loading it must end in a message, with no load
    // started on a deck.
    noClip.id = 5;
    panel->beatportView.rows = { noClip };
    // The table keeps its own row count, so it must be told about the new rows before one of them
    // can be selected.
    panel->beatportView.table.updateContent();
    panel->beatportView.table.selectRow (0);
    // A copy of both decks' counters. Comparing it after the call shows that neither deck began a
    // load.
    const auto loads = processor->loadGeneration;
    panel->loadSelected (1);
    EXPECT_EQ (panel->statusLabel.getText(), "No preview for this track");
    EXPECT_EQ (processor->loadGeneration, loads);
    EXPECT_EQ (panel->titleText(), "BEATPORT  1 tracks");

    panel->beatportView.status = "12 results";
    // The callback carries no text; the panel reads the view's status when it fires, so the status
    // has to be set first.
    panel->beatportView.onStatus();
    EXPECT_EQ (panel->statusLabel.getText(), "12 results");
    panel->showCollectionStatus ("Scanning 3 folders");
    EXPECT_EQ (panel->statusLabel.getText(), "12 results") << "the collection's line waits while the catalogue shows";

    // Out again: the table returns, the search box is empty, the collection's line is back.
    panel->select ({ Item::collection, -1, "Track Collection" });
    EXPECT_FALSE (panel->beatportView.isVisible());
    EXPECT_TRUE (panel->table.isVisible());
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (box.getTextToShowWhenEmpty(), "Search title, artist, album, genre");
    EXPECT_EQ (panel->statusLabel.getText(), processor->collection.getStatusText());
    EXPECT_EQ (rows.size(), 2);
    EXPECT_TRUE (panel->table.getSelectedRows().isEmpty()) << "a new view starts unselected";
    box.onReturnKey();
    EXPECT_EQ (presenter.shown.size(), 1u) << "Return outside the catalogue does nothing";

    // Escape clears the search, and what there was to undo, and shows every row again.
    box.insertTextAtCaret ("night");
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return rows.size() == 1; }));
    // The rows are checked without pumping messages, so Escape has to clear the filter before it
    // returns.
    box.onEscapeKey();
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (rows.size(), 2);
    box.undo();
    EXPECT_EQ (box.getText(), "") << "nothing to undo";
}

TEST_F (BrowserPanelTest, RefreshRebuildsOnlyWhenTheCollectionMovedAndRepaintsOnlyWhatChanged)
{
    addRecord ("/m/a.wav", "a", 128.0, 0, 5);
    addRecord ("/m/b.wav", "b", 100.0, 7, 5);
    addRecord ("/m/c.wav", "c", 127.0, 0, 5);
    panel->refresh();
    ASSERT_EQ (panel->trackRows().size(), 3);

    // Attached after the first refresh, so the repaints of filling the table are not recorded.
    auto& recorder = RepaintRecorder::attachTo (*panel);
    // The strip ends at y 40 and the table starts at y 42, so repainting the table alone can never
    // cover it. A covered strip is the sign of a rebuild, which also has to redraw the title with
    // its row count.
    const R topStrip (0, 0, 1484, 40), table = panel->table.getBounds(), sidebar = panel->sidebarViewport.getBounds();
    auto& deckA = processor->deckInfo[0];

    // A flag is true when the whole rectangle was marked for repainting; a part of it is not
    // enough.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool rebuilt, tableRepainted, sidebarRepainted;
    };
    // The steps build on each other and must stay in this order. Tempo is compared with the last
    // reference taken over, not with the step before: 128.04 is ignored against 128.00, then
    // 128.06 is taken. After that 128.10 is ignored and 128.12 is taken, although it is just 0.02
    // above the step before, because it is 0.06 above 128.06.
    const Step steps[] = {
        { "nothing moved", [] {}, false, false, false },
        { "the collection's counter moved", [&] { addRecord ("/m/d.wav", "d", 90.0, 3, 5); }, true, true, true },
        { "deck B's path moved", [&] { processor->deckInfo[1].path = "/m/b.wav"; }, false, true, false },
        { "nothing moved again", [] {}, false, false, false },
        { "deck A holds a track: a reference",
          [&]
          {
              deckA.audio = std::make_shared<zuv::TrackAudio>();
              deckA.bpm = 128.0;
              deckA.key = 0;
          },
          false, true, false },
        { "the reference moved by 0.04 bpm", [&] { deckA.bpm = 128.04; }, false, false, false },
        { "by 0.06 bpm, unsorted: a repaint", [&] { deckA.bpm = 128.06; }, false, true, false },
        { "sorted by Match", [&] { panel->sortOrderChanged (column::match, true); }, true, true, false },
        { "by 0.04 bpm, sorted: nothing", [&] { deckA.bpm = 128.10; }, false, false, false },
        { "by 0.06 bpm, sorted: a re-sort", [&] { deckA.bpm = 128.12; }, true, true, false },
    };
    for (const auto& step : steps)
    {
        step.change();
        panel->refresh();
        // Taking the areas also empties the recorder, so each step is judged by its own repaints.
        const auto areas = recorder.take();
        EXPECT_EQ (areas.containsRectangle (topStrip), step.rebuilt) << step.what;
        EXPECT_EQ (areas.containsRectangle (table), step.tableRepainted) << step.what;
        EXPECT_EQ (areas.containsRectangle (sidebar), step.sidebarRepainted) << step.what;
        // When neither strip nor table is due, nothing at all may be marked, not even a small area
        // the three rectangles would miss.
        if (! step.rebuilt && ! step.tableRepainted)
            EXPECT_TRUE (areas.isEmpty()) << step.what;
    }
    EXPECT_EQ (panel->trackRows().size(), 4);
    // The reference is the tempo last taken over, and the fourth row is the one added in the
    // second step.
    EXPECT_EQ (panel->trackRows().matchReference(), (zuv::MatchReference { true, 0, 128.12 }));
    EXPECT_EQ (panel->trackRows().row (0).path, "/m/a.wav") << "the best match first";

    // The status line is set only when its text differs, and not in the catalogue.
    panel->showCollectionStatus ("Scanning");
    EXPECT_EQ (panel->statusLabel.getText(), "Scanning");
    // Discards the repaint of the first text, so anything recorded afterwards comes from setting
    // the same text again.
    recorder.take();
    panel->showCollectionStatus ("Scanning");
    EXPECT_TRUE (recorder.isEmpty());
}

TEST_F (BrowserPanelTest, LoadsTheFirstSelectedRowAndMovesTheSelectionWithinTheRows)
{
    // Real audio files are needed, because the decks load them for real.
    const auto paths = addAudioTracks (8);
    panel->refresh();
    auto& table = panel->table;

    panel->loadSelected (0);
    EXPECT_EQ (processor->loadGeneration, (std::array<int, 2> { 0, 0 })) << "nothing selected: nothing loads";

    // The set keeps its rows sorted, so naming 7 before 3 does not make 7 the first.
    table.setSelectedRows (rowSet ({ 7, 3 }));
    panel->loadAButton.triggerClick();
    // A triggered click is delivered by message. The counter shows that the load was started; the
    // deck's details are read after the wait that follows.
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return processor->loadGeneration[0] == 1; })) << "LOAD A";
    ASSERT_TRUE (waitForDeck (0));
    EXPECT_EQ (processor->deckInfo[0].path, paths[3]) << "the lowest selected row";
    panel->loadSelected (1);
    ASSERT_TRUE (waitForDeck (1));
    EXPECT_EQ (processor->deckInfo[1].path, paths[3]);

    struct Case
    {
        std::vector<int> selected;
        int delta, expected;
    };
    // With nothing selected, either direction lands on row 0. Rows 0 and 7 are the ends, where a
    // move stays put. With several rows selected the move starts from the lowest, 3 to 4 or 2, and
    // leaves that one row selected.
    const Case cases[] = {
        { {}, -1, 0 },       { {}, +1, 0 },       { { 0 }, -1, 0 }, { { 7 }, +1, 7 },
        { { 3, 7 }, +1, 4 }, { { 3, 7 }, -1, 2 }, { { 5 }, -1, 4 },
    };
    for (const auto& c : cases)
    {
        juce::SparseSet<int> s;
        for (const int r : c.selected)
            s.addRange ({ r, r + 1 });
        // Replaces the whole selection, so no case depends on the result of the one before.
        table.setSelectedRows (s);
        panel->moveSelection (c.delta);
        EXPECT_EQ (selectedRows (table), std::vector<int> { c.expected }) << c.delta;
    }

    // Scrolled into view: a table 4 rows high shows the row moved to at its bottom edge.
    panel->setSize (1484, 389 - 339 + 28 + 4 * 22);
    table.selectRow (0);
    for (int i = 0; i < 6; ++i)
        panel->moveSelection (+1);
    // Six moves from row 0 end on row 6, whose bottom edge is at 7 x 22 = 154. In a view 88 px
    // high that means scrolling to 66. The view's real height is used, so the sum also holds if it
    // differs.
    EXPECT_EQ (table.getViewport()->getViewPositionY(), juce::jmax (0, 7 * 22 - table.getViewport()->getViewHeight()));

    // An empty view: nothing to move.
    panel->select ({ Item::history, -1, "History" });
    panel->moveSelection (+1);
    EXPECT_TRUE (table.getSelectedRows().isEmpty());
}

TEST_F (BrowserPanelTest, DoubleClickLoadsOntoTheFirstDeckNotPlaying)
{
    const auto paths = addAudioTracks (4);
    panel->refresh();
    struct Case
    {
        bool playingA, playingB;
        int row, deck;
    };
    // Deck A wins whenever it is stopped, B gets the track when just A plays, and with both
    // playing it goes to A. Each case uses another row, so a path left from an earlier load cannot
    // pass for the new one.
    const Case cases[] = { { false, false, 0, 0 }, { true, false, 1, 1 }, { false, true, 2, 0 }, { true, true, 3, 0 } };
    for (const auto& c : cases)
    {
        processor->engines[0].isPlaying = c.playingA;
        processor->engines[1].isPlaying = c.playingB;
        panel->cellDoubleClicked (c.row, column::title, mouseAt (panel->table, {}, leftButton()));
        // The load ends after the click returns, so the path is read once the deck is ready.
        ASSERT_TRUE (waitForDeck (c.deck));
        EXPECT_EQ (processor->deckInfo[(size_t) c.deck].path, paths[c.row]) << c.playingA << c.playingB;
    }
    const auto loads = processor->loadGeneration;
    // Four rows exist, so 4 is the first position past the end, and -1 is no row at all. Neither
    // may start a load.
    panel->cellDoubleClicked (4, column::title, mouseAt (panel->table, {}, leftButton()));
    panel->cellDoubleClicked (-1, column::title, mouseAt (panel->table, {}, leftButton()));
    EXPECT_EQ (processor->loadGeneration, loads) << "no such row";
}

TEST_F (BrowserPanelTest, DeleteRemovesTheSelectedTracksFromThePlaylistInViewOnly)
{
    addRecord ("/m/x.wav", "x");
    addRecord ("/m/y.wav", "y");
    const int list = addPlaylist ("Dup", { "/m/x.wav", "/m/y.wav", "/m/x.wav" });
    // Filled directly so that the history and folder views each have a row. Deleting with nothing
    // selected would prove nothing.
    collection().history.add ("/m/x.wav");
    collection().musicFolders.add ("/m");
    panel->refresh();

    // Other views: Delete changes nothing.
    for (const auto& view : { Item { Item::collection, -1, "Track Collection" }, Item { Item::history, -1, "History" },
                              Item { Item::musicFolder, 0, "m" } })
    {
        panel->select (view);
        ASSERT_GT (panel->trackRows().size(), 0) << view.name;
        panel->table.selectRow (0);
        // Changes to the collection move this counter, so an equal value afterwards covers
        // playlists, history and folders in one check.
        const int counter = collection().getChangeCounter();
        // The key counts as handled even where it deletes nothing.
        EXPECT_TRUE (panel->table.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
        EXPECT_EQ (collection().getChangeCounter(), counter) << view.name;
    }

    // The playlist: one of the two entries of x selected, Delete (or Backspace): both go.
    panel->select ({ Item::playlist, list, "Dup  (3)" });
    EXPECT_EQ (shownPaths(), juce::StringArray ({ "/m/x.wav", "/m/y.wav", "/m/x.wav" }));
    // The second entry of the duplicated path. Removal goes by path and not by position, so the
    // first entry goes with it.
    panel->table.selectRow (2);
    EXPECT_TRUE (panel->table.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    // The collection changes at once, while the rows keep the old content until the refresh below.
    EXPECT_EQ (collection().playlists[(size_t) list].paths, juce::StringArray ("/m/y.wav"));
    EXPECT_NE (collection().find ("/m/x.wav"), nullptr) << "the track stays in the collection";
    panel->refresh();
    EXPECT_EQ (shownPaths(), juce::StringArray ("/m/y.wav")) << "the rows follow at the next refresh";
}

TEST_F (BrowserPanelTest, PopupClicksOpenTheRowMenuAndCtrlClicksToggleRows)
{
    for (int i = 0; i < 10; ++i)
        addRecord ("/m/" + juce::String (i) + ".wav", juce::String (i));
    panel->refresh();
    auto& table = panel->table;
    const auto click = [&] (int row, juce::ModifierKeys mods)
    {
        // Null for a row that is not on screen. Ten rows of 22 px fit into the table at the
        // fixture's size, so all of them have a component. A failed ASSERT leaves just this
        // lambda, not the test.
        auto* rowComponent = table.getComponentForRowNumber (row);
        ASSERT_NE (rowComponent, nullptr) << row;
        const auto e = mouseAt (*rowComponent, { 60, 10 }, mods); // in the Title column
        // Both halves of the click are needed: JUCE's table acts on an unselected row when the
        // button goes down, but on one already selected when it comes up.
        rowComponent->mouseDown (e);
        rowComponent->mouseUp (e);
    };

    click (2, leftButton());
    EXPECT_EQ (selectedRows (table), std::vector<int> { 2 });
    click (6, ctrlLeft());
    click (8, ctrlLeft());
    EXPECT_EQ (selectedRows (table), (std::vector<int> { 2, 6, 8 })) << "Ctrl+click adds rows";
    click (6, ctrlLeft());
    EXPECT_EQ (selectedRows (table), (std::vector<int> { 2, 8 })) << "and takes them away";
    // On macOS JUCE treats Ctrl+click as a popup click, so there a menu is right and the check is
    // skipped.
    if (! ctrlLeft().isPopupMenu())
        EXPECT_TRUE (presenter.shown.empty()) << "no menu for Ctrl+click here";

    click (8, rightButton());
    EXPECT_EQ (shownSince(), juce::StringArray ("menu Load on deck A"));
    EXPECT_EQ (selectedRows (table), (std::vector<int> { 2, 8 })) << "a popup click on a selected row keeps the selection";
    // Row 4 is not selected, so the popup click selects it alone first. The menu then acts on the
    // row under the mouse and not on the rows chosen before.
    click (4, rightButton());
    EXPECT_EQ (shownSince(), juce::StringArray ({ "menu Load on deck A", "menu Load on deck A" }));
    EXPECT_EQ (selectedRows (table), std::vector<int> { 4 });

    // The drag carries the selected rows in row order.
    EXPECT_EQ (zuv::pathsFromDragDescription (panel->getDragSourceDescription (rowSet ({ 9, 1, 4 }))),
               juce::StringArray ({ "/m/1.wav", "/m/4.wav", "/m/9.wav" }));
    table.setSelectedRows (rowSet ({ 9, 1, 4 }));
    EXPECT_EQ (panel->getSelectedPaths(), juce::StringArray ({ "/m/1.wav", "/m/4.wav", "/m/9.wav" }));
}

TEST_F (BrowserPanelTest, CellsPaintTheirTintsBarsAndSegments)
{
    addRecord ("/m/deck.wav", "On deck B", 128.0, 0, 5);
    addRecord ("/m/half.wav", "Half", 0.0, -1, 1);   // unknown key and tempo: 0.55 x 0.5 + 0.45 x 0.5 = 0.5
    addRecord ("/m/same.wav", "Same", 128.0, 0, 10); // a perfect match
    addRecord ("/m/new.wav", "New", 0.0, -1, 0, false);
    panel->refresh();
    // Hands over the counter the rows were just refreshed to, so the deck path is the one thing
    // that changes.
    panel->refreshIfChanged (collection().getChangeCounter(), {}, "/m/deck.wav");
    // Key 0 at 128 is exactly what two of the records hold, which makes the third a perfect match
    // and leaves the unknown one at half.
    panel->setMatchReference (true, 0, 128.0);
    const auto bg = juce::Colour (cc::kTableBackground);
    // Paints one cell into an image of its own over the table's background colour. Untouched
    // pixels therefore equal that colour, which is how the checks for an empty cell work.
    const auto cell = [&] (int row, int columnId, int w, bool selected = false)
    {
        return UiProbe::drawn (
            w, 22, bg, [&] (juce::Graphics& g) { panel->paintCell (g, row, columnId, w, 22, selected); },
            "row" + juce::String (row) + "-col" + juce::String (columnId));
    };

    // Row backgrounds.
    const auto background = [&] (int row, bool selected)
    { return UiProbe::drawn (100, 22, bg, [&] (juce::Graphics& g) { panel->paintRowBackground (g, row, 100, 22, selected); }); };
    // Translucent tints are blended over the background before comparing. Row 1 gets the faint
    // stripe of odd rows, while row 2 shows either the selection tint or nothing.
    EXPECT_TRUE (background (2, true).is (50, 11, UiProbe::over (zuv::colours::glow.withAlpha ((juce::uint8) 0x47), bg)));
    EXPECT_TRUE (background (1, false).is (50, 11, UiProbe::over (juce::Colour (0x05FFFFFF), bg)));
    EXPECT_TRUE (background (2, false).is (50, 11, bg));

    // Deck B's row: its text in deck B's colour brightened, no match bar.
    const auto onDeckB = cc::brightenedBy (zuv::colours::deckB, 0.2f);
    // Text is checked by counting pixels near a colour, since where the glyphs fall depends on the
    // font.
    EXPECT_GT (cell (0, column::title, 300).count ({ 0, 0, 300, 22 }, onDeckB, 24), 5);
    EXPECT_EQ (cell (0, column::title, 300).count ({ 0, 0, 300, 22 }, zuv::colours::text, 24), 0);
    EXPECT_EQ (cell (0, column::match, 64).count ({ 0, 0, 64, 22 }, bg), 64 * 22) << "nothing drawn";
    // Selection brightens the deck colour a second time, by 0.3 on top of the 0.2 it already has.
    const auto selectedDeckB = cc::brightenedBy (onDeckB, 0.3f);
    EXPECT_GT (cell (0, column::title, 300, true).count ({ 0, 0, 300, 22 }, selectedDeckB, 24), 5);

    // The match bar: the track from x 6, 50 px at width 64, the value over it.
    const auto amber = juce::Colour (0xFFFFC04D), green = juce::Colour (0xFF2FD08C);
    // The pixels on both sides of each edge are sampled, so a shift of one pixel fails. The filled
    // part starts at x 6 and ends before 6 + 25 = 31, the track ends before 6 + 50 = 56, and the
    // rows run from 22 / 2 - 3 = 8 to 13.
    const auto half = cell (1, column::match, 64);
    EXPECT_TRUE (half.is (6, 10, amber));
    EXPECT_TRUE (half.is (30, 10, amber)) << "25 px: half of 50";
    EXPECT_TRUE (half.is (31, 10, zuv::colours::control));
    EXPECT_TRUE (half.is (55, 10, zuv::colours::control));
    EXPECT_TRUE (half.is (56, 10, bg));
    EXPECT_TRUE (half.is (20, 7, bg)) << "6 px high, from h / 2 - 3";
    EXPECT_TRUE (half.is (20, 8, amber));
    EXPECT_TRUE (half.is (20, 13, amber));
    EXPECT_TRUE (half.is (20, 14, bg));
    EXPECT_TRUE (cell (2, column::match, 64).is (55, 10, green)) << "a full bar";
    EXPECT_EQ (cell (3, column::match, 64).count ({ 0, 0, 64, 22 }, bg), 64 * 22) << "not analysed: no bar";

    // Tints: green BPM and Key of the perfect match.
    EXPECT_GT (cell (2, column::bpm, 66).count ({ 0, 0, 66, 22 }, green, 24), 3);
    EXPECT_GT (cell (2, column::key, 70).count ({ 0, 0, 70, 22 }, green, 24), 3);
    EXPECT_EQ (cell (2, column::title, 300).count ({ 0, 0, 300, 22 }, green, 24), 0) << "titles are never tinted";

    // Energy: 1 lights one blue segment, 10 all ten red, at width 90 (step 5.6).
    const auto lit = [&] (int row, int energy)
    {
        const auto shot = cell (row, column::energy, 90);
        const auto on = UiProbe::over (cc::energyColour (energy).withAlpha ((juce::uint8) 0xE6), bg);
        std::vector<int> segments;
        for (int i = 0; i < 10; ++i)
        {
            // A point inside segment i: 30 for the first, and 28 + 50.4 + 2.3 = 80.7, cut to 80,
            // for the last.
            const int x = (int) (28.0f + (float) i * 5.6f + 2.3f);
            if (shot.is (x, 10, on, 2))
                segments.push_back (i);
            else
                EXPECT_TRUE (shot.is (x, 10, zuv::colours::control, 2)) << "segment " << i;
        }
        return segments;
    };
    EXPECT_EQ (lit (1, 1), std::vector<int> { 0 });
    EXPECT_EQ (lit (2, 10), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    // The expected colour above comes from the same function the cell uses, so its actual hue has
    // to be pinned separately here.
    EXPECT_GT (cc::energyColour (1).getBlue(), 200);
    EXPECT_GT (cc::energyColour (10).getRed(), 200);
    EXPECT_EQ (cell (3, column::energy, 90).count ({ 0, 0, 90, 22 }, bg), 90 * 22) << "no energy yet: nothing";
    // There are four rows, so 7 lies past the end and must paint nothing instead of reading a
    // record that does not exist.
    EXPECT_EQ (cell (7, column::title, 300).count ({ 0, 0, 300, 22 }, bg), 300 * 22) << "past the rows: nothing";
}

TEST_F (BrowserPanelTest, DroppedFilesByViewAndKind)
{
    // Has to exist on disk before the drop, so that it can be told from a file.
    const auto dropFolder = folder.getChildFile ("crate");
    ASSERT_TRUE (dropFolder.createDirectory());
    const int list = addPlaylist ("Set", {});
    const auto text = bytesFile ("notes.txt", "hi", 2);
    // Never created, so it stands for a file that vanished before the drop.
    const auto missing = folder.getChildFile ("gone.wav");
    // The panel accepts the drag even for a text file; which files are of use is decided at the
    // drop.
    EXPECT_TRUE (panel->isInterestedInFileDrag ({ text.getFullPathName() }));

    struct Case
    {
        Item view;
        bool joinsPlaylist;
    };
    const Case cases[] = { { { Item::collection, -1, "Track Collection" }, false },
                           { { Item::history, -1, "History" }, false },
                           { { Item::playlist, list, "Set  (0)" }, true } };
    int n = 0;
    for (const auto& c : cases)
    {
        panel->select (c.view);
        // A new name for each view, so finding the track cannot be the work of an earlier case.
        const auto audio = shortWav ("dropped " + juce::String (n++) + ".wav");
        // A copy taken before the drop, since the list grows in the playlist's case.
        const auto before = collection().playlists[(size_t) list].paths;
        panel->filesDropped (
            { dropFolder.getFullPathName(), audio.getFullPathName(), text.getFullPathName(), missing.getFullPathName() }, 10, 10);

        // The same folder is dropped in all three cases and is still listed once.
        EXPECT_EQ (collection().musicFolders, juce::StringArray (dropFolder.getFullPathName())) << c.view.name;
        EXPECT_NE (collection().find (audio.getFullPathName()), nullptr) << c.view.name;
        EXPECT_EQ (collection().find (text.getFullPathName()), nullptr) << c.view.name;
        EXPECT_EQ (collection().find (missing.getFullPathName()), nullptr) << c.view.name;
        // The audio file alone joins the list, and just in the playlist's view. The folder, the
        // text file and the missing file must not turn up there.
        auto expected = before;
        if (c.joinsPlaylist)
            expected.add (audio.getFullPathName());
        EXPECT_EQ (collection().playlists[(size_t) list].paths, expected) << c.view.name;
    }
}
