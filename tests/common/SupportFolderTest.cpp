/*
 * Checks that the support folder follows an absolute XDG_CONFIG_HOME and is .config under the home
 * folder otherwise.
 */
#include "common/SupportFolder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (SupportFolder, FollowsXdgConfigHomeThenHome)
{
    zuv::test::ScopedTempHome home;

    EXPECT_EQ (zuv::supportFolderPath(), home.config());
    EXPECT_EQ (zuv::appDataFolderPath(), home.config() / "Qorvex" / "Quibe");

    ::setenv ("XDG_CONFIG_HOME", "relative/path", 1);
    // A relative value counts as if it were unset.
    EXPECT_EQ (zuv::supportFolderPath(), home.home() / ".config");

    ::unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (zuv::supportFolderPath(), home.home() / ".config");
}
