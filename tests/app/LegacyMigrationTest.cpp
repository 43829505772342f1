/*
 * Runs the move of an old support folder and settings file to their new names inside a temporary
 * folder, so the fixture tests touch no real user files. These tests build an old layout,
 * sometimes a new one as well, pass the base folder to migrateLegacyFiles and then check what is
 * on disk. They cover a plain move, targets that already exist and dangling links. The last test
 * instead asks whether the migration has already run in this process.
 */
#include "app/LegacyMigration.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace
{
void writeFile (const fs::path& path, const std::string& text)
{
    // An ofstream creates the file but not its folders, and a failed open would go unnoticed here.
    fs::create_directories (path.parent_path());
    std::ofstream (path) << text;
}

std::string readFile (const fs::path& path)
{
    // A missing file reads as an empty string, so comparing with the expected text also fails when
    // the file is gone.
    std::ifstream in (path);
    return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

class LegacyMigrationTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so no test sees another's files.
    zuv::test::TempFolder temp;
    fs::path base() const { return temp.path(); }
    fs::path oldFolder() const { return base() / "Qorvex" / "Glimmora"; }
    fs::path newFolder() const { return base() / "Qorvex" / "Quibe"; }
    fs::path oldSettings() const { return base() / "Glimmora.settings"; }
    fs::path newSettings() const { return base() / "Quibe.settings"; }
};
} // namespace

TEST_F (LegacyMigrationTest, OnlyTheOldFolderAndSettingsMoveOver)
{
    writeFile (oldFolder() / "collection.xml", "old collection");
    writeFile (oldFolder() / "Beatport Previews" / "12" / "clip.mp3", "clip");
    writeFile (oldSettings(), "old settings");

    zuv::migrateLegacyFiles (base());

    EXPECT_FALSE (fs::exists (oldFolder()));
    EXPECT_FALSE (fs::exists (oldSettings()));
    EXPECT_EQ (readFile (newFolder() / "collection.xml"), "old collection");
    EXPECT_EQ (readFile (newFolder() / "Beatport Previews" / "12" / "clip.mp3"), "clip");
    EXPECT_EQ (readFile (newSettings()), "old settings");

    // A second launch changes nothing.
    zuv::migrateLegacyFiles (base());
    EXPECT_EQ (readFile (newFolder() / "collection.xml"), "old collection");
    EXPECT_EQ (readFile (newSettings()), "old settings");
}

TEST_F (LegacyMigrationTest, ExistingTargetsAreNeverTouched)
{
    struct Case
    {
        const char* name;
        bool targetIsFile;
    };

    for (const auto& c : { Case { "target folder exists", false }, Case { "target is a file", true } })
    {
        SCOPED_TRACE (c.name);
        // Both rounds share one base folder, so the targets of the round before must go first. The
        // old folder sits under the same parent and goes too.
        fs::remove_all (base() / "Qorvex");
        fs::remove (newSettings());

        writeFile (oldFolder() / "collection.xml", "old");
        writeFile (oldSettings(), "old settings");
        if (c.targetIsFile)
            writeFile (newFolder(), "a file where the folder would go");
        else
            writeFile (newFolder() / "collection.xml", "new");
        writeFile (newSettings(), "new settings");

        zuv::migrateLegacyFiles (base());

        EXPECT_EQ (readFile (oldFolder() / "collection.xml"), "old");
        EXPECT_EQ (readFile (oldSettings()), "old settings");
        EXPECT_EQ (readFile (newSettings()), "new settings");
        if (c.targetIsFile)
            EXPECT_EQ (readFile (newFolder()), "a file where the folder would go");
        else
            EXPECT_EQ (readFile (newFolder() / "collection.xml"), "new");
    }
}

TEST_F (LegacyMigrationTest, DanglingLinksAreLeftAlone)
{
    fs::create_directories (base() / "Qorvex");
    fs::create_symlink (base() / "missing", oldFolder());

    // A dangling link as the target still counts as something we must not replace.
    writeFile (oldSettings(), "old settings");
    fs::create_symlink (base() / "missing.settings", newSettings());

    zuv::migrateLegacyFiles (base());

    EXPECT_FALSE (fs::exists (newFolder()));
    // exists() follows links and reports false for a dangling one, so only is_symlink can show
    // that the link itself is still there.
    EXPECT_TRUE (fs::is_symlink (oldFolder()));
    EXPECT_TRUE (fs::is_symlink (newSettings()));
    EXPECT_EQ (readFile (oldSettings()), "old settings");
}

TEST (SupportFolder, LoadTimeMigrationRan)
{
    EXPECT_TRUE (zuv::legacyMigrationRan());
}
