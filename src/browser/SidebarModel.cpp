/*
 * Holds the sidebar's rules without any component: itemsOf lists the entries, rowAt and
 * classifyClick turn a point into an entry and an action, dragScrollStep sets the scroll speed,
 * and menuItems and folderRemovalQuestion describe what is shown. Nothing here keeps state or
 * changes the collection. The order itemsOf gives is the row order that rowAt counts in.
 */
#include "browser/SidebarModel.h"

namespace zuv::sidebar
{
juce::String folderName (const juce::String& path)
{
    // As the framework names a folder: a trailing separator (a hand-edited collection may keep
    // one) does not leave the name empty.
    auto trimmed = path;
    while (trimmed.length() > 1 && trimmed.endsWithChar ('/'))
        trimmed = trimmed.dropLastCharacters (1);
    // A path without any "/" comes back whole.
    return trimmed.fromLastOccurrenceOf ("/", false, false);
}

std::vector<SidebarItem> itemsOf (const Collection& collection)
{
    std::vector<SidebarItem> items;
    // Four for the fixed rows: the collection, the history and the two headers.
    items.reserve (4 + collection.playlists.size() + (size_t) collection.musicFolders.size());

    items.push_back ({ SidebarItem::collection, -1, "Track Collection" });
    items.push_back ({ SidebarItem::history, -1, "History" });
    items.push_back ({ SidebarItem::playlistsHeader, -1, "Playlists" });
    for (size_t j = 0; j < collection.playlists.size(); ++j)
    {
        const auto& list = collection.playlists[j];
        items.push_back ({ SidebarItem::playlist, (int) j, list.name + "  (" + juce::String (list.paths.size()) + ")" });
    }
    items.push_back ({ SidebarItem::foldersHeader, -1, "Music Folders" });
    for (int k = 0; k < collection.musicFolders.size(); ++k)
        items.push_back ({ SidebarItem::musicFolder, k, folderName (collection.musicFolders[k]) });

    return items;
}

int rowAt (int y, int numRows) noexcept
{
    // Below zero there is no row: integer division alone would fold the 23 pixels above the
    // first row onto it, so a button released just above the sidebar would open the collection.
    if (y < 0)
        return -1;
    // Row 1 covers y 24 to 47.
    const int row = y / kRowHeight;
    return row < numRows ? row : -1;
}

Click classifyClick (int kind, int x, int width, bool popup) noexcept
{
    // In a width of 200 the "+" answers from x 177 on.
    const bool onPlus = x > width - kPlusWidth;
    switch (kind)
    {
        case SidebarItem::playlistsHeader:
            return onPlus || popup ? Click::newPlaylist : Click::nothing;
        case SidebarItem::foldersHeader:
            return onPlus || popup ? Click::addFolder : Click::nothing;
        case SidebarItem::collection:
        case SidebarItem::history:
            return Click::select;
        case SidebarItem::playlist:
        case SidebarItem::musicFolder:
            return popup ? Click::selectAndMenu : Click::select;
        // The catalogue ends here too, as it has no row to click.
        default:
            return Click::nothing;
    }
}

bool outlinesAsDropTarget (int kind) noexcept
{
    return kind == SidebarItem::playlist;
}

int dragScrollStep (int y, int visibleHeight) noexcept
{
    if (visibleHeight <= 0)
        return 0;
    // A sidebar shorter than both zones splits at its middle.
    const int zone = juce::jmin (kEdgeZone, visibleHeight / 2);
    // A visible height of 1 gives a zone of 0, by which speed would divide.
    if (zone <= 0)
        return 0;

    // Rounded up, so the step is at least 1 throughout the zone: with a zone of 24, depth 1 gives
    // 1, depth 12 gives 6 and depth 24 gives 12.
    const auto speed = [zone] (int depth) { return juce::jlimit (1, kMaxStep, (depth * kMaxStep + zone - 1) / zone); };
    // A pointer above the top counts as on the edge and scrolls at full speed.
    if (y < zone)
        return -speed (zone - juce::jmax (y, 0));
    // With a height of 100 the zone starts at y 76, depth 1, and reaches depth 24 at y 99;
    // anything lower is held at 99.
    if (y >= visibleHeight - zone)
        return speed (juce::jmin (y, visibleHeight - 1) - (visibleHeight - zone) + 1);
    return 0;
}

std::vector<MenuItem> menuItems (int kind)
{
    switch (kind)
    {
        case SidebarItem::playlist:
            return { MenuItem::item (renamePlaylist, "Rename..."), MenuItem::item (deletePlaylist, "Delete playlist") };
        case SidebarItem::musicFolder:
            return { MenuItem::item (rescanFolders, "Rescan music folders"),
                     MenuItem::item (removeFolder, "Remove from music folders..."),
                     MenuItem::item (showFolder, "Show in Finder") };
        default:
            return {};
    }
}

AlertModel folderRemovalQuestion (const juce::String& folderPath, int n)
{
    AlertModel question;
    question.icon = AlertModel::Icon::question;
    question.title = "Remove \"" + folderName (folderPath) + "\" from music folders";
    question.message = "Also remove its " + juce::String (n) + (n == 1 ? " track" : " tracks")
                       + " from the collection and playlists? (The files stay on disk.)";
    // The order fixes the numbers that askFolderRemoval tests, so moving a button changes what its
    // answer does.
    question.buttons = { "Remove tracks", "Keep tracks", "Cancel" };
    return question;
}
} // namespace zuv::sidebar
