/*
 * Drives the sidebar's popup menus, the buttons for a new playlist or folder, and the dialogs
 * behind them. A test puts playlists or folders into the collection, clicks a row or button, and
 * then answers what the recording presenter kept, addressed by its place in the list of records.
 * Because an answer can come late, several tests change the collection, the view or the panel
 * itself between opening and answering. Rows count from the top: collection, history, playlists
 * header, the playlists, folders header, the folders. Lists set up directly need a refresh of the
 * panel before a row is clicked.
 */
#include "autodj/AutoDj.h"
#include "browser/BrowserPanelFixture.h"
#include "browser/SidebarModel.h"
#include "support/StubOpeners.h"

#include <gtest/gtest.h>

using zuv::BrowserPanel;
using zuv::test::BrowserPanelTest;
using Item = BrowserPanel::Item;
using Kind = zuv::test::RecordingPresenter::Shown::Kind;
namespace sidebar = zuv::sidebar;

namespace
{
constexpr int kRow = sidebar::kRowHeight;

// Returns the item texts in order and, on the way, fails the test for an entry that is disabled, a
// separator or the parent of a submenu, so comparing the texts is enough to pin down a menu.
juce::StringArray texts (const std::vector<zuv::MenuItem>& items)
{
    juce::StringArray out;
    for (const auto& i : items)
    {
        EXPECT_TRUE (i.enabled && ! i.separator && i.subMenu.empty()) << i.text;
        out.add (i.text);
    }
    return out;
}
} // namespace

// Adds the two halves of a menu exchange to the panel fixture. The menu's place is handed back
// because later menus and prompts are recorded after it, so an older menu can still be answered
// when newer ones are up.
class SidebarMenuTest : public BrowserPanelTest
{
protected:
    /** A popup click on sidebar row r: switches to it and (for a playlist or folder) opens its
        menu; returns the menu's place among the presenter's records. */
    size_t openMenu (int r)
    {
        auto& bar = *panel->sidebar;
        // The offset of 12 puts the click in the middle of the row: row 3 is hit at y 84.
        bar.mouseUp (mouseAt (bar, { 50, r * kRow + 12 }, rightButton()));
        EXPECT_EQ (presenter.shown.back().kind, Kind::menu);
        return presenter.shown.size() - 1;
    }

    /** Answers the newest thing shown. */
    void answerLast (int result, std::optional<juce::String> text = std::nullopt)
    {
        // The newest record is whatever the previous answer or button press opened, so call this
        // before another menu is opened.
        presenter.answer (presenter.shown.size() - 1, result, std::move (text));
    }

    // Reads the collection and not the sidebar entries, so the names carry no counts and need no
    // refresh.
    juce::StringArray playlistNames() const
    {
        juce::StringArray names;
        for (const auto& p : processor->collection.playlists)
            names.add (p.name);
        return names;
    }
};

TEST_F (SidebarMenuTest, MenusAndTheFolderQuestion)
{
    EXPECT_EQ (texts (sidebar::menuItems (Item::playlist)), juce::StringArray ("Rename...", "Delete playlist"));
    EXPECT_EQ (texts (sidebar::menuItems (Item::musicFolder)),
               juce::StringArray ("Rescan music folders", "Remove from music folders...", "Show in Finder"));
    // A popup click on a header opens its dialog instead, and on the other two it merely selects.
    for (const int kind : { Item::collection, Item::history, Item::playlistsHeader, Item::foldersHeader })
        EXPECT_TRUE (sidebar::menuItems (kind).empty()) << kind;

    // The two counts cover the singular and the plural wording.
    for (const auto& [n, message] : std::vector<std::pair<int, const char*>> {
             { 1, "Also remove its 1 track from the collection and playlists? (The files stay on disk.)" },
             { 5, "Also remove its 5 tracks from the collection and playlists? (The files stay on disk.)" } })
    {
        // The path ends in a slash, yet the title has to show the last folder's name and not an
        // empty one.
        const auto q = sidebar::folderRemovalQuestion ("/Music/Deep House/", n);
        EXPECT_EQ (q.icon, zuv::AlertModel::Icon::question);
        EXPECT_EQ (q.title, "Remove \"Deep House\" from music folders");
        EXPECT_EQ (q.message, message);
        // The order fixes the results used further down: 1 removes the tracks, 2 keeps them, and 0
        // is Cancel.
        EXPECT_EQ (q.buttons, juce::StringArray ("Remove tracks", "Keep tracks", "Cancel"));
    }
}

TEST_F (SidebarMenuTest, RenameTrimsKeepsTheViewAndIgnoresBlankAndCancel)
{
    // With these two lists, row 3 is "Warm up" and row 4 is "Peak".
    addPlaylist ("Warm up", { "/m/a.wav" });
    addPlaylist ("Peak", {});
    panel->refresh();

    // Choosing the item adds a prompt as the next record; the rename itself waits for the prompt's
    // answer.
    presenter.answer (openMenu (3), sidebar::renamePlaylist);
    ASSERT_EQ (presenter.shown.back().kind, Kind::prompt);
    EXPECT_EQ (presenter.shown.back().prompt.title, "Rename playlist");
    EXPECT_EQ (presenter.shown.back().prompt.message, "");
    EXPECT_EQ (presenter.shown.back().prompt.initialText, "Warm up") << "the name without its count";
    answerLast (1, juce::String ("  Opening set "));
    EXPECT_EQ (playlistNames(), juce::StringArray ("Opening set", "Peak"));
    // The name is left empty here and the check still holds for a named view, so sameEntry goes by
    // kind and index.
    EXPECT_TRUE (panel->currentView().sameEntry ({ Item::playlist, 0, {} })) << "the view stays";
    EXPECT_EQ (panel->titleText(), "OPENING SET  1 tracks");

    // A blank name, Cancel, and a playlist gone meanwhile change nothing.
    const int counter = collection().getChangeCounter();
    // The blank name is confirmed with result 1, so only its text can stop it; the second answer
    // has neither text nor a confirming result.
    for (const auto& answer : { std::optional<juce::String> ("   "), std::optional<juce::String>() })
    {
        presenter.answer (openMenu (4), sidebar::renamePlaylist);
        answerLast (answer.has_value() ? 1 : 0, answer);
    }
    presenter.answer (openMenu (4), sidebar::renamePlaylist);
    // Takes "Peak" away directly while its prompt is open, which leaves the counter alone; the
    // answer then refers to position 1 in a list of one.
    collection().playlists.pop_back();
    answerLast (1, juce::String ("Late"));
    EXPECT_EQ (playlistNames(), juce::StringArray ("Opening set"));
    EXPECT_EQ (collection().getChangeCounter(), counter);
}

TEST_F (SidebarMenuTest, DeleteSwitchesToTheCollectionEvenWhenNothingIsLeftToDelete)
{
    addPlaylist ("Warm up", {});
    addPlaylist ("Peak", {});
    addPlaylist ("Close", {});
    panel->refresh();

    // The menu of "Peak"; the history is in view by the time the answer comes.
    const auto peak = openMenu (4);
    // Both menus are opened before anything is deleted, so they stand for positions 1 and 2 of the
    // full list.
    const auto close = openMenu (5);
    panel->select ({ Item::history, -1, "History" });
    presenter.answer (peak, sidebar::deletePlaylist);
    EXPECT_EQ (playlistNames(), juce::StringArray ("Warm up", "Close"));
    EXPECT_TRUE (panel->currentView().sameEntry ({ Item::collection, -1, {} }));
    EXPECT_EQ (panel->currentView().name, "Track Collection");

    // Position 2 no longer exists: nothing is deleted, the view still switches.
    panel->select ({ Item::history, -1, "History" });
    // "Close" has moved up to position 1 by now, so the menu made for position 2 finds nothing. It
    // must not fall on a neighbour instead.
    presenter.answer (close, sidebar::deletePlaylist);
    EXPECT_EQ (playlistNames(), juce::StringArray ("Warm up", "Close"));
    EXPECT_TRUE (panel->currentView().sameEntry ({ Item::collection, -1, {} }));

    // With the sidebar gone, answers are dropped.
    const auto last = openMenu (3);
    // The presenter still holds the menu's record after the panel is destroyed, so the callback
    // runs without a sidebar to act on.
    panel.reset();
    presenter.answer (last, sidebar::deletePlaylist);
    EXPECT_EQ (playlistNames(), juce::StringArray ("Warm up", "Close"));
}

TEST_F (SidebarMenuTest, DeletingAPlaylistKeepsARunningAutoDjOnItsOwnOrStopsIt)
{
    // All three lists hold the same track, so only position and name tell them apart.
    const auto track = shortWav ("set.wav").getFullPathName();
    addPlaylist ("Before", { track });
    addPlaylist ("Set", { track });
    addPlaylist ("After", { track });
    panel->refresh();
    auto& dj = processor->autoDj;
    ASSERT_TRUE (dj.start (1, 32));
    // The state is taken as it stands after the start; the test relies only on its not being Off.
    const int running = dj.state;
    ASSERT_NE (running, zuv::AutoDj::Off);

    struct Case
    {
        const char* what;
        int row; ///< the sidebar row of the playlist deleted
        int state;
        int playlist;
    };
    // The cases run in order, each on what the last one left. Row 5 is "After" at position 2. Row
    // 3 is then "Before", whose removal shifts "Set" from position 1 to 0. Row 3 is then "Set"
    // itself, and the playlist number becomes -1.
    const Case cases[] = {
        { "a later one: nothing changes", 5, running, 1 },
        { "an earlier one: still on its own", 3, running, 0 },
        { "its own: the set stops", 3, zuv::AutoDj::Off, -1 },
    };
    for (const auto& c : cases)
    {
        presenter.answer (openMenu (c.row), sidebar::deletePlaylist);
        EXPECT_EQ (dj.state, c.state) << c.what;
        EXPECT_EQ (dj.playlist, c.playlist) << c.what;
        // The number alone could fit by chance; the name shows that it still points at the same
        // list. After the stop it is -1, which is no index.
        if (c.playlist >= 0)
            EXPECT_EQ (collection().playlists[(size_t) c.playlist].name, "Set") << c.what;
    }
    EXPECT_TRUE (collection().playlists.empty());
}

TEST_F (SidebarMenuTest, NewPlaylistProposesTheNextNumberAndShowsTheNewList)
{
    // Presses the button, checks the prompt and returns the name it proposes. The prompt stays
    // open as the newest record, ready for answerLast.
    const auto ask = [&]
    {
        panel->newPlaylistButton.onClick();
        EXPECT_EQ (presenter.shown.back().kind, Kind::prompt);
        EXPECT_EQ (presenter.shown.back().prompt.title, "New playlist");
        EXPECT_EQ (presenter.shown.back().prompt.message, "");
        return presenter.shown.back().prompt.initialText;
    };

    // The number is the count of playlists plus one: none gives 1, and the three lists further
    // down give 4.
    EXPECT_EQ (ask(), "Playlist 1");
    answerLast (1, juce::String ("  Deep  "));
    EXPECT_EQ (playlistNames(), juce::StringArray ("Deep"));
    EXPECT_TRUE (panel->currentView().sameEntry ({ Item::playlist, 0, {} }));
    EXPECT_EQ (panel->currentView().name, "Deep  (0)");

    addPlaylist ("Playlist 4", {});
    addPlaylist ("Other", {});
    EXPECT_EQ (ask(), "Playlist 4") << "even when that name exists";
    // Equal names are allowed and the new list goes to the end, so the view is checked by index 3,
    // since the name would fit two lists.
    answerLast (1, juce::String ("Playlist 4"));
    EXPECT_EQ (playlistNames(), juce::StringArray ("Deep", "Playlist 4", "Other", "Playlist 4"));
    EXPECT_TRUE (panel->currentView().sameEntry ({ Item::playlist, 3, {} }));

    // Blank and Cancel change nothing, the view included.
    const int counter = collection().getChangeCounter();
    for (const auto& answer : { std::optional<juce::String> (" \t "), std::optional<juce::String>() })
    {
        ask();
        answerLast (answer.has_value() ? 1 : 0, answer);
    }
    EXPECT_EQ (collection().getChangeCounter(), counter);
    EXPECT_TRUE (panel->currentView().sameEntry ({ Item::playlist, 3, {} }));

    // The paths are those given at opening.
    juce::StringArray paths { "/m/x.wav", "/m/y.wav", "/m/x.wav" };
    panel->newPlaylist (paths);
    // Emptying the caller's array while the prompt is open shows that the dialog keeps its own
    // copy. The order and the repeated x.wav survive as well.
    paths.clear();
    answerLast (1, juce::String ("Dups"));
    EXPECT_EQ (collection().playlists.back().paths, juce::StringArray ("/m/x.wav", "/m/y.wav", "/m/x.wav"));
}

TEST_F (SidebarMenuTest, RescanQueuesEveryFolderOnceAndSavesNothing)
{
    collection().musicFolders = { "/lib/House", "/lib/Techno" };
    panel->refresh();
    auto& jobs = recordingWorker();
    // Holds the worker on a single job, so that scans queued afterwards stay waiting and can be
    // counted. The wait below makes sure that the worker has already taken the blocking job.
    jobs.close();
    collection().worker->add (zuv::Collection::Worker::Analyse, "/blocker");
    ASSERT_TRUE (jobs.waitForCalls (1));

    const bool dirty = collection().isDirty();
    // Without playlists the folders are rows 4 and 5, and a rescan from either covers both. On the
    // second pass the first two scans are still waiting, so the count must stay at 2 and not reach
    // 4.
    for (const int row : { 4, 5 })
    {
        const int counter = collection().getChangeCounter();
        presenter.answer (openMenu (row), sidebar::rescanFolders);
        EXPECT_EQ (collection().getChangeCounter(), counter + 1);
        EXPECT_EQ (collection().worker->getState().waiting[zuv::Collection::Worker::Scan], 2) << "every folder, none twice";
    }
    // The change counter rises with each rescan, but the dirty flag stays as it was: the two are
    // separate signals.
    EXPECT_EQ (collection().isDirty(), dirty);
    jobs.open();
}

TEST_F (SidebarMenuTest, FolderRemovalAsksWithTheCountAndDoesWhatIsAnswered)
{
    recordingWorker();
    const juce::StringArray house { "/lib/House/h1.wav" };
    const juce::StringArray techno { "/lib/Techno/t1.wav", "/lib/Techno/t2.wav", "/lib/Techno/t3.wav", "/lib/Techno/t4.wav",
                                     "/lib/Techno/t5.wav" };
    const juce::String old = "/lib/Techno/Old/o1.wav"; // under Techno and Old

    // Folders House (row 5), Techno (6) and Techno/Old (7); a playlist holding h1 twice, t1 and o1.
    const auto reset = [&]
    {
        // The paths are gathered first, because removeTracks changes the list being walked.
        juce::StringArray all;
        for (const auto& t : collection().tracks)
            all.add (t.path);
        collection().removeTracks (all);
        collection().musicFolders = { "/lib/House", "/lib/Techno", "/lib/Techno/Old" };
        for (const auto& list : { house, techno, juce::StringArray (old) })
            for (const auto& path : list)
                addRecord (path, path);
        collection().playlists = { { "Mix", { house[0], techno[0], house[0], old } } };
        collection().history = { house[0], techno[0] };
        ++collection().changeCounter;
        panel->refresh();
    };
    // True if every path has a record, so false means that at least one is gone.
    const auto held = [&] (const juce::StringArray& paths)
    {
        for (const auto& p : paths)
            if (collection().find (p) == nullptr)
                return false;
        return true;
    };

    // The fields after the answer describe the state expected once it is given; switched tells
    // whether the view leaves the folder for the collection.
    struct Case
    {
        const char* what;
        int row;
        const char* question; ///< the message asked, or nullptr for none
        int answer;
        juce::StringArray folders;
        bool houseHeld, technoHeld;
        juce::StringArray mix;
        bool switched;
    };
    const juce::StringArray allFolders { "/lib/House", "/lib/Techno", "/lib/Techno/Old" };
    const juce::StringArray fullMix { house[0], techno[0], house[0], old };
    // The question counts only tracks that no remaining folder covers. Techno has six files
    // beneath it, but o1 also lies under Old, so 5 are asked about. Removing Old asks nothing, as
    // its one track stays covered by Techno. Remove tracks also takes out every occurrence in a
    // playlist: both entries of h1 leave the mix.
    const Case cases[] = {
        { "House: Remove tracks",
          5,
          "Also remove its 1 track",
          1,
          { "/lib/Techno", "/lib/Techno/Old" },
          false,
          true,
          { techno[0], old },
          true },
        { "Techno: Keep tracks",
          6,
          "Also remove its 5 tracks",
          2,
          { "/lib/House", "/lib/Techno/Old" },
          true,
          true,
          fullMix,
          true },
        { "Techno: Remove tracks",
          6,
          "Also remove its 5 tracks",
          1,
          { "/lib/House", "/lib/Techno/Old" },
          true,
          false,
          { house[0], house[0], old },
          true },
        { "Techno: Cancel", 6, "Also remove its 5 tracks", 0, allFolders, true, true, fullMix, false },
        { "Old, nested: no question", 7, nullptr, -1, { "/lib/House", "/lib/Techno" }, true, true, fullMix, true },
    };
    for (const auto& c : cases)
    {
        reset();
        presenter.answer (openMenu (c.row), sidebar::removeFolder);
        // While a question is open this is the clicked folder, which Cancel has to leave in view.
        // In the nested case the removal is already done at this point, and the value goes unused.
        const Item folderView = panel->currentView();
        if (c.question != nullptr)
        {
            ASSERT_EQ (presenter.shown.back().kind, Kind::alert) << c.what;
            EXPECT_TRUE (presenter.shown.back().alert.message.startsWith (c.question)) << c.what;
            EXPECT_EQ (collection().musicFolders, allFolders) << c.what << ": nothing before the answer";
            answerLast (c.answer);
        }
        else
        {
            EXPECT_EQ (presenter.shown.back().kind, Kind::menu) << c.what << ": nothing asked";
        }
        EXPECT_EQ (collection().musicFolders, c.folders) << c.what;
        EXPECT_EQ (held (house), c.houseHeld) << c.what;
        EXPECT_EQ (held (techno), c.technoHeld) << c.what;
        EXPECT_NE (collection().find (old), nullptr) << c.what << ": still under Old";
        EXPECT_EQ (collection().playlists[0].paths, c.mix) << c.what;
        // The history keeps its paths even when their tracks leave the collection.
        EXPECT_EQ (collection().history, juce::StringArray (house[0], techno[0])) << c.what;
        EXPECT_TRUE (panel->currentView().sameEntry (c.switched ? Item { Item::collection, -1, {} } : folderView)) << c.what;
    }

    // A folder position gone before the item is chosen: nothing is asked or removed, the view
    // switches.
    reset();
    const auto menu = openMenu (7);
    // Row 7 stood for folder position 2, which no longer exists when the item is chosen.
    collection().musicFolders.remove (2);
    presenter.answer (menu, sidebar::removeFolder);
    EXPECT_EQ (presenter.shown.back().kind, Kind::menu);
    EXPECT_EQ (collection().musicFolders, juce::StringArray ("/lib/House", "/lib/Techno"));
    EXPECT_TRUE (panel->currentView().sameEntry ({ Item::collection, -1, {} }));

    // The answer after the sidebar has gone is dropped.
    reset();
    presenter.answer (openMenu (5), sidebar::removeFolder);
    // Here the question is already open, so it is the alert's answer that must do nothing. With
    // the sidebar alive, 1 would remove House and its track.
    panel.reset();
    answerLast (1);
    EXPECT_EQ (collection().musicFolders, allFolders);
    EXPECT_TRUE (held (house));
}

TEST_F (SidebarMenuTest, ShowInFinderRevealsTheFolderAsItWasWhenTheMenuOpened)
{
    const auto house = folder.getChildFile ("House");
    const auto techno = folder.getChildFile ("Techno");
    ASSERT_TRUE (house.createDirectory() && techno.createDirectory());
    collection().musicFolders = { house.getFullPathName(), techno.getFullPathName() };
    panel->refresh();

    const auto menu = openMenu (4);
    // Row 4 was House at position 0. Now position 0 holds the parent folder, so a lookup by
    // position would reveal the wrong one.
    collection().musicFolders.insert (0, folder.getFullPathName());
    collection().musicFolders.removeString (house.getFullPathName());
    panel.reset(); // it holds only the path
    zuv::test::StubOpeners stubs ({ "xdg-open" });
    presenter.answer (menu, sidebar::showFolder);
    // The launch may lag behind the answer, so the call is waited for before its arguments are
    // read.
    ASSERT_TRUE (stubs.waitForCalls (1));
    EXPECT_EQ (stubs.calls()[0].args, juce::StringArray (house.getFullPathName()));
}

TEST_F (SidebarMenuTest, AddFolderKeepsItsChooserAndAddsOnlyAnExistingFolder)
{
    recordingWorker();
    const auto chosen = folder.getChildFile ("Chosen");
    ASSERT_TRUE (chosen.createDirectory());
    const auto file = shortWav ("a.wav");
    // Starting from the history makes it visible at the end that adding a folder does not switch
    // the view.
    panel->select ({ Item::history, -1, "History" });

    panel->addFolderButton.onClick();
    ASSERT_EQ (presenter.shown.back().kind, Kind::folder);
    EXPECT_EQ (presenter.shown.back().folder.title, "Add a music folder");
    EXPECT_EQ (presenter.shown.back().folder.initialFolder, juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    ASSERT_NE (panel->folderChooser, nullptr) << "kept while it is open";

    // Cancelled, a file, a missing folder: nothing. Each asks with a chooser that replaces the last.
    for (const auto& answer : { std::optional<juce::String>(), std::optional<juce::String> (file.getFullPathName()),
                                std::optional<juce::String> (chosen.getChildFile ("gone").getFullPathName()) })
    {
        // The first pass replaces the chooser opened by the button, which was never answered.
        const auto* previous = panel->folderChooser.get();
        panel->addFolderDialog();
        EXPECT_NE (panel->folderChooser.get(), previous) << "replaced";
        // The result is 0 here and for the successful choice below too, so the path or its absence
        // decides.
        answerLast (0, answer);
    }
    EXPECT_TRUE (collection().musicFolders.isEmpty());

    panel->addFolderDialog();
    answerLast (0, chosen.getFullPathName());
    EXPECT_EQ (collection().musicFolders, juce::StringArray (chosen.getFullPathName()));
    EXPECT_TRUE (panel->currentView().sameEntry ({ Item::history, -1, {} })) << "the view stays";
}
