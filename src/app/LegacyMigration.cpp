#include "app/LegacyMigration.h"

#include "common/SupportFolder.h"

namespace zuv
{
namespace
{
namespace fs = std::filesystem;

void moveIfNew (const fs::path& from, const fs::path& to) noexcept
{
    std::error_code error;

    // status() follows symbolic links, so a dangling link counts as missing.
    const auto fromStatus = fs::status (from, error);
    if (error || ! fs::exists (fromStatus))
        return;

    // symlink_status: a dangling link at the target is still something we must not replace.
    error.clear();
    const auto toStatus = fs::symlink_status (to, error);
    if (! error && fs::exists (toStatus))
        return;

    error.clear();
    fs::create_directories (to.parent_path(), error);

    // rename() would replace an empty folder or a file that appeared since the check;
    // the check just above keeps that window as small as the file system allows.
    error.clear();
    fs::rename (from, to, error);
}

bool ran = false;

struct LoadTimeMigration
{
    LoadTimeMigration() noexcept
    {
        try
        {
            const auto base = supportFolderPath();
            if (! base.empty())
                migrateLegacyFiles (base);
        }
        catch (...)
        {
        }

        ran = true;
    }
};

// Runs before the other static initialisers, so before the framework and the
// standalone holder look for their files.
#if defined(__GNUC__)
__attribute__ ((init_priority (101)))
#endif
LoadTimeMigration loadTimeMigration;
} // namespace

void migrateLegacyFiles (const fs::path& base) noexcept
{
    try
    {
        moveIfNew (base / "Qorvex" / "Glimmora", base / "Qorvex" / "Quibe");
        moveIfNew (base / "Glimmora.settings", base / "Quibe.settings");
    }
    catch (...)
    {
        // Path concatenation can only throw on allocation failure; a failed move is silent anyway.
    }
}

bool legacyMigrationRan() noexcept
{
    return ran;
}
} // namespace zuv
