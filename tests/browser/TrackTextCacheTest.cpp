/*
 * Checks that the cache of lower-cased search texts and sort keys makes an entry again only when a
 * record's text has changed. Each sync compares the given records with what the cache holds, and
 * refreshedCount then tells how many were redone. One vector is edited step by step, so later
 * expectations rest on the earlier syncs.
 */
#include "browser/TrackTextCache.h"

#include <gtest/gtest.h>

#include <vector>

TEST (BrowserTrackTextCache, OnlyChangedRecordsAreLowerCasedAgain)
{
    std::vector<zuv::TrackEntry> tracks (1000);
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        tracks[i].path = "/Music/Folder/" + juce::String ((int) i) + " Song.MP3";
        tracks[i].title = "Title " + juce::String ((int) i);
        tracks[i].artist = "ARTIST";
    }

    zuv::TrackTextCache cache;
    cache.sync (tracks);
    EXPECT_EQ (cache.refreshedCount(), 1000);
    // The three spaces join two empty fields between artist and file name.
    EXPECT_EQ (cache.searchText (7), "title 7 artist   7 song.mp3");
    EXPECT_LT (cache.sortKey (2, zuv::TrackTextCache::titleField), cache.sortKey (10, zuv::TrackTextCache::titleField));

    cache.sync (tracks);
    EXPECT_EQ (cache.refreshedCount(), 0) << "nothing changed";

    tracks[3].title = "New Title";
    tracks[4].genre = "Techno";
    tracks[5].artist = juce::String ("ART") + "IST"; // the same text in a new buffer
    tracks.push_back (tracks[0]);
    tracks.back().path = "/Music/new.mp3";
    cache.sync (tracks);
    // These are records 3 and 4 and the appended one. Record 5 has equal text, so contents count,
    // not the buffer.
    EXPECT_EQ (cache.refreshedCount(), 3);
    EXPECT_EQ (cache.changedMarks()[3], 1);
    EXPECT_EQ (cache.changedMarks()[5], 0);
    EXPECT_EQ (cache.searchText (3), "new title artist   3 song.mp3");
    EXPECT_EQ (cache.searchText (4), "title 4 artist  techno 4 song.mp3");
    EXPECT_EQ (cache.sortKey (3, zuv::TrackTextCache::titleField), "new title") << "a changed record's key is made again";

    // Records removed: the others move up and keep their entries.
    tracks.erase (tracks.begin() + 1, tracks.begin() + 3);
    cache.sync (tracks);
    // Old record 3 now sits at 1, so position alone cannot decide which entry belongs to it.
    EXPECT_EQ (cache.refreshedCount(), 0);
    EXPECT_EQ (cache.size(), 999u);
    EXPECT_EQ (cache.searchText (1), "new title artist   3 song.mp3");
    EXPECT_EQ (cache.searchText (998), "title 0 artist   new.mp3");
}
