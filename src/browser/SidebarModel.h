#pragma once

#include "library/Collection.h"
#include "ui/Presenter.h"

#include <juce_core/juce_core.h>

#include <vector>

// The sidebar's entries, its pointer rules and its menus, as pure functions over the collection
// and plain numbers, so the component only paints, forwards clicks and drags, scrolls, and runs
// what a menu or a question answers.
namespace zuv
{
/** A sidebar entry, and the browser's current view: {kind, index, name}. */
struct SidebarItem
{
    static constexpr int collection = 0; ///< the whole collection
    static constexpr int history = 1;    ///< the play history
    static constexpr int catalogue = 2;  ///< the catalogue view; the sidebar lists no such entry
    static constexpr int playlistsHeader = 3;
    static constexpr int playlist = 4; ///< index: the playlist's position
    static constexpr int foldersHeader = 5;
    static constexpr int musicFolder = 6; ///< index: the music folder's position

    int kind = collection;
    int index = -1; ///< the position in the collection's list for a playlist or a music folder, else -1
    juce::String name;

    /** The same entry: kind and index (the name follows the collection's contents). */
    bool sameEntry (const SidebarItem& other) const noexcept { return kind == other.kind && index == other.index; }
};

namespace sidebar
{
/** Every entry is one row this many pixels high, whatever its kind. */
inline constexpr int kRowHeight = 24;
/** A header's "+" answers clicks in this many pixels at the right of its row. */
inline constexpr int kPlusWidth = 24;

/** The entries in display order: "Track Collection", "History", "Playlists", each playlist as
    its name, two spaces and its number of paths in parentheses (duplicates counted), "Music
    Folders", each music folder by the last part of its path. */
[[nodiscard]] std::vector<SidebarItem> itemsOf (const Collection& collection);

/** A music folder's entry name: the last part of its path ("/Music/House" and "/Music/House/"
    are both "House"). */
[[nodiscard]] juce::String folderName (const juce::String& path);

/** The entry row under a point y pixels from the top of the rows; -1 above the first row or
    at or past the last. */
[[nodiscard]] int rowAt (int y, int numRows) noexcept;

/** What a click on an entry does, decided on the button's release. */
enum class Click
{
    nothing,
    newPlaylist,  ///< the new-playlist dialog, with no tracks
    addFolder,    ///< the add-folder dialog
    select,       ///< switch the browser to the entry
    selectAndMenu ///< switch to it, then open its context menu
};

/** A click on an entry of a kind, at x pixels in a sidebar width wide; popup is the framework's
    popup-menu click (the right button; on macOS also the left with Ctrl). A header opens its
    dialog from its "+" area or by a popup click and otherwise does nothing; the collection and
    the history switch the view (they have no menu); a playlist or music folder switches and, on
    a popup click, opens its menu. */
[[nodiscard]] Click classifyClick (int kind, int x, int width, bool popup) noexcept;

/** Whether a drag over an entry of this kind outlines it as the drop target: playlists only
    (the "Playlists" header takes a drop without being outlined). */
[[nodiscard]] bool outlinesAsDropTarget (int kind) noexcept;

/** While tracks are dragged over the sidebar, how far to scroll its rows on one tick: negative
    (up) within kEdgeZone pixels of the visible area's top, positive (down) near its bottom,
    faster the closer to the edge (up to kMaxStep), 0 elsewhere. y is in the visible area's
    coordinates. */
inline constexpr int kEdgeZone = 24;
inline constexpr int kMaxStep = 12;
[[nodiscard]] int dragScrollStep (int y, int visibleHeight) noexcept;

/** The items of the entries' context menus. */
enum MenuId
{
    renamePlaylist = 1,
    deletePlaylist,
    rescanFolders,
    removeFolder,
    showFolder
};

/** The context menu of an entry of this kind, without separators, every item enabled: a playlist
    "Rename..." and "Delete playlist"; a music folder "Rescan music folders", "Remove from music
    folders..." and "Show in Finder"; no items for any other kind (they have no menu). */
[[nodiscard]] std::vector<MenuItem> menuItems (int kind);

/** The question before removing a music folder under which n tracks lie (n above 0): whether to
    take them along. Its answers: 1 "Remove tracks", 2 "Keep tracks", 0 "Cancel" or closed. */
[[nodiscard]] AlertModel folderRemovalQuestion (const juce::String& folderPath, int n);
} // namespace sidebar
} // namespace zuv
