/*
 * Builds the row menu's items and a track's store address as plain values, without showing or
 * opening anything.
 */
#include "catalogue/ResultMenu.h"

namespace zuv::beatport::resultmenu
{
juce::String storePageAddress (juce::int64 id)
{
    return juce::String (kStoreBaseUrl) + "/track/-/" + juce::String (id);
}

std::vector<MenuItem> items (bool hasStorePage)
{
    std::vector<MenuItem> menu { MenuItem::item (preview, "Preview"), MenuItem::item (loadOnA, "Load preview on deck A"),
                                 MenuItem::item (loadOnB, "Load preview on deck B"), MenuItem::separatorLine() };
    // Without a store page the item is left out, not disabled; the settings item then follows the
    // separator directly.
    if (hasStorePage)
        menu.push_back (MenuItem::item (storePage, "Open on beatport.com"));
    menu.push_back (MenuItem::item (settings, "Beatport API settings..."));
    return menu;
}
} // namespace zuv::beatport::resultmenu
