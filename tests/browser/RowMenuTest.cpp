#include "browser/RowMenu.h"

#include "browser/BrowserPanelFixture.h"
#include "support/StubOpeners.h"

#include <gtest/gtest.h>

using zuv::BrowserPanel;
using zuv::MenuItem;
using zuv::test::BrowserPanelTest;
using Item = BrowserPanel::Item;
namespace rowmenu = zuv::rowmenu;

namespace
{
/** A menu as one line: items by text, "(text)" when disabled, "-" separators, "text[...]" a
    submenu. */
std::string shape (const std::vector<MenuItem>& items)
{
    std::string out;
    for (const auto& i : items)
    {
        if (! out.empty())
            out += "|";
        if (i.separator)
            out += "-";
        else if (! i.subMenu.empty())
            out += i.text.toStdString() + "[" + shape (i.subMenu) + "]";
        else
            out += i.enabled ? i.text.toStdString() : "(" + i.text.toStdString() + ")";
    }
    return out;
}

std::vector<zuv::Playlist> playlists (std::initializer_list<const char*> names)
{
    std::vector<zuv::Playlist> out;
    for (const auto* name : names)
        out.push_back ({ name, { "/m/a.wav", "/m/b.wav" } });
    return out;
}
} // namespace

TEST (RowMenu, ItemsFollowTheViewAndThePlaylists)
{
    const std::string load = "Load on deck A|Load on deck B|-|";
    const std::string tail = "|-|Analyze again|Show in Finder|";
    struct Case
    {
        std::vector<zuv::Playlist> lists;
        int viewKind;
        std::string expected;
    };
    const Case cases[] = {
        { {}, Item::collection, load + "Add to playlist[New playlist...]" + tail + "Remove from collection" },
        { {}, Item::history, load + "Add to playlist[New playlist...]" + tail + "(Remove from collection)" },
        { playlists ({ "Warm up", "Peak" }), Item::playlist,
          load + "Add to playlist[Warm up|Peak|-|New playlist...]|Remove from playlist" + tail + "Remove from collection" },
        { playlists ({ "Warm up" }), Item::musicFolder,
          load + "Add to playlist[Warm up|-|New playlist...]" + tail + "Remove from collection" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (shape (rowmenu::items (c.lists, c.viewKind)), c.expected) << c.viewKind;

    // Each playlist by its position; the rest by their ids.
    const auto items = rowmenu::items (playlists ({ "Warm up", "Peak" }), Item::playlist);
    EXPECT_EQ (items[3].subMenu[1].id, rowmenu::firstPlaylist + 1);
    EXPECT_EQ (items[3].subMenu[3].id, rowmenu::newPlaylist);
    std::vector<int> ids;
    for (const auto& i : items)
        ids.push_back (i.id);
    EXPECT_EQ (ids, (std::vector<int> { rowmenu::loadA, rowmenu::loadB, 0, 0, rowmenu::removeFromPlaylist, 0,
                                        rowmenu::analyzeAgain, rowmenu::showInFinder, rowmenu::removeFromCollection }));
}

TEST_F (BrowserPanelTest, RowMenuOpensOnTheClickedRowAndActsOnThePathsSelectedThen)
{
    for (int i = 0; i < 6; ++i)
        addRecord ("/m/" + juce::String (i) + ".wav", juce::String (i));
    const int list = addPlaylist ("Set", {});
    panel->refresh();
    auto& table = panel->table;
    const auto rowsShown = shownPaths();
    const auto chooseLast = [&] (int id) { presenter.answer (presenter.shown.size() - 1, id); };

    // An unselected row while three others are selected: it alone.
    table.setSelectedRows (rowSet ({ 1, 3, 5 }));
    panel->showRowMenu (2);
    EXPECT_EQ (selectedRows (table), std::vector<int> { 2 });
    ASSERT_EQ (presenter.shown.size(), 1u);

    // A selected one: all three stay, and the menu acts on them even after the selection moved.
    table.setSelectedRows (rowSet ({ 1, 3, 5 }));
    panel->showRowMenu (3);
    EXPECT_EQ (selectedRows (table), (std::vector<int> { 1, 3, 5 }));
    table.setSelectedRows (rowSet ({ 0 }));
    chooseLast (rowmenu::firstPlaylist + list);
    EXPECT_EQ (collection().playlists[(size_t) list].paths, juce::StringArray (rowsShown[1], rowsShown[3], rowsShown[5]));
    presenter.answer (0, rowmenu::firstPlaylist + list);
    EXPECT_EQ (collection().playlists[(size_t) list].paths.size(), 4);
    EXPECT_EQ (collection().playlists[(size_t) list].paths[3], rowsShown[2]);

    // Outside the rows nothing opens; a dismissed menu does nothing.
    panel->showRowMenu (-1);
    panel->showRowMenu (6);
    EXPECT_EQ (presenter.shown.size(), 2u);
    const int counter = collection().getChangeCounter();
    panel->showRowMenu (0);
    chooseLast (0);
    EXPECT_EQ (collection().getChangeCounter(), counter);
}

TEST_F (BrowserPanelTest, RowMenuActionsChangeTheCollection)
{
    const auto held = addAudioTracks (2); // t0, t1
    const auto outside = shortWav ("outside.wav").getFullPathName();
    const juce::String ghost = "/m/ghost.wav"; // in a playlist, never in the collection
    const int set = addPlaylist ("Set", {});
    const int other = addPlaylist ("Other", { held[0] });
    collection().playlists[(size_t) set].paths = { held[0], held[1], held[0], ghost, outside };
    collection().history = { held[0] };
    ++collection().changeCounter;
    panel->refresh();
    const Item setView { Item::playlist, set, "Set  (5)" };

    // Opens the menu in a view on the given rows and chooses an item.
    const auto run = [&] (const Item& view, std::initializer_list<int> rows, int id)
    {
        panel->select (view);
        panel->table.setSelectedRows (rowSet (rows));
        panel->showRowMenu (*rows.begin());
        presenter.answer (presenter.shown.size() - 1, id);
    };

    // Add to playlist: appended in row order, duplicates kept, a file not held joins the collection.
    run (setView, { 4, 1 }, rowmenu::firstPlaylist + other);
    EXPECT_EQ (collection().playlists[(size_t) other].paths, juce::StringArray (held[0], held[1], outside));
    EXPECT_NE (collection().find (outside), nullptr);
    EXPECT_TRUE (panel->currentView().sameEntry (setView)) << "the view stays";

    // Remove from playlist: one of the two rows of t0 takes both.
    run (setView, { 2 }, rowmenu::removeFromPlaylist);
    EXPECT_EQ (collection().playlists[(size_t) set].paths, juce::StringArray (held[1], ghost, outside));

    // Remove from collection: gone from the records and every playlist, kept in the history.
    panel->refresh();
    run (BrowserPanel::Item { Item::collection, -1, "Track Collection" }, { 0 }, rowmenu::removeFromCollection);
    EXPECT_EQ (collection().find (held[0]), nullptr);
    EXPECT_EQ (collection().playlists[(size_t) other].paths, juce::StringArray (held[1], outside));
    EXPECT_EQ (collection().history, juce::StringArray (held[0]));

    // In the history the item is greyed out, and choosing its id anyway does nothing.
    panel->refresh();
    const int before = collection().getChangeCounter();
    run ({ Item::history, -1, "History" }, { 0 }, rowmenu::removeFromCollection);
    EXPECT_FALSE (presenter.shown.back().menu.items.back().enabled);
    EXPECT_EQ (collection().getChangeCounter(), before);

    // Load on deck A and B: the first selected path only.
    const Item collectionView { Item::collection, -1, "Track Collection" };
    panel->select (collectionView);
    const auto rows = shownPaths();
    ASSERT_EQ (rows, juce::StringArray (held[1], outside));
    run (collectionView, { 1, 0 }, rowmenu::loadB);
    ASSERT_TRUE (waitForDeck (1));
    EXPECT_EQ (processor->deckInfo[1].path, rows[0]);

    // New playlist...: the dialog with the copied paths; OK makes it and shows it.
    run (collectionView, { 0, 1 }, rowmenu::newPlaylist);
    ASSERT_EQ (presenter.shown.back().kind, zuv::test::RecordingPresenter::Shown::Kind::prompt);
    presenter.answer (presenter.shown.size() - 1, 1, juce::String ("Fresh"));
    ASSERT_EQ (collection().playlists.size(), 3u);
    EXPECT_EQ (collection().playlists[2].paths, juce::StringArray (rows[0], rows[1]));
    EXPECT_TRUE (panel->currentView().sameEntry ({ Item::playlist, 2, {} }));
}

TEST_F (BrowserPanelTest, RowMenuAnalyzeAgainQueuesHeldPathsOnceAndCountsEverySelectedPath)
{
    const auto held = addAudioTracks (2);
    const int set = addPlaylist ("Set", {});
    collection().playlists[(size_t) set].paths = { held[0], held[1], held[0], "/m/ghost.wav" };
    ++collection().changeCounter;
    panel->refresh();
    panel->select ({ Item::playlist, set, "Set  (4)" });

    // The worker is held on a first job, so what the menu queues waits where it can be counted.
    auto& jobs = recordingWorker();
    jobs.close();
    collection().worker->add (zuv::Collection::Worker::Analyse, "/blocker");
    ASSERT_TRUE (jobs.waitForCalls (1));

    for (int round = 0; round < 2; ++round)
    {
        const int counter = collection().getChangeCounter();
        panel->table.setSelectedRows (rowSet ({ 0, 1, 2, 3 }));
        panel->showRowMenu (0);
        presenter.answer (presenter.shown.size() - 1, rowmenu::analyzeAgain);
        EXPECT_EQ (collection().getChangeCounter(), counter + 4) << "once per selected path";
        EXPECT_EQ (collection().worker->getState().waiting[zuv::Collection::Worker::Analyse], 2)
            << "the held paths, once each, also when asked again";
    }
    jobs.open();
    ASSERT_TRUE (jobs.waitForCalls (3));
    zuv::test::pumpFor (100);
    using Call = zuv::test::RecordingJobs::Call;
    EXPECT_EQ (jobs.calls(), (std::vector<Call> { { 2, "/blocker" }, { 2, held[0] }, { 2, held[1] } }));
}

TEST_F (BrowserPanelTest, RowMenuPositionsGoneByThenChangeNothingAndShowInFinderOutlivesThePanel)
{
    const auto held = addAudioTracks (1);
    const int first = addPlaylist ("First", { held[0] });
    const int second = addPlaylist ("Second", { held[0] });
    panel->refresh();

    // Opened in the second playlist; it is gone before the choices come.
    panel->select ({ Item::playlist, second, "Second  (1)" });
    panel->table.selectRow (0);
    panel->showRowMenu (0);
    panel->showRowMenu (0);
    collection().deletePlaylist (second);
    const int counter = collection().getChangeCounter();
    presenter.answer (0, rowmenu::firstPlaylist + second);
    presenter.answer (1, rowmenu::removeFromPlaylist);
    EXPECT_EQ (collection().getChangeCounter(), counter);
    EXPECT_EQ (collection().playlists[(size_t) first].paths, juce::StringArray (held[0]));

    // With the panel gone, only "Show in Finder" still acts: it holds nothing but the path.
    panel->select ({ Item::playlist, first, "First  (1)" });
    panel->table.selectRow (0);
    for (int i = 0; i < 3; ++i)
        panel->showRowMenu (0);
    panel.reset();
    zuv::test::StubOpeners stubs ({ "xdg-open" });
    presenter.answer (2, rowmenu::removeFromCollection);
    presenter.answer (3, rowmenu::newPlaylist);
    EXPECT_NE (collection().find (held[0]), nullptr);
    EXPECT_EQ (presenter.shown.size(), 5u) << "no dialog from a panel that is gone";
    presenter.answer (4, rowmenu::showInFinder);
    ASSERT_TRUE (stubs.waitForCalls (1));
    EXPECT_EQ (stubs.calls()[0].args, juce::StringArray (juce::File (held[0]).getParentDirectory().getFullPathName()));
}
