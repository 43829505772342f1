/*
 * Checks a file drop in its two steps: planFileDrop sorts the dropped paths into music folders,
 * files and playlist entries, and applyFileDrop then carries that plan out on a collection. The
 * second argument of the plan is the index of the playlist in view, or -1 when there is none. The
 * tests look at the plan before applying it, so a wrong sorting can be told from a wrong change.
 */
#include "browser/FileDrop.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

namespace
{
class BrowserFileDrop : public ::testing::Test
{
protected:
    zuv::test::LibraryFolder dir;
    zuv::test::RecordingJobs jobs;
    // Must stay below dir and jobs: members are built in declaration order and destroyed in
    // reverse, so both exist before the collection is made from them and outlast it.
    zuv::Collection collection { dir.collectionFile(), jobs.jobs() };
};
} // namespace

TEST_F (BrowserFileDrop, FoldersFilesAndThePlaylistInView)
{
    const auto folder = dir.root().getChildFile ("New Folder");
    folder.createDirectory();
    const auto song = dir.makeFile ("drop/Song.mp3");
    const auto again = dir.makeFile ("drop/Again.flac");
    const auto picture = dir.makeFile ("drop/cover.jpg");
    collection.createPlaylist ("Set");
    collection.addToPlaylist (0, { again.getFullPathName() });
    ASSERT_TRUE (zuv::test::settle (collection));

    // A doubled slash: the playlist entry must read as the record's path does.
    const juce::StringArray dropped {
        folder.getFullPathName(), picture.getFullPathName(), dir.root().getFullPathName() + "/drop//Song.mp3",
        again.getFullPathName(),  "relative/x.mp3",          "/no/such/file.mp3"
    };

    // The lists are filtered differently: the picture and the missing file count among the files
    // but stay out of the playlist paths.
    const auto plan = zuv::planFileDrop (dropped, 0);
    EXPECT_EQ (plan.musicFolders, juce::Array<juce::File> ({ folder }));
    EXPECT_EQ (plan.files.size(), 4) << "the picture, both songs and the missing file; not the relative path";
    EXPECT_EQ (plan.playlistPaths, juce::StringArray (song.getFullPathName(), again.getFullPathName()));

    zuv::applyFileDrop (collection, plan);
    EXPECT_EQ (collection.musicFolders, juce::StringArray (folder.getFullPathName()));
    ASSERT_NE (collection.find (song.getFullPathName()), nullptr);
    EXPECT_EQ (collection.find (picture.getFullPathName()), nullptr);
    // The playlist began with Again alone, and the plan adds Song and Again, which makes three
    // entries.
    EXPECT_EQ (collection.playlists[0].paths,
               juce::StringArray (again.getFullPathName(), song.getFullPathName(), again.getFullPathName()))
        << "appended in the dropped order, a track already there once more";
}

TEST_F (BrowserFileDrop, OutsideAPlaylistOnlyTheCollectionGrows)
{
    const auto song = dir.makeFile ("drop/Song.mp3");
    const auto folder = dir.root().getChildFile ("Folder");
    folder.createDirectory();
    dir.makeFile ("Folder/inside.mp3");
    collection.createPlaylist ("Set");

    // With -1 the song still goes to the collection, but the existing playlist must stay empty.
    const auto plan = zuv::planFileDrop ({ song.getFullPathName(), folder.getFullPathName() }, -1);
    EXPECT_TRUE (plan.playlistPaths.isEmpty());
    zuv::applyFileDrop (collection, plan);
    EXPECT_NE (collection.find (song.getFullPathName()), nullptr);
    EXPECT_TRUE (collection.playlists[0].paths.isEmpty());

    // A folder dropped on a playlist joins the music folders; its tracks come by its scan only.
    const auto second = dir.root().getChildFile ("Second");
    second.createDirectory();
    // Index 0 names a real playlist here, so the empty list comes from the dropped path being a
    // folder.
    const auto onPlaylist = zuv::planFileDrop ({ second.getFullPathName() }, 0);
    EXPECT_TRUE (onPlaylist.playlistPaths.isEmpty());
    zuv::applyFileDrop (collection, onPlaylist);
    EXPECT_TRUE (collection.musicFolders.contains (second.getFullPathName()));
    EXPECT_TRUE (collection.playlists[0].paths.isEmpty());
}
