/*
 * Checks the extension list and the path predicates against real entries in a temporary folder, so
 * that an answer from the name alone can be told from one that also looks at the disk.
 */
#include "common/AudioFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST (AudioExtensions, ListAndFileTest)
{
    // Comparing two StringArrays includes their order and case, so a reordered list fails as well.
    const juce::StringArray expected {
        ".wav", ".wave", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".m4a", ".aac", ".mp4", ".caf"
    };
    EXPECT_EQ (zuv::audioExtensions(), expected);

    const zuv::test::TempFolder temp;
    const juce::File folder (juce::String (temp.path().string()));
    struct Case
    {
        const char* name;
        bool folder;
        bool audio;
    };
    // Song.MP3 and b.Caf show that case is ignored. x.wav is created as a folder: its name passes
    // hasAudioExtension, but isAudioFile and isRegularFile must refuse it.
    const Case cases[] = {
        { "Song.MP3", false, true },     { "a.flac", false, true },    { "b.Caf", false, true },
        { "song.opus", false, false },   { "clip.bwf", false, false }, { "notes.txt", false, false },
        { "noextension", false, false }, { "x.wav", true, false },
    };

    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile (c.name);
        if (c.folder)
            f.createDirectory();
        else
            f.replaceWithText ("x");
        EXPECT_EQ (zuv::isAudioFile (f), c.audio) << c.name;
        EXPECT_EQ (zuv::hasAudioExtension (f.getFullPathName()), c.audio || c.folder) << c.name; // the name alone
        EXPECT_EQ (zuv::isRegularFile (f.getFullPathName()), ! c.folder) << c.name;
    }

    EXPECT_FALSE (zuv::isAudioFile (folder.getChildFile ("missing.wav")));
    EXPECT_FALSE (zuv::isAudioFile (juce::File()));
    EXPECT_FALSE (zuv::isRegularFile ({}));
    EXPECT_FALSE (zuv::hasAudioExtension ("/music/album.flac/cover")); // a dot in a folder name is no extension
}
