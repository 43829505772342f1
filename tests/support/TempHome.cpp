/*
 * Gives tests throwaway folders under the system's temporary directory and points HOME and
 * XDG_CONFIG_HOME at them. The scoped classes and the process-wide call get their folder from one
 * helper; the scoped classes delete it when they go, while the process-wide folder and variables
 * stay as set.
 */
#include "support/TempHome.h"

#include <cstdlib>
#include <random>
#include <unistd.h>

namespace zuv::test
{
namespace
{
std::filesystem::path makeUniqueFolder (const char* prefix)
{
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();

    for (;;)
    {
        auto candidate = base / (std::string (prefix) + std::to_string (::getpid()) + "-" + std::to_string (rd()));
        std::error_code ec;
        // create_directory returns false for a name that already exists, so a clash with another
        // run draws a new random number.
        if (std::filesystem::create_directory (candidate, ec))
            return candidate;
    }
}

std::string readEnv (const char* name, bool& had)
{
    const char* v = std::getenv (name);
    had = v != nullptr;
    return had ? std::string (v) : std::string();
}

// An unset variable and an empty one differ, so had decides between setenv and unsetenv.
void restoreEnv (const char* name, bool had, const std::string& value)
{
    if (had)
        ::setenv (name, value.c_str(), 1);
    else
        ::unsetenv (name);
}
} // namespace

ScopedTempHome::ScopedTempHome()
{
    oldHome = readEnv ("HOME", hadHome);
    oldXdg = readEnv ("XDG_CONFIG_HOME", hadXdg);

    root = makeUniqueFolder ("quibe-home-");
    std::filesystem::create_directories (root / ".config");
    ::setenv ("HOME", root.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
}

ScopedTempHome::~ScopedTempHome()
{
    restoreEnv ("HOME", hadHome, oldHome);
    restoreEnv ("XDG_CONFIG_HOME", hadXdg, oldXdg);

    // The error_code overload keeps a failed delete from throwing a filesystem_error out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all (root, ec);
}

TempFolder::TempFolder()
    : root (makeUniqueFolder ("quibe-tmp-"))
{
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    std::filesystem::remove_all (root, ec);
}

void isolateHomeForProcess()
{
    const auto root = makeUniqueFolder ("quibe-test-home-");
    std::filesystem::create_directories (root / ".config");
    ::setenv ("HOME", root.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
}
} // namespace zuv::test
