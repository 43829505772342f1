#pragma once

#include <filesystem>

namespace zuv
{
/** The user's application support folder: ~/Library/Application Support on macOS;
    on Linux $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    Empty when HOME is not set (and no XDG folder is given).

    Everything that stores files derives its path from here; it needs no framework,
    so the start-up migration can use it before anything else exists. */
std::filesystem::path supportFolderPath();

/** The app's own folder inside the support folder: Qorvex/Quibe. Holds the collection
    file and the preview cache. */
std::filesystem::path appDataFolderPath();
} // namespace zuv
