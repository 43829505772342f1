/*
 * Tests the sidebar at three levels: the list of entries the panel builds, the plain functions
 * that turn positions into rows, click actions and scroll steps, and the live component under
 * clicks, drags and painting. Rows and entries share one order, so a row number is also the index
 * into sidebarItems(). Clicks and drags are fed straight into the component's handlers, in its own
 * coordinates, and the effects are read from the panel's view, the collection and the presenter's
 * records. After playlists or folders are added directly, the panel is refreshed before the
 * component is used.
 */
#include "browser/Sidebar.h"

#include "browser/BrowserPanelFixture.h"
#include "browser/TrackDrag.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"

#include <gtest/gtest.h>

using zuv::BrowserPanel;
using zuv::test::BrowserPanelTest;
using zuv::test::UiProbe;
using Item = BrowserPanel::Item;
using Click = zuv::sidebar::Click;

namespace
{
using Entry = std::tuple<int, int, std::string>;

// Flattens the entries into tuples of kind, index and name, so whole lists can be compared in one
// check that covers order as well.
std::vector<Entry> entries (const std::vector<Item>& items)
{
    std::vector<Entry> out;
    for (const auto& i : items)
        out.emplace_back (i.kind, i.index, i.name.toStdString());
    return out;
}

// Builds the details of a track drag with no source component. The y is in the sidebar's
// coordinates, so when scrolled it counts from the top of the content and not of the visible part.
juce::DragAndDropTarget::SourceDetails drag (const juce::StringArray& paths, int y)
{
    return { zuv::trackDragDescription (paths), nullptr, { 40, y } };
}

// The rowAt cases below imply 24 px: y 23 is still row 0 and y 24 is row 1.
constexpr int kRow = zuv::sidebar::kRowHeight;
} // namespace

TEST_F (BrowserPanelTest, SidebarEntriesWithCountsDuplicatesAndFolderNames)
{
    // Fixed entries and headers have index -1; playlists and folders carry their position in the
    // collection's lists.
    EXPECT_EQ (entries (panel->sidebarItems()),
               (std::vector<Entry> {
                   { 0, -1, "Track Collection" }, { 1, -1, "History" }, { 3, -1, "Playlists" }, { 5, -1, "Music Folders" } }));

    // The count is of list entries, so a.wav appearing twice still gives 3.
    addPlaylist ("Warm up", { "/m/a.wav", "/m/b.wav", "/m/a.wav" });
    addPlaylist ("Empty", {});
    collection().musicFolders.add ("/Music/House");
    // Two folders may end in the same name; the entries then differ only by index, which is why
    // views are matched by index.
    collection().musicFolders.add ("/Other/House");
    collection().musicFolders.add ("/Music/Techno/"); // as a hand-edited file may spell it
    EXPECT_EQ (entries (panel->sidebarItems()), (std::vector<Entry> { { 0, -1, "Track Collection" },
                                                                      { 1, -1, "History" },
                                                                      { 3, -1, "Playlists" },
                                                                      { 4, 0, "Warm up  (3)" },
                                                                      { 4, 1, "Empty  (0)" },
                                                                      { 5, -1, "Music Folders" },
                                                                      { 6, 0, "House" },
                                                                      { 6, 1, "House" },
                                                                      { 6, 2, "Techno" } }));
}

TEST (SidebarModelTest, HitTestClicksAndDragScrolling)
{
    using zuv::sidebar::rowAt;
    // Negative positions need their own check: -23 / 24 truncates to 0 in C++ and would pass for
    // the first row. At the other end, 96 / 24 is 4, one past the last of four rows.
    for (const auto& [y, rows, row] : std::vector<std::tuple<int, int, int>> {
             { 0, 4, 0 }, { 23, 4, 0 }, { 24, 4, 1 }, { 95, 4, 3 }, { 96, 4, -1 }, { -1, 4, -1 }, { -23, 4, -1 }, { 0, 0, -1 } })
        EXPECT_EQ (rowAt (y, rows), row) << y;

    struct ClickCase
    {
        int kind, x;
        bool popup;
        Click expected;
    };
    // In a header a plain click counts only on the + at the right: 210 - 24 is 186, and 187 is the
    // first x that works. A popup click works anywhere in the header. Playlists and folders are
    // the kinds that open a menu.
    const ClickCase clicks[] = {
        { Item::playlistsHeader, 187, false, Click::newPlaylist }, // within the rightmost 24 px of 210
        { Item::playlistsHeader, 186, false, Click::nothing },
        { Item::playlistsHeader, 10, true, Click::newPlaylist },
        { Item::foldersHeader, 209, false, Click::addFolder },
        { Item::foldersHeader, 100, false, Click::nothing },
        { Item::foldersHeader, 0, true, Click::addFolder },
        { Item::collection, 50, false, Click::select },
        { Item::collection, 200, true, Click::select }, // no menu of its own
        { Item::history, 50, true, Click::select },
        { Item::playlist, 50, false, Click::select },
        { Item::playlist, 200, true, Click::selectAndMenu },
        { Item::musicFolder, 50, true, Click::selectAndMenu },
        { Item::musicFolder, 200, false, Click::select },
        { Item::catalogue, 50, false, Click::nothing },
    };
    for (const auto& c : clicks)
        EXPECT_EQ (zuv::sidebar::classifyClick (c.kind, c.x, 210, c.popup), c.expected) << c.kind << " at " << c.x;

    // Scroll steps in a 341 px view: up near the top, down near the bottom, faster at the edge.
    using zuv::sidebar::dragScrollStep;
    // The steps fit a depth into a 24 px edge zone, scaled to 12 and rounded up: y 12 is 12 deep,
    // giving 6, and y 23 is 1 deep, giving 0.5 and so 1. In a 20 px view each zone shrinks to 10
    // px, so y 9 is 1 deep and 1.2 becomes 2. Past the edge the step stays at 12, and a view
    // without height does not scroll.
    for (const auto& [y, h, step] : std::vector<std::tuple<int, int, int>> { { 0, 341, -12 },
                                                                             { 23, 341, -1 },
                                                                             { 12, 341, -6 },
                                                                             { 24, 341, 0 },
                                                                             { 170, 341, 0 },
                                                                             { 316, 341, 0 },
                                                                             { 317, 341, 1 },
                                                                             { 340, 341, 12 },
                                                                             { 400, 341, 12 },
                                                                             { 9, 20, -2 }, // a short view splits at its middle
                                                                             { 10, 20, 2 },
                                                                             { 10, 0, 0 } })
        EXPECT_EQ (dragScrollStep (y, h), step) << y << " in " << h;
}

TEST_F (BrowserPanelTest, SidebarClicksSwitchViewsAndOpenHeadersAndMenus)
{
    // The rows are now collection, history, playlists header, "Warm up", folders header and
    // "House", numbered 0 to 5.
    const int list = addPlaylist ("Warm up", { "/m/a.wav" });
    collection().musicFolders.add ("/Music/House");
    panel->refresh();
    auto& sidebar = *panel->sidebar;
    ASSERT_EQ (sidebar.getWidth(), 210) << "six entries fit: no scroll bar";

    // The popup button here is the right one; Ctrl with the left is a plain click on Linux and
    // only counts as popup where the framework says so (macOS).
    const bool ctrlIsPopup = ctrlLeft().isPopupMenu();
#if JUCE_LINUX
    EXPECT_FALSE (ctrlIsPopup);
#endif
    EXPECT_TRUE (rightButton().isPopupMenu());

    struct Case
    {
        int row, x;
        juce::ModifierKeys mods;
        Item expectedView;
        const char* request; ///< what the presenter was asked to show, if anything
    };
    const Item collectionView { 0, -1, "Track Collection" }, history { 1, -1, "History" }, playlist { 4, list, "Warm up  (1)" },
        folder { 6, 0, "House" };
    // The order matters, as each case starts from the view the last one left. The Ctrl click on
    // row 0 brings up the collection, and the header clicks and the click below the last entry
    // must then leave it there. At x 200 a click is on a header's +, at x 100 it is not.
    const Case cases[] = {
        { 3, 50, leftButton(), playlist, nullptr },
        { 1, 50, rightButton(), history, nullptr },
        { 3, 50, rightButton(), playlist, "menu Rename..." },
        { 3, 50, ctrlLeft(), playlist, ctrlIsPopup ? "menu Rename..." : nullptr },
        { 5, 50, rightButton(), folder, "menu Rescan music folders" },
        { 0, 50, ctrlLeft(), collectionView, nullptr },
        { 2, 100, leftButton(), collectionView, nullptr },
        { 2, 200, leftButton(), collectionView, "prompt New playlist" },
        { 2, 100, rightButton(), collectionView, "prompt New playlist" },
        { 4, 100, leftButton(), collectionView, nullptr },
        { 4, 200, leftButton(), collectionView, "folder Add a music folder" },
        { 6, 50, rightButton(), collectionView, nullptr }, // below the last entry
    };
    for (const auto& c : cases)
    {
        // Remembering the number of records lets each case look only at what its own click caused,
        // including nothing at all.
        const auto before = presenter.shown.size();
        sidebar.mouseUp (mouseAt (sidebar, { c.x, c.row * kRow + 12 }, c.mods));
        EXPECT_TRUE (panel->currentView().sameEntry (c.expectedView)) << "row " << c.row;
        EXPECT_EQ (panel->currentView().name, c.expectedView.name) << "row " << c.row;
        EXPECT_EQ (shownSince (before), c.request == nullptr ? juce::StringArray() : juce::StringArray (c.request))
            << "row " << c.row;
    }
}

TEST_F (BrowserPanelTest, SidebarDropsAppendToPlaylistsAndOutlineOnlyThem)
{
    // As in the click test, the playlist is row 3 between the two headers, and the folder is row
    // 5.
    const int list = addPlaylist ("Warm up", { "/m/a.wav" });
    collection().musicFolders.add ("/Music/House");
    panel->refresh();
    auto& sidebar = *panel->sidebar;
    const juce::StringArray track { shortWav ("new.wav").getFullPathName() };

    // Interest: a track drag with at least one path.
    EXPECT_TRUE (sidebar.isInterestedInDragSource (drag (track, 80)));
    // An empty track list is refused, and so is a plain path below, because its description was
    // not made by trackDragDescription.
    EXPECT_FALSE (sidebar.isInterestedInDragSource (drag ({}, 80)));
    EXPECT_FALSE (sidebar.isInterestedInDragSource ({ "/m/new.wav", nullptr, { 40, 80 } }));

    // Outlined over the playlist only; leaving the sidebar clears it.
    for (const auto& [row, outlined] :
         std::vector<std::pair<int, int>> { { 3, 3 }, { 1, -1 }, { 2, -1 }, { 5, -1 }, { 4, -1 }, { 3, 3 }, { 9, -1 } })
    {
        sidebar.itemDragMove (drag (track, row * kRow + 5));
        EXPECT_EQ (sidebar.getDropRow(), outlined) << "over row " << row;
    }
    sidebar.itemDragMove (drag (track, 3 * kRow + 5));
    sidebar.itemDragExit (drag (track, 0));
    EXPECT_EQ (sidebar.getDropRow(), -1);

    // Drops: the same track twice onto the playlist lists it twice; history, a folder, the
    // collection and below the last entry change nothing; the header opens the dialog.
    sidebar.itemDragMove (drag (track, 3 * kRow + 5));
    // The outline must go with the drop itself, as no exit call follows it here.
    sidebar.itemDropped (drag (track, 3 * kRow + 5));
    EXPECT_EQ (sidebar.getDropRow(), -1);
    // Another y within the same row, 92 instead of 77, and this time without a move first: the
    // drop finds its row from its own position.
    sidebar.itemDropped (drag (track, 3 * kRow + 20));
    EXPECT_EQ (collection().playlists[(size_t) list].paths, juce::StringArray ("/m/a.wav", track[0], track[0]));
    EXPECT_NE (collection().find (track[0]), nullptr) << "a file the collection lacked joins it";
    EXPECT_EQ (panel->sidebarItems()[3].name, "Warm up  (3)") << "raised by two";

    const int counter = collection().getChangeCounter();
    // Rows 2 and 3 are left out, since the playlists header and the playlist do accept drops.
    for (const int row : { 0, 1, 4, 5, 6, 12 })
        sidebar.itemDropped (drag ({ "/m/other.wav" }, row * kRow + 5));
    EXPECT_EQ (collection().getChangeCounter(), counter) << "nothing changed";
    EXPECT_EQ (collection().find ("/m/other.wav"), nullptr);
    // Nothing has been shown up to here, so the prompt below is record 0, the one answered.
    EXPECT_TRUE (presenter.shown.empty());

    // On the header: the new-playlist dialog, whose OK makes a playlist of the dropped tracks.
    sidebar.itemDropped (drag ({ "/m/x.wav", "/m/y.wav" }, 2 * kRow + 5));
    EXPECT_EQ (shownSince(), juce::StringArray ("prompt New playlist"));
    presenter.answer (0, 1, juce::String ("Dropped"));
    ASSERT_EQ (collection().playlists.size(), 2u);
    EXPECT_EQ (collection().playlists[1].paths, juce::StringArray ("/m/x.wav", "/m/y.wav"));
}

TEST_F (BrowserPanelTest, FortyPlaylistsAreAllReachableByScrollingAndByADragHeldAtTheEdge)
{
    for (int j = 0; j < 40; ++j)
        addPlaylist ("List " + juce::String (j), {});
    panel->refresh();

    auto& viewport = panel->sidebarViewport;
    auto& sidebar = *panel->sidebar;
    const int entries = (int) panel->sidebarItems().size();
    // Four fixed entries and forty playlists: the playlists fill rows 3 to 42, and the music
    // folders header is row 43.
    ASSERT_EQ (entries, 44);
    EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (8, 8, 210, 341));
    EXPECT_EQ (sidebar.getHeight(), entries * kRow);
    EXPECT_EQ (sidebar.getWidth(), 210 - viewport.getScrollBarThickness()) << "room for the scroll bar";
    EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible());

    // Every entry, scrolled into view, is what a click at its place on the panel reaches.
    for (int i = 0; i < entries; ++i)
    {
        viewport.setViewPosition (0, i * kRow);
        // The view cannot scroll past the end, so the last entries do not reach the top. The
        // content is 44 * 24 = 1056 px high and the furthest position is 1056 - 341 = 715; entry
        // 43 starts at 1032 and is therefore hit at 329 in the view.
        const int inView = i * kRow - viewport.getViewPositionY() + 12;
        ASSERT_LT (inView, viewport.getHeight()) << "entry " << i << " cannot be shown";
        const juce::Point<int> onPanel (60, viewport.getY() + inView);
        // Asks the panel which component lies there, so an entry covered by something else would
        // fail even if its row number were right.
        ASSERT_EQ (panel->getComponentAt (onPanel), &sidebar) << "entry " << i;
        const auto local = sidebar.getLocalPoint (panel.get(), onPanel);
        EXPECT_EQ (zuv::sidebar::rowAt (local.y, entries), i);

        const auto item = panel->sidebarItems()[(size_t) i];
        if (item.kind == Item::playlist)
        {
            sidebar.mouseUp (mouseAt (sidebar, local, leftButton()));
            EXPECT_TRUE (panel->currentView().sameEntry (item)) << "entry " << i;
        }
    }

    // A drag held at the bottom edge scrolls down to the last playlist, outlining what lies under
    // it; held at the top it scrolls back.
    viewport.setViewPosition (0, 0);
    const juce::StringArray track { "/m/t.wav" };
    // The pointer stays put in the view while the content moves beneath it, so no further move is
    // sent during the ticks.
    sidebar.itemDragMove (drag (track, viewport.getHeight() - 2));
    // The ticks are called by hand. At 12 px each, the 715 px take about 60 of them; the limit of
    // 200 only keeps a stuck scroll from looping for ever.
    for (int tick = 0; tick < 200 && viewport.getViewPositionY() < sidebar.getHeight() - viewport.getHeight(); ++tick)
        sidebar.dragScrollTick();
    EXPECT_EQ (viewport.getViewPositionY(), sidebar.getHeight() - viewport.getHeight());
    // The row is worked out anew as the view scrolls: 715 + 339 is 1054, which lies in row 43, a
    // header that takes no outline.
    EXPECT_EQ (sidebar.getDropRow(), -1) << "the music folders header is under the pointer now";
    // Row 42 is the last playlist, at position 39. Its y of 1013 is 298 in the scrolled view,
    // outside the bottom edge zone.
    const int lastPlaylistY = (entries - 2) * kRow + 5;
    sidebar.itemDragMove (drag (track, lastPlaylistY));
    EXPECT_EQ (sidebar.getDropRow(), entries - 2);
    sidebar.itemDropped (drag (track, lastPlaylistY));
    EXPECT_EQ (collection().playlists[39].paths, track) << "the last playlist takes a drop";

    // The view's position is added because the drag is given in content coordinates; this is 1 px
    // below the visible top.
    sidebar.itemDragMove (drag (track, viewport.getViewPositionY() + 1));
    for (int tick = 0; tick < 200 && viewport.getViewPositionY() > 0; ++tick)
        sidebar.dragScrollTick();
    EXPECT_EQ (viewport.getViewPositionY(), 0);
    sidebar.itemDragExit (drag (track, 0));
}

TEST_F (BrowserPanelTest, SidebarPaintsTheCurrentEntryAndTheDropOutline)
{
    addPlaylist ("Warm up", {});
    panel->refresh();
    auto& sidebar = *panel->sidebar;
    // In the panel's picture the sidebar's rows start at (8, 8), over the panel's colour.
    const auto y = [] (int row) { return 8 + row * kRow + 12; };
    const auto rowArea = [] (int row, int x, int w) { return juce::Rectangle<int> (8 + x, 8 + row * kRow, w, kRow); };
    using zuv::colours::control;
    using zuv::colours::glow;

    auto shot = UiProbe::of (*panel, "collection-current");
    // The picture's x includes the 8 px margin, so 11 is 3 px into the sidebar, and 208 is 200 px
    // in, clear of the short entry names.
    EXPECT_TRUE (shot.is (11, y (0), glow)) << "the accent at the left";
    EXPECT_TRUE (shot.is (208, y (0), control)) << "the bar";
    EXPECT_TRUE (shot.is (208, y (3), zuv::colours::panel)) << "no bar elsewhere: the panel shows through";
    // Text is checked with lower bounds and not exact counts, since the number of matching pixels
    // depends on how the glyphs are drawn.
    EXPECT_GT (shot.count (rowArea (0, 8, 150), juce::Colours::white, 40), 10) << "white text on the current entry";
    EXPECT_GT (shot.count (rowArea (1, 8, 150), zuv::colours::text, 40), 10) << "the others in the text colour";
    EXPECT_GT (shot.count (rowArea (2, 8, 150), zuv::colours::textDim, 60), 5) << "the header in dim";
    // The + is looked for in the same last 24 px that a plain click on the header reacts to.
    EXPECT_GT (shot.count (rowArea (2, 186, 24), glow, 60), 3) << "its +";

    panel->select (panel->sidebarItems()[3]);
    sidebar.itemDragMove (drag ({ "/m/t.wav" }, 1 * kRow + 12)); // over History: no outline
    // The second move replaces the first, so the outline belongs to the playlist, which is also
    // the current entry: both markings have to show at once.
    sidebar.itemDragMove (drag ({ "/m/t.wav" }, 3 * kRow + 12));
    shot = UiProbe::of (*panel, "playlist-current-dropping");
    EXPECT_TRUE (shot.is (11, y (3), glow));
    EXPECT_TRUE (shot.is (200, y (3), control));
    EXPECT_TRUE (shot.is (208, y (0), zuv::colours::panel)) << "the bar moved";
    // The strip is 210 px wide and 2 px high, so at most 420 pixels can match.
    EXPECT_GT (shot.count (rowArea (3, 0, 210).withHeight (2), glow, 60), 150) << "the outline's top edge";

    sidebar.itemDragExit (drag ({}, 0));
    shot = UiProbe::of (*panel, "outline-gone");
    // The strip starts 20 px in to miss the accent at the left: it has the same colour and stays,
    // because the playlist is still the current entry.
    EXPECT_EQ (shot.count (rowArea (3, 20, 170).withHeight (2), glow, 60), 0);
}
