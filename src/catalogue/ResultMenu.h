#pragma once

#include "ui/Presenter.h"

#include <juce_core/juce_core.h>

#include <vector>

// The row menu of the catalogue view, as data: its items and the store page a row opens.
namespace zuv::beatport::resultmenu
{
/** The store's web site; a track's page lies under its "/track/-/" path. */
inline constexpr const char* kStoreBaseUrl = "https://www.beatport.com";

enum Id
{
    preview = 1,
    loadOnA,
    loadOnB,
    storePage,
    settings
};

/** The store page of a catalogue id: the store's base, "/track/-/" and the id in decimal.
    Nothing else goes into the address, so a reply cannot choose where it leads. */
[[nodiscard]] juce::String storePageAddress (juce::int64 id);

/** "Preview", "Load preview on deck A", "Load preview on deck B", a separator, the store page
    item (only for a row with an id other than 0) and "Beatport API settings...". */
[[nodiscard]] std::vector<MenuItem> items (bool hasStorePage);
} // namespace zuv::beatport::resultmenu
