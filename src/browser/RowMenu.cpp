/*
 * Builds the row menu from the playlists and the view kind alone; the submenu is put together
 * first, since it is moved into the main list.
 */
#include "browser/RowMenu.h"

#include "browser/SidebarModel.h"

namespace zuv::rowmenu
{
std::vector<MenuItem> items (const std::vector<Playlist>& playlists, int viewKind)
{
    std::vector<MenuItem> lists;
    // Two more than the playlists: the separator and "New playlist...".
    lists.reserve (playlists.size() + 2);
    // The position is coded in the id: the third playlist gets 1000 + 2 = 1002, clear of the small
    // fixed ids.
    for (size_t j = 0; j < playlists.size(); ++j)
        lists.push_back (MenuItem::item (firstPlaylist + (int) j, playlists[j].name));
    if (! lists.empty())
        lists.push_back (MenuItem::separatorLine());
    lists.push_back (MenuItem::item (newPlaylist, "New playlist..."));

    std::vector<MenuItem> menu { MenuItem::item (loadA, "Load on deck A"), MenuItem::item (loadB, "Load on deck B"),
                                 MenuItem::separatorLine(), MenuItem::sub ("Add to playlist", std::move (lists)) };
    if (viewKind == SidebarItem::playlist)
        menu.push_back (MenuItem::item (removeFromPlaylist, "Remove from playlist"));
    menu.push_back (MenuItem::separatorLine());
    menu.push_back (MenuItem::item (analyzeAgain, "Analyze again"));
    menu.push_back (MenuItem::item (showInFinder, "Show in Finder"));
    menu.push_back (MenuItem::item (removeFromCollection, "Remove from collection", viewKind != SidebarItem::history));
    return menu;
}
} // namespace zuv::rowmenu
