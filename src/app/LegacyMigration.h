#pragma once

#include <filesystem>

namespace zuv
{
/** Moves the earlier product's (Glimmora) support folder and settings file under base to the
    current names, each only when the old one exists and the new one does not. Never overwrites,
    never throws, reports nothing. Runs by itself at program load for the real support folder;
    exposed for tests. */
void migrateLegacyFiles (const std::filesystem::path& base) noexcept;

/** True once the load-time migration has run. The entry point reads it, which also keeps the
    linker from dropping the migration's object file from the static library. */
bool legacyMigrationRan() noexcept;
} // namespace zuv
