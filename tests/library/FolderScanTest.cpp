/*
 * Checks which files a folder scan accepts, using real files, named pipes and symbolic links in a
 * temporary folder. The first two tests call findAudioFiles directly and compare paths relative to
 * the scanned root; the last checks that Collection::addFiles applies the same kind of filter to
 * single files.
 */
#include "library/FolderScan.h"

#include "library/Collection.h"
#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Keeps the order of the input, so a comparison with a full list also checks the order of the
// scan.
juce::StringArray relativePaths (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray out;
    for (const auto& f : files)
        out.add (f.getRelativePathFrom (root));
    return out;
}

// The target need not exist. A failed ASSERT leaves this helper only, not the test that called it.
void symlink (const juce::File& target, const juce::File& link)
{
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
}
} // namespace

TEST (FolderScan, FindsRegularAudioFilesOfAnyCaseOnly)
{
    zuv::test::LibraryFolder dir;
    const auto root = dir.root().getChildFile ("Music");
    dir.makeFile ("Music/Song.MP3");
    dir.makeFile ("Music/cover.jpg");
    dir.makeFile ("Music/sub/deeper/Track.FlAc");
    dir.makeFile ("Music/sub/notes.txt");
    // A bare name without a dot, so it has no extension to match.
    dir.makeFile ("Music/sub/mp3");
    dir.makeFile ("Music/all.wave");
    root.getChildFile ("folder.wav").createDirectory(); // a folder with an audio name
    // Opening a pipe that has no writer can block, so the type has to be checked as well as the
    // name.
    ASSERT_EQ (::mkfifo (root.getChildFile ("pipe.mp3").getFullPathName().toRawUTF8(), 0600), 0);
    symlink (root.getChildFile ("missing.wav"), root.getChildFile ("dangling.wav"));

    EXPECT_EQ (relativePaths (zuv::library::findAudioFiles (root), root),
               juce::StringArray::fromTokens ("Song.MP3 all.wave sub/deeper/Track.FlAc", " ", ""));
    EXPECT_TRUE (zuv::library::findAudioFiles (dir.root().getChildFile ("nowhere")).isEmpty());
}

TEST (FolderScan, FollowsLinksButNeverLoops)
{
    zuv::test::LibraryFolder dir;
    const auto root = dir.root().getChildFile ("Music");
    dir.makeFile ("Music/a/one.ogg");
    dir.makeFile ("Elsewhere/two.aiff");
    symlink (root, root.getChildFile ("a/back-to-top"));             // a cycle
    symlink (root.getChildFile ("a"), root.getChildFile ("a/self")); // another
    symlink (dir.root().getChildFile ("Elsewhere"), root.getChildFile ("linked"));
    symlink (dir.root().getChildFile ("Elsewhere"), root.getChildFile ("linked again"));
    symlink (root.getChildFile ("a/one.ogg"), root.getChildFile ("alias.ogg"));

    // Each folder is searched once, whichever link reaches it first; linked files count.
    const auto found = relativePaths (zuv::library::findAudioFiles (root), root);
    // Without the once-per-folder rule two.aiff would be found through both links. Files are not
    // merged that way: alias.ogg and a/one.ogg are the same file and both count.
    EXPECT_EQ (found.size(), 3) << found.joinIntoString (", ");
    EXPECT_TRUE (found.contains ("a/one.ogg"));
    EXPECT_TRUE (found.contains ("alias.ogg"));
    EXPECT_TRUE (found.contains ("linked/two.aiff") || found.contains ("linked again/two.aiff"));
}

TEST (FolderScan, CollectionAddsOnlyRegularAudioFiles)
{
    zuv::test::LibraryFolder dir;
    // Must outlive c, whose worker calls into it.
    zuv::test::RecordingJobs recorder;
    zuv::Collection c (dir.collectionFile(), recorder.jobs());
    const auto fifo = dir.root().getChildFile ("pipe.mp3");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto upper = dir.makeFile ("LOUD.WAV");

    c.addFiles ({ fifo, upper, dir.makeFile ("readme.txt") });
    // Needs no pumping: addFiles adds the track before it returns, and only the tag read happens
    // later.
    ASSERT_EQ (c.tracks.size(), 1u);
    EXPECT_EQ (c.tracks[0].path, upper.getFullPathName());
}
