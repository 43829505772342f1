/*
 * Drives Collection through its own calls on files in a test folder, with the jobs for scanning,
 * tags and analysis supplied by a recorder. The tests follow what one call does to several things
 * at once: the records and their path index, the playlists, the change counter that views watch,
 * the dirty flag and the status line. Queued work finishes in the background, so a test calls
 * settle before it relies on the results. Tests that need a prepared file on disk destroy the
 * collection, write the file and call open again.
 */
#include "library/Collection.h"
#include "library/CollectionFile.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
template <typename... T> juce::StringArray paths (const T&... p)
{
    juce::StringArray a;
    (a.add (juce::String (p)), ...);
    return a;
}

using zuv::Collection;
using Kind = zuv::Collection::Worker;

class CollectionModel : public ::testing::Test
{
protected:
    zuv::test::LibraryFolder dir;
    zuv::test::RecordingJobs recorder;
    // Declared last and so destroyed first: the destructor can still write a pending change, which
    // needs the folder, and the recorder behind its jobs has to outlive it.
    std::unique_ptr<Collection> c;

    void SetUp() override { open(); }

    // make_unique builds the new collection before the assignment destroys the old one. Reopening
    // the same file therefore needs c.reset() first, or the old object could save after the new
    // one has read the file.
    void open() { c = std::make_unique<Collection> (dir.collectionFile(), recorder.jobs()); }

    juce::String add (const juce::String& relative)
    {
        const auto f = dir.makeFile (relative);
        c->addFiles ({ f });
        return f.getFullPathName();
    }

    // A missing record fails the test without ending it: the shared empty entry gives the caller
    // something to refer to, so the remaining checks still run and no null pointer is followed.
    const zuv::TrackEntry& record (const juce::String& path)
    {
        const auto* t = c->find (path);
        EXPECT_NE (t, nullptr) << path;
        static zuv::TrackEntry none;
        return t != nullptr ? *t : none;
    }
};
} // namespace

TEST (CollectionPaths, IsUnder)
{
    // The match must end at a folder boundary, so /Music/Techno is not under /Music/Tech, and
    // letter case counts. A folder is under itself when written without a trailing slash, but
    // /Music/Tech is not under /Music/Tech/, as the slash is missing from the path.
    struct Case
    {
        const char* path;
        const char* folder;
        bool under;
    };
    const Case cases[] = {
        { "/Music/Techno/a.mp3", "/Music/Tech", false },
        { "/Music/Tech/a.mp3", "/Music/Tech/", true },
        { "/Music/Tech/a.mp3", "/Music/Tech", true },
        { "/Music/Tech", "/Music/Tech", true },
        { "/Music/tech/a.mp3", "/Music/Tech", false },
        { "/Music/Tech", "/Music/Tech/", false },
        { "/a", "/", true },
    };
    for (const auto& k : cases)
        EXPECT_EQ (zuv::isUnder (k.path, k.folder), k.under) << k.path << " in " << k.folder;
}

TEST_F (CollectionModel, AddFilesMakesFreshRecordsAndQueuesTags)
{
    const auto before = c->getChangeCounter();
    EXPECT_EQ (before, 1); // no file to read: only the start-up queueing counted
    const auto song = dir.makeFile ("in/Artist - Song.MP3");
    const auto picture = dir.makeFile ("in/cover.jpg");
    // One call with a song, a picture and the same song again must give one record and one step of
    // the change counter. The upper-case extension counts as audio, and until tags arrive the
    // title is the file name without it.
    c->addFiles ({ song, picture, song });

    ASSERT_EQ (c->tracks.size(), 1u);
    const auto& t = c->tracks[0];
    EXPECT_EQ (t.path, song.getFullPathName());
    EXPECT_EQ (t.title, "Artist - Song");
    EXPECT_FALSE (t.analyzed);
    EXPECT_EQ (t.key, -1);
    EXPECT_NEAR ((double) t.added, (double) juce::Time::currentTimeMillis(), 5000.0);
    EXPECT_EQ (c->getChangeCounter(), before + 1);
    EXPECT_TRUE (c->isDirty());

    // Only a folder: queued for a scan, no change for the views.
    const auto counter = c->getChangeCounter();
    c->addFiles ({ dir.root().getChildFile ("in") });
    EXPECT_EQ (c->getChangeCounter(), counter);

    // The queued steps build on each other: reading tags supplies the title and duration, and the
    // duration leads to the analysis that supplies bpm. The values checked below come from the
    // recorder's jobs, not from the file.
    ASSERT_TRUE (zuv::test::settle (*c));
    EXPECT_EQ (c->tracks[0].title, "tagged Artist - Song");
    EXPECT_EQ (c->tracks[0].duration, 200.0);
    EXPECT_TRUE (c->tracks[0].analyzed); // tags with a duration queue the analysis
    EXPECT_EQ (c->tracks[0].bpm, 128.0);
}

TEST_F (CollectionModel, PointEditsAndPlays)
{
    const auto a = add ("a.wav");
    auto counter = c->getChangeCounter();

    // A negative position empties the slot and is stored as exactly -1, not as given. It counts as
    // a change although the slot was empty before, hence the two steps below.
    c->setHotcue (a, 3, -2.5);
    EXPECT_EQ (record (a).hotcues[3], -1.0);
    c->setHotcue (a, 0, 12.25);
    EXPECT_EQ (record (a).hotcues[0], 12.25);
    EXPECT_EQ (c->getChangeCounter(), counter + 2);

    c->setCuePoint (a, 10.0);
    counter = c->getChangeCounter();
    // A move of 0.00005 s is treated as no change, so the old value stays and the views are not
    // told; 0.0002 s is enough to count.
    c->setCuePoint (a, 10.00005);
    EXPECT_EQ (record (a).cue, 10.0);
    EXPECT_EQ (c->getChangeCounter(), counter);
    c->setCuePoint (a, 10.0002);
    EXPECT_EQ (record (a).cue, 10.0002);

    c->setGrid (a, 126.0, 0.25);
    EXPECT_EQ (record (a).bpm, 126.0);
    EXPECT_FALSE (record (a).analyzed);

    const auto b = add ("b.wav");
    // The history lists a track once, at the place of its first play, while playCount goes up with
    // each call: a, b, a gives a count of 2 and a history of a, b.
    c->markPlayed (a);
    c->markPlayed (b);
    c->markPlayed (a);
    EXPECT_EQ (record (a).playCount, 2);
    EXPECT_EQ (c->history, paths (a, b));

    counter = c->getChangeCounter();
    c->markPlayed ("/not/held.mp3");
    c->setHotcue ("/not/held.mp3", 1, 2.0);
    c->setGrid ("/not/held.mp3", 1.0, 1.0);
    EXPECT_EQ (c->getChangeCounter(), counter);
    EXPECT_EQ (c->history.size(), 2);
}

TEST_F (CollectionModel, AnalysisAndLoadedTracks)
{
    const auto a = add ("a.wav");
    c->setCuePoint (a, 3.0);

    zuv::analysis::Result unfinished;
    unfinished.bpm = 99.0;
    c->setAnalysis (a, unfinished);
    EXPECT_FALSE (record (a).analyzed);

    // For a path already held but not yet analysed, only the analysis is taken over. The cue of 99
    // and the title are there to show that what the user set or the record already had is kept.
    zuv::TrackEntry loaded;
    loaded.path = a;
    loaded.analyzed = true;
    loaded.bpm = 174.0;
    loaded.key = 3;
    loaded.cue = 99.0;
    loaded.title = "other";
    c->addLoadedTrack (loaded);
    EXPECT_TRUE (record (a).analyzed);
    EXPECT_EQ (record (a).bpm, 174.0);
    EXPECT_EQ (record (a).cue, 3.0);
    EXPECT_EQ (record (a).title, "a");

    // A held, analysed record takes nothing and does not count as a change.
    const auto counter = c->getChangeCounter();
    loaded.bpm = 100.0;
    c->addLoadedTrack (loaded);
    EXPECT_EQ (record (a).bpm, 174.0);
    EXPECT_EQ (c->getChangeCounter(), counter);

    // A path that is not held becomes a new record at the end, and its added time is filled in
    // although the entry came without one.
    zuv::TrackEntry fresh;
    fresh.path = "/elsewhere/new.mp3";
    fresh.title = "new";
    c->addLoadedTrack (fresh);
    ASSERT_EQ (c->tracks.size(), 2u);
    EXPECT_EQ (c->indexOf (fresh.path), 1);
    EXPECT_GT (c->tracks[1].added, 0);
}

TEST_F (CollectionModel, PlaylistsAndTrackRemoval)
{
    const auto a = add ("a.wav");
    const auto b = add ("b.wav");
    const auto outside = dir.makeFile ("c.flac").getFullPathName();

    // Names are trimmed and a blank one creates nothing, but two playlists may share a name, as
    // they are addressed by index.
    c->createPlaylist ("   ");
    EXPECT_TRUE (c->playlists.empty());
    c->createPlaylist ("  Set  ");
    c->createPlaylist ("Set");
    ASSERT_EQ (c->playlists.size(), 2u);
    EXPECT_EQ (c->playlists[0].name, "Set");

    c->addToPlaylist (0, { a, b, a, outside, "/no/such.txt" });
    EXPECT_EQ (c->playlists[0].paths, paths (a, b, a, outside, "/no/such.txt"));
    EXPECT_NE (c->find (outside), nullptr); // an audio file not held becomes a record
    EXPECT_EQ (c->find ("/no/such.txt"), nullptr);
    c->addToPlaylist (1, { b });

    // Removing a path that is not in the list still counts as a change, unlike a call with an
    // invalid playlist index further down.
    auto counter = c->getChangeCounter();
    c->removeFromPlaylist (0, { "/nothing" });
    EXPECT_EQ (c->getChangeCounter(), counter + 1);
    c->removeFromPlaylist (0, { a });
    EXPECT_EQ (c->playlists[0].paths, paths (b, outside, "/no/such.txt"));

    c->markPlayed (b);
    counter = c->getChangeCounter();
    // b is listed twice and one path is unknown, yet only a single change counts. Removal takes b
    // out of both playlists and moves later records down, so outside goes from index 2 to 1, but
    // the history keeps b.
    c->removeTracks ({ b, "/not/held", b });
    EXPECT_EQ (c->getChangeCounter(), counter + 1);
    EXPECT_EQ (c->find (b), nullptr);
    EXPECT_EQ (c->indexOf (outside), 1);
    EXPECT_EQ (c->indexOf (a), 0);
    EXPECT_EQ (c->playlists[0].paths, paths (outside, "/no/such.txt"));
    EXPECT_TRUE (c->playlists[1].paths.isEmpty());
    EXPECT_EQ (c->history, paths (b));

    c->renamePlaylist (1, " ");
    c->renamePlaylist (5, "x");
    c->renamePlaylist (1, "Closing");
    EXPECT_EQ (c->playlists[1].name, "Closing");
    c->deletePlaylist (0);
    ASSERT_EQ (c->playlists.size(), 1u);
    EXPECT_EQ (c->playlists[0].name, "Closing");

    counter = c->getChangeCounter();
    c->addToPlaylist (7, { a });
    c->removeFromPlaylist (-1, { a });
    c->deletePlaylist (3);
    EXPECT_EQ (c->getChangeCounter(), counter);
}

TEST_F (CollectionModel, BulkRemovalKeepsOrderAndIndex)
{
    juce::StringArray all, drop;
    // Every third path is dropped, 0 to 198, which makes 67 of 200 and leaves 133. The files need
    // not exist, since loaded tracks are added by path.
    for (int i = 0; i < 200; ++i)
    {
        zuv::TrackEntry t;
        t.path = "/m/" + juce::String (i) + ".mp3";
        c->addLoadedTrack (t);
        all.add (t.path);
        if (i % 3 == 0)
            drop.add (t.path);
    }
    c->createPlaylist ("p");
    c->addToPlaylist (0, all);
    const auto counter = c->getChangeCounter();
    c->removeTracks (drop);
    EXPECT_EQ (c->getChangeCounter(), counter + drop.size()); // one change per removed track

    ASSERT_EQ (c->tracks.size(), 200u - (size_t) drop.size());
    for (size_t i = 0; i < c->tracks.size(); ++i)
        EXPECT_EQ (c->indexOf (c->tracks[i].path), (int) i);
    // Compares the numbers inside the paths, because as text /m/10.mp3 would sort before /m/2.mp3.
    // The records left over must keep the order in which they were added.
    for (int i = 1; i < (int) c->tracks.size(); ++i)
        EXPECT_LT (c->tracks[(size_t) i - 1].path.fromFirstOccurrenceOf ("/m/", false, false).getIntValue(),
                   c->tracks[(size_t) i].path.fromFirstOccurrenceOf ("/m/", false, false).getIntValue());
    EXPECT_EQ (c->playlists[0].paths.size(), (int) c->tracks.size());
    EXPECT_EQ (c->indexByPath.size(), c->tracks.size());
}

TEST_F (CollectionModel, RemovingAMusicFolder)
{
    const auto outer = dir.root().getChildFile ("Music");
    const auto inner = outer.getChildFile ("Techno");
    inner.createDirectory();
    c->addMusicFolder (inner);
    c->addMusicFolder (outer);
    c->addMusicFolder (outer);
    c->addMusicFolder (dir.root().getChildFile ("missing"));
    ASSERT_EQ (c->musicFolders, paths (inner.getFullPathName(), outer.getFullPathName()));
    // Lets the scans of the still empty folders finish before files are made, so the three tracks
    // below enter through add and not through a scan running at the same time.
    ASSERT_TRUE (zuv::test::settle (*c));

    const auto innerTrack = add ("Music/Techno/a.wav");
    const auto outerTrack = add ("Music/b.wav");
    const auto sibling = add ("Music/TechnoX/c.wav");
    c->createPlaylist ("p");
    c->addToPlaylist (0, { innerTrack, outerTrack });
    ASSERT_TRUE (zuv::test::settle (*c));

    // The outer folder still holds the inner one's tracks: nothing is removed.
    c->removeMusicFolder (0, true);
    EXPECT_EQ (c->tracks.size(), 3u);

    // Index 9 does not exist and is ignored. The outer folder moved to index 0 when the inner one
    // was removed, and no other folder covers its tracks now, so all three go, together with their
    // playlist entries.
    c->removeMusicFolder (9, true);
    c->removeMusicFolder (0, true);
    EXPECT_TRUE (c->musicFolders.isEmpty());
    EXPECT_EQ (c->tracks.size(), 0u);
    EXPECT_TRUE (c->playlists[0].paths.isEmpty());
    (void) sibling;
}

TEST_F (CollectionModel, StatusLine)
{
    // Holds the jobs back so the counts stay still while they are checked. The track whose tags
    // are being read is still part of the number shown.
    recorder.close();
    const auto a = add ("a.wav");
    ASSERT_TRUE (recorder.waitForCalls (1));
    EXPECT_EQ (c->getStatusText(), "Reading tags (1)");
    add ("b.wav");
    add ("c.wav");
    EXPECT_EQ (c->getStatusText(), "Reading tags (3)");

    c->queueAnalysis ({ a });
    // When several kinds of work wait at once, analysis is shown ahead of tag reading, and
    // scanning ahead of both.
    EXPECT_EQ (c->getStatusText(), "Analyzing 1 track");
    c->addFiles ({ dir.root() });
    EXPECT_EQ (c->getStatusText(), "Scanning folders...");

    recorder.open();
    ASSERT_TRUE (zuv::test::settle (*c));
    EXPECT_EQ (c->getStatusText(), "");
}

TEST_F (CollectionModel, QueueingOnlyCountsForTheViews)
{
    const auto a = add ("a.wav");
    ASSERT_TRUE (zuv::test::settle (*c));
    ASSERT_TRUE (c->saveNow());

    const auto counter = c->getChangeCounter();
    // The counter is compared right after the calls, before finished work can add to it. Queueing
    // makes views refresh, but nothing that belongs in the file has changed, so the collection
    // must not become dirty.
    c->queueAnalysis ({ a, "/not/held.mp3", a });
    c->rescanFolders();
    EXPECT_EQ (c->getChangeCounter(), counter + 4);
    EXPECT_FALSE (c->isDirty());
}

TEST_F (CollectionModel, SaveTimerDebouncesButNeverWaitsPastTheLongestDelay)
{
    c->setSaveDelays (600, 1800);
    const auto file = c->getFile();
    const auto a = add ("a.wav");
    ASSERT_TRUE (zuv::test::settle (*c));
    ASSERT_TRUE (c->saveNow());
    // From here on the file's return is the sign that the timer has saved.
    file.deleteFile();

    // A change every 50 ms keeps restarting the 600 ms debounce; the save must still come. The
    // framework's timer thread counts down every timer by the time it slept, so a timer thread
    // starved for longer than the debounce fires a freshly restarted timer early. A probe timer
    // restarted with every change shows when that happened: it can only fire while changes keep
    // coming if the collection's timer could have too.
    struct Probe : juce::Timer
    {
        bool fired = false;
        void timerCallback() override
        {
            fired = true;
            stopTimer();
        }
    } probe;
    const auto start = juce::Time::getMillisecondCounter();
    auto lastChange = start;
    juce::uint32 longestGap = 0;
    int n = 0;
    while (! file.existsAsFile() && juce::Time::getMillisecondCounter() - start < 5000)
    {
        const auto now = juce::Time::getMillisecondCounter();
        longestGap = std::max (longestGap, now - lastChange);
        lastChange = now;
        // Each value lies a whole second from the last, far more than the small move setCuePoint
        // ignores, so every round is a real change and restarts the debounce.
        c->setCuePoint (a, ++n);
        probe.startTimer (600);
        zuv::test::pumpFor (50);
    }
    probe.stopTimer();
    // Unsigned subtraction stays right even if the 32-bit millisecond counter wraps around during
    // the loop.
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_LT (elapsed, 4500u);
    // Saved before the longest delay only when the loop itself stalled past the debounce or the
    // timer thread was starved (a heavily loaded machine); otherwise the debounce alone must not
    // have fired.
    if (longestGap < 500 && ! probe.fired)
        EXPECT_GE (elapsed, 1750u) << "saved by the debounce although changes kept coming";

    // A single change is saved after the debounce.
    file.deleteFile();
    zuv::test::pumpFor (200);
    c->setCuePoint (a, 1000.0);
    EXPECT_TRUE (c->isDirty());
    EXPECT_TRUE (zuv::test::pumpUntil ([&] { return file.existsAsFile(); }, 4000));
    EXPECT_FALSE (c->isDirty());
}

TEST_F (CollectionModel, DestructionWritesAPendingChangeAndReopens)
{
    const auto a = add ("a.wav");
    ASSERT_TRUE (zuv::test::settle (*c));
    c->setHotcue (a, 2, 33.5);
    c->createPlaylist ("kept");
    c->addToPlaylist (0, { a, a });
    c->markPlayed (a);
    // No saveNow before this: the destructor alone has to write the edits made above.
    c.reset();

    open();
    EXPECT_EQ (c->getChangeCounter(), 2); // once for the file read, once for the queueing
    ASSERT_NE (c->find (a), nullptr);
    EXPECT_EQ (c->find (a)->hotcues[2], 33.5);
    EXPECT_EQ (c->find (a)->playCount, 1);
    EXPECT_EQ (c->playlists[0].paths, paths (a, a));
    EXPECT_TRUE (c->history.isEmpty()); // the history is not saved
}

TEST_F (CollectionModel, UnreadableFileIsKeptAsideAndTheStatusSaysSo)
{
    // The old collection must be gone before the damaged text is written, or a pending save of its
    // own could replace that text.
    c.reset();
    const auto file = dir.collectionFile();
    const juce::String damaged = "<QuibeCollection><Tracks><Track path=\"/years/of/work.mp3\"";
    ASSERT_TRUE (file.replaceWithText (damaged));

    open();
    EXPECT_TRUE (c->tracks.empty());
    EXPECT_EQ (c->getChangeCounter(), 1); // nothing was read
    ASSERT_TRUE (zuv::test::settle (*c));
    EXPECT_TRUE (c->getStatusText().contains ("Couldn't read the collection")) << c->getStatusText();
    EXPECT_TRUE (c->getStatusText().contains ("collection.xml.unreadable"));

    add ("new.wav");
    ASSERT_TRUE (c->saveNow());
    c.reset();

    EXPECT_EQ (file.getSiblingFile ("collection.xml.unreadable").loadFileAsString(), damaged);
    open();
    EXPECT_EQ (c->tracks.size(), 1u);
}

TEST_F (CollectionModel, UnreadableFileThatCannotBeMovedIsNeverOverwritten)
{
    c.reset();
    const auto file = dir.collectionFile();
    ASSERT_TRUE (file.replaceWithText ("<QuibeCollection><broken"));
    // A folder that refuses new entries: the file can be neither renamed nor replaced.
    ASSERT_EQ (::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0555), 0);
    // A user such as root can write in spite of the folder mode, and the test would then prove
    // nothing, so a trial file decides whether to go on.
    const auto probe = file.getParentDirectory().getChildFile ("probe");
    if (probe.create().wasOk())
    {
        probe.deleteFile();
        ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0755);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }

    open();
    add ("new.wav");
    EXPECT_FALSE (c->saveNow());
    EXPECT_TRUE (c->isDirty());
    ASSERT_TRUE (zuv::test::settle (*c));
    EXPECT_TRUE (c->getStatusText().contains ("not saved")) << c->getStatusText();
    // Destroyed while the folder still refuses new entries, because destruction also tries to
    // write the pending change. The mode is restored only afterwards, and the damaged text must
    // have outlived both attempts to save.
    c.reset();
    ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (file.loadFileAsString(), "<QuibeCollection><broken");
}

TEST_F (CollectionModel, FailedSaveIsShownUntilASaveSucceeds)
{
    const auto a = add ("a.wav");
    ASSERT_TRUE (zuv::test::settle (*c));
    ASSERT_TRUE (c->saveNow());

    // A folder in the file's place: the temporary file is written but cannot replace it.
    const auto file = c->getFile();
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory().wasOk());
    c->setCuePoint (a, 12.0);
    EXPECT_FALSE (c->saveNow());
    EXPECT_TRUE (c->isDirty());
    EXPECT_TRUE (c->getStatusText().contains ("Couldn't save the collection")) << c->getStatusText();
    // Starts a scan, whose progress line would normally be shown. The failed save has to take
    // precedence, or the user would miss it while work is running.
    c->addFiles ({ dir.root() });
    EXPECT_TRUE (c->getStatusText().contains ("Couldn't save")) << "hidden behind the progress line";

    ASSERT_TRUE (file.deleteRecursively());
    ASSERT_TRUE (c->saveNow());
    EXPECT_FALSE (c->getStatusText().contains ("Couldn't save")) << c->getStatusText();
    ASSERT_TRUE (zuv::test::settle (*c));
    EXPECT_EQ (c->getStatusText(), "");
}

TEST_F (CollectionModel, EarlierRootIsWrittenBackWithTheCurrentOne)
{
    c.reset();
    const auto track = dir.makeFile ("old.wav").getFullPathName();
    const auto file = dir.collectionFile();
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<GlimmoraCollection version=\"1\"><Folders/><Tracks>"
                                       "<Track path=\""
                                       + track
                                       + "\" title=\"Old\" analyzed=\"1\" analysisVersion=\"8\"/>"
                                         "</Tracks><Playlists/></GlimmoraCollection>"));
    open();
    ASSERT_EQ (c->tracks.size(), 1u);
    EXPECT_TRUE (c->tracks[0].analyzed);
    // Reading the earlier root name does not rewrite the file by itself in this test; the edit
    // gives the save something new to write, and that save uses the current name for both tags.
    c->setCuePoint (track, 5.0);
    ASSERT_TRUE (c->saveNow());
    EXPECT_TRUE (file.loadFileAsString().contains ("<QuibeCollection version=\"1\">"));
    EXPECT_FALSE (file.loadFileAsString().contains ("Glimmora"));
}
