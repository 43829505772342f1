/*
 * Derives the user's support folder and the app's folder within it from environment variables
 * alone; nothing is created or looked up on disk.
 */
#include "common/SupportFolder.h"

#include <cstdlib>

namespace zuv
{
namespace
{
std::filesystem::path envPath (const char* name)
{
    // A variable that is set but empty counts as unset.
    if (const char* value = std::getenv (name); value != nullptr && *value != 0)
        return std::filesystem::path (value);

    return {};
}
} // namespace

std::filesystem::path supportFolderPath()
{
#if defined(__APPLE__)
    const auto home = envPath ("HOME");
    return home.empty() ? home : home / "Library" / "Application Support";
#else
    // The XDG base directory rules: a relative XDG_CONFIG_HOME is ignored.
    if (const auto xdg = envPath ("XDG_CONFIG_HOME"); xdg.is_absolute())
        return xdg;

    const auto home = envPath ("HOME");
    return home.empty() ? home : home / ".config";
#endif
}

std::filesystem::path appDataFolderPath()
{
    const auto base = supportFolderPath();
    // Appending to an empty base would give a relative path, resolved against the working folder,
    // so the empty path is passed on.
    return base.empty() ? base : base / "Qorvex" / "Quibe";
}
} // namespace zuv
