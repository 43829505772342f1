// The collection file must survive the program being killed at any moment: a child process of
// this test program saves the collection in a loop and is killed with SIGKILL at random moments;
// after every kill the file must read back complete, as the last or an earlier save.
#include "common/AtomicFile.h"
#include "library/Collection.h"
#include "library/CollectionFile.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr int kTracks = 3000;
constexpr int kReadyFd = 3;
constexpr const char* kFileVariable = "QUIBE_CRASH_SAVER_FILE";

zuv::Collection::Jobs noJobs()
{
    zuv::Collection::Jobs jobs;
    jobs.scan = [] (const juce::File&) { return juce::Array<juce::File> {}; };
    jobs.readTags = [] (const juce::File&) { return zuv::TrackTags {}; };
    jobs.analyse = [] (const juce::File&, const std::atomic<bool>&) { return zuv::analysis::Result {}; };
    return jobs;
}

juce::String trackPath (int i)
{
    return "/nowhere/music/" + juce::String (i) + " - a track with a longer name.mp3";
}

/** The generation a save carries: in the playlist's name and in the cue of the first and the
    last track, so a file mixing two saves is caught. -1 when the three disagree. */
int generationOf (const zuv::collectionfile::Contents& c)
{
    if (c.playlists.size() != 1 || c.tracks.size() != (size_t) kTracks)
        return -1;
    const auto g = c.playlists[0].name.getIntValue();
    if (c.tracks.front().cue != g || c.tracks.back().cue != g)
        return -1;
    return g;
}
} // namespace

// Runs only as the child of the test below: saves a new generation of the collection as fast as
// it can and reports each finished save on a pipe.
TEST (CollectionCrashChild, DISABLED_SavesInALoop)
{
    const char* path = std::getenv (kFileVariable);
    if (path == nullptr)
        GTEST_SKIP();

    zuv::Collection c (juce::File (juce::String::fromUTF8 (path)), noJobs());
    ASSERT_EQ (c.tracks.size(), (size_t) kTracks);
    for (int g = c.playlists[0].name.getIntValue() + 1;; ++g)
    {
        c.renamePlaylist (0, juce::String (g));
        c.setCuePoint (trackPath (0), g);
        c.setCuePoint (trackPath (kTracks - 1), g);
        if (! c.saveNow())
            std::_Exit (3);
        if (::write (kReadyFd, "s", 1) != 1)
            std::_Exit (4);
    }
}

TEST (CollectionCrashSafety, KilledWhileSavingAlwaysReadsBackComplete)
{
    zuv::test::TempFolder folder;
    const juce::File file (juce::String (folder.path().string()) + "/Qorvex/Quibe/collection.xml");
    {
        zuv::Collection c (file, noJobs());
        for (int i = 0; i < kTracks; ++i)
        {
            zuv::TrackEntry t;
            t.path = trackPath (i);
            t.title = "Title " + juce::String (i);
            t.bpm = 120.0 + i % 20;
            c.addLoadedTrack (t);
        }
        c.createPlaylist ("0");
        ASSERT_TRUE (c.saveNow());
    }

    std::mt19937 rng (20241231);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    double savePeriodUs = 10000.0;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back (*e);
    env.push_back (std::string (kFileVariable) + "=" + file.getFullPathName().toStdString());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    std::string exe = "/proc/self/exe", all = "--gtest_also_run_disabled_tests",
                filter = "--gtest_filter=CollectionCrashChild.DISABLED_SavesInALoop";
    char* argv[] = { exe.data(), all.data(), filter.data(), nullptr };

    int last = 0, kills = 0, killedMidSave = 0;
    // At least 30 kills; more while few of them have landed inside the write of a save.
    for (int round = 0; round < 30 || (killedMidSave < 5 && round < 60); ++round)
    {
        int fds[2];
        ASSERT_EQ (::pipe (fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], kReadyFd);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const auto spawned = posix_spawn (&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);
        ASSERT_EQ (spawned, 0);

        // Wait for the child's first finished save, then kill it at a random moment of the
        // saves that follow. The first round measures how long a save takes (much longer under
        // the sanitizers), so the kills spread over whole saves.
        char byte = 0;
        auto got = ::read (fds[0], &byte, 1);
        if (round == 0 && got == 1)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            for (int i = 0; i < 3 && got == 1; ++i)
                got = ::read (fds[0], &byte, 1);
            savePeriodUs = std::max (1000.0, (juce::Time::getMillisecondCounterHiRes() - start) * 1000.0 / 3.0);
        }
        ::usleep ((useconds_t) (unit (rng) * 1.5 * savePeriodUs));
        ::kill (pid, SIGKILL);
        int status = 0;
        ::waitpid (pid, &status, 0);
        ::close (fds[0]);
        ASSERT_EQ (got, 1) << "the child never saved";
        ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << "child ended by itself: " << status;
        ++kills;
        killedMidSave += zuv::atomicfile::tempFileFor (file).exists() ? 1 : 0;

        zuv::collectionfile::Contents contents;
        const auto loaded = zuv::collectionfile::load (file, contents);
        ASSERT_TRUE (loaded.read) << "round " << round;
        ASSERT_EQ (loaded.setAside, juce::File()) << "round " << round;
        const auto g = generationOf (contents);
        ASSERT_GE (g, last) << "round " << round << ": partial, mixed or older collection";
        last = g;
    }

    EXPECT_GE (kills, 30);
    EXPECT_GE (last, 30); // every child saved at least once
    ::testing::Test::RecordProperty ("killsInsideAWrite", killedMidSave);
    std::printf ("%d kills, %d inside the write of a save\n", kills, killedMidSave);
#if ! defined(__SANITIZE_ADDRESS__)
    // Kills inside the write (the temporary file is left behind) show the test reaches the
    // dangerous moment rather than only the gaps between saves. Under the sanitizers building
    // the document takes most of the time, so there this is only reported.
    EXPECT_GT (killedMidSave, 0);
#endif
}
