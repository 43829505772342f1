#pragma once

#include "library/TrackEntry.h"
#include "ui/Presenter.h"

#include <vector>

// The context menu of the browser's track table, as data: what it offers depends only on the
// playlists and on the kind of view it opens in. The panel shows it and runs the chosen item.
namespace zuv::rowmenu
{
enum Id
{
    loadA = 1,
    loadB,
    newPlaylist,
    removeFromPlaylist,
    analyzeAgain,
    showInFinder,
    removeFromCollection,
    firstPlaylist = 1000 ///< "Add to playlist" › playlist j is firstPlaylist + j
};

/** "Load on deck A", "Load on deck B", a separator, the "Add to playlist" submenu (each playlist
    by its name alone, in order, then, when there is any, a separator, and "New playlist..."),
    "Remove from playlist" in a playlist view only, a separator, "Analyze again", "Show in
    Finder" and "Remove from collection", greyed out in the history. */
[[nodiscard]] std::vector<MenuItem> items (const std::vector<Playlist>& playlists, int viewKind);
} // namespace zuv::rowmenu
