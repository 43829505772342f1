/*
 * Checks in which order a Collection's background worker runs scans, tag reads and analyses, and
 * what becomes of them on duplicates, folder removal and destruction. The fixture tests swap the
 * real jobs for RecordingJobs, which log each job as it starts and can hold it at a gate. Several
 * of them close the gate, let one job start, pile up requests behind it, then open the gate and
 * compare the log. Results take effect when the test pumps messages, which settle() and pumpFor()
 * do. The last test runs the collection's own jobs on a real WAV file.
 */
#include "library/Collection.h"
#include "library/CollectionFile.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
using zuv::Collection;
using Call = zuv::test::RecordingJobs::Call;
constexpr int kScan = Collection::Worker::Scan;
constexpr int kTags = Collection::Worker::ReadTags;
constexpr int kAnalyse = Collection::Worker::Analyse;

class CollectionWorker : public ::testing::Test
{
protected:
    zuv::test::LibraryFolder dir;
    zuv::test::RecordingJobs recorder;
    // Declared last so that it is destroyed first: the jobs it holds point into recorder, and its
    // worker may still be running one.
    std::unique_ptr<Collection> c;

    // The worker thread reads tagDuration and waitForCancel without a lock, so tests set them
    // before this call. The new Collection is built before the old one is released, so reset c
    // before reopening the same file.
    void open() { c = std::make_unique<Collection> (dir.collectionFile(), recorder.jobs()); }

    // Only builds the name; unlike makeFile, nothing is created on disk.
    juce::String path (const juce::String& relative) const { return dir.root().getChildFile (relative).getFullPathName(); }
};
} // namespace

TEST_F (CollectionWorker, ServesScansThenTagsThenAnalysisInQueueOrderAndRefusesDuplicates)
{
    recorder.tagDuration = 0.0; // no follow-up analysis, so the order below is exact
    open();
    const auto a = dir.makeFile ("a.wav"), b = dir.makeFile ("b.wav"), d = dir.makeFile ("d.wav");
    const auto folder = dir.root().getChildFile ("sub");
    folder.createDirectory();

    recorder.close();
    c->addFiles ({ a });
    ASSERT_TRUE (recorder.waitForCalls (1)); // held at the gate: everything below waits

    // From here on every job waits behind the tag read of a. Each kind is first in, first out, but
    // a waiting scan goes before waiting tags, and tags before analyses.
    c->queueAnalysis ({ a.getFullPathName() });
    c->addFiles ({ b, d });
    c->worker->add (Collection::Worker::ReadTags, b.getFullPathName());
    c->addFiles ({ folder });
    c->worker->add (Collection::Worker::Scan, folder.getFullPathName());
    c->queueAnalysis ({ d.getFullPathName(), a.getFullPathName() });
    c->worker->add (Collection::Worker::ReadTags, d.getFullPathName());

    const auto state = c->worker->getState();
    // The repeats of b, d, the folder and a's analysis add nothing, and the running tag read of a
    // is not counted as waiting. That leaves one scan, tags for b and d, and analyses for a and d.
    EXPECT_EQ (state.waiting[kScan], 1);
    EXPECT_EQ (state.waiting[kTags], 2);
    EXPECT_EQ (state.waiting[kAnalyse], 2);
    EXPECT_TRUE (state.busy);
    EXPECT_EQ (state.currentKind, kTags);

    recorder.open();
    ASSERT_TRUE (zuv::test::settle (*c));
    const std::vector<Call> expected {
        { kTags, a.getFullPathName() }, { kScan, folder.getFullPathName() }, { kTags, b.getFullPathName() },
        { kTags, d.getFullPathName() }, { kAnalyse, a.getFullPathName() },   { kAnalyse, d.getFullPathName() },
    };
    EXPECT_EQ (recorder.calls(), expected);
    EXPECT_TRUE (c->find (a.getFullPathName())->analyzed);
    EXPECT_EQ (c->find (b.getFullPathName())->title, "tagged b");

    // An idle worker picks new work up at once, not at the end of its half-second wait.
    juce::Thread::sleep (100);
    const auto start = juce::Time::getMillisecondCounter();
    c->queueAnalysis ({ b.getFullPathName() });
    // The log is never cleared: six calls are in it already, so the seventh is the analysis of b.
    ASSERT_TRUE (recorder.waitForCalls (expected.size() + 1));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 300u);
}

TEST_F (CollectionWorker, StartupQueuesWhatEachStoredTrackNeeds)
{
    const auto current = dir.makeFile ("current.wav").getFullPathName();
    const auto older = dir.makeFile ("older.wav").getFullPathName();
    const auto untagged = dir.makeFile ("untagged.wav").getFullPathName();
    const auto unanalysed = dir.makeFile ("unanalysed.wav").getFullPathName();
    const auto missing = path ("missing.wav");
    const auto folderTrack = path ("folder.wav");
    dir.root().getChildFile ("folder.wav").createDirectory();
    const auto music = dir.root().getChildFile ("Music");
    music.createDirectory();

    // All stored tracks get a bpm of 90, which tells a kept value from the 128 that the recorded
    // analysis returns.
    const auto track = [] (const juce::String& p, const char* attributes)
    { return "<Track path=\"" + p + "\" bpm=\"90\" " + attributes + "/>"; };
    const auto text = "<QuibeCollection version=\"1\"><Folders><Folder path=\"" + music.getFullPathName()
                      + "\"/></Folders><Tracks>" + track (current, "analyzed=\"1\" analysisVersion=\"8\" duration=\"100\"")
                      + track (older, "analyzed=\"1\" analysisVersion=\"7\" duration=\"100\"")
                      + track (untagged, "analyzed=\"1\" analysisVersion=\"7\" duration=\"0\"")
                      + track (unanalysed, "analyzed=\"0\" analysisVersion=\"8\" duration=\"50\"")
                      + track (missing, "analyzed=\"0\" duration=\"100\"")
                      + track (folderTrack, "analyzed=\"0\" duration=\"100\"") + "</Tracks><Playlists/></QuibeCollection>";
    ASSERT_TRUE (dir.collectionFile().replaceWithText (text));

    // With a duration of 0, the tag read of the untagged track leads to no analysis, so it appears
    // once in the log.
    recorder.tagDuration = 0.0;
    open();
    // Checked before any message is pumped, so this is the state as loaded: version 8 counts as
    // analysed, version 7 does not.
    EXPECT_TRUE (c->find (current)->analyzed);
    EXPECT_FALSE (c->find (older)->analyzed);
    EXPECT_EQ (c->find (older)->bpm, 90.0); // the old values stay until replaced
    ASSERT_TRUE (zuv::test::settle (*c));

    // A track with no duration gets a tag read instead of an analysis. The current track needs
    // nothing, and neither the missing file nor the folder named like a track is queued.
    const std::vector<Call> expected {
        { kScan, music.getFullPathName() },
        { kTags, untagged },
        { kAnalyse, older },
        { kAnalyse, unanalysed },
    };
    EXPECT_EQ (recorder.calls(), expected);
    EXPECT_TRUE (c->find (older)->analyzed);
    EXPECT_EQ (c->find (older)->bpm, 128.0);
    EXPECT_NE (c->find (missing), nullptr); // missing files stay in the collection
}

TEST_F (CollectionWorker, DestroyedDuringAnAnalysisAppliesNothing)
{
    recorder.waitForCancel = true;
    open();
    const auto a = dir.makeFile ("a.wav").getFullPathName();
    zuv::TrackEntry t;
    t.path = a;
    t.duration = 10.0;
    c->addLoadedTrack (t);
    c->queueAnalysis ({ a });
    ASSERT_TRUE (recorder.waitForCalls (1));

    c.reset(); // cancels the analysis, stops the thread, writes the pending change
    // The job counts itself only after it has seen the cancel flag, so a 1 here shows that reset()
    // both set the flag and waited for the thread.
    EXPECT_EQ (recorder.cancelledAnalyses.load(), 1);
    zuv::test::pumpFor (50);

    // The stored track is still unanalysed, so reopening may queue it again; that run must not
    // wait for a cancel.
    recorder.waitForCancel = false;
    open();
    ASSERT_NE (c->find (a), nullptr);
    // No messages were pumped since reopening, so a new analysis cannot have set this; a true
    // value would have come from the file written by the cancelled run.
    EXPECT_FALSE (c->find (a)->analyzed);
}

TEST_F (CollectionWorker, ResultsPostedToADestroyedCollectionAreDropped)
{
    open();
    for (int i = 0; i < 20; ++i)
        c->addFiles ({ dir.makeFile ("t" + juce::String (i) + ".wav") });

    // Let the worker finish its jobs without delivering their results, then destroy.
    ASSERT_TRUE (recorder.waitForCalls (20));
    // waitForCalls returns once the last job has started, so this gives it time to finish and post
    // its result.
    juce::Thread::sleep (50);
    c.reset();
    zuv::test::pumpFor (100); // the posted results find no collection
}

TEST_F (CollectionWorker, RemovedMusicFolderDropsItsWaitingWorkAndItsRunningScan)
{
    recorder.tagDuration = 0.0;
    open();
    const auto folderA = dir.root().getChildFile ("A"), folderB = dir.root().getChildFile ("B");
    folderA.createDirectory();
    folderB.createDirectory();
    const auto lateInA = dir.makeFile ("A/late.wav");
    // Gives the running scan something to bring back. The recorder looks this up only after the
    // gate opens, by which time A has been removed.
    recorder.setScanResult (folderA.getFullPathName(), { lateInA });

    recorder.close();
    c->addMusicFolder (folderA);
    ASSERT_TRUE (recorder.waitForCalls (1)); // the scan of A runs
    c->addMusicFolder (folderB);
    const auto inA = dir.makeFile ("A/x.wav"), inB = dir.makeFile ("B/y.wav");
    c->addFiles ({ inA, inB });
    c->queueAnalysis ({ inA.getFullPathName(), inB.getFullPathName() });

    // Index 0 is A, the first folder added. With true its tracks leave too, unless another music
    // folder still covers them, as in the next test.
    c->removeMusicFolder (0, true);
    EXPECT_EQ (c->find (inA.getFullPathName()), nullptr);
    EXPECT_NE (c->find (inB.getFullPathName()), nullptr);

    recorder.open();
    ASSERT_TRUE (zuv::test::settle (*c));
    // A's scan is listed because jobs are logged at their start; only its result is dropped.
    const std::vector<Call> expected {
        { kScan, folderA.getFullPathName() },
        { kScan, folderB.getFullPathName() },
        { kTags, inB.getFullPathName() },
        { kAnalyse, inB.getFullPathName() },
    };
    EXPECT_EQ (recorder.calls(), expected);
    EXPECT_EQ (c->find (lateInA.getFullPathName()), nullptr) << "the running scan of a removed folder brought it back";
    EXPECT_EQ (c->tracks.size(), 1u);
}

TEST_F (CollectionWorker, RemovedFolderInsideAnotherKeepsTheSharedWork)
{
    recorder.tagDuration = 0.0;
    open();
    const auto outer = dir.root().getChildFile ("Music"), inner = outer.getChildFile ("Techno");
    inner.createDirectory();
    const auto found = dir.makeFile ("Music/Techno/found.wav");
    // Only the inner scan reports this file. The recorder returns nothing for the outer folder, so
    // finding it later proves that the inner result was accepted.
    recorder.setScanResult (inner.getFullPathName(), { found });

    recorder.close();
    c->addMusicFolder (inner);
    ASSERT_TRUE (recorder.waitForCalls (1));
    c->addMusicFolder (outer);
    const auto a = dir.makeFile ("Music/Techno/a.wav");
    c->addFiles ({ a });

    c->removeMusicFolder (0, true);
    recorder.open();
    ASSERT_TRUE (zuv::test::settle (*c));
    // found.wav is queued when the scan result is delivered, after a.wav was already waiting,
    // hence its place at the end.
    const std::vector<Call> expected {
        { kScan, inner.getFullPathName() },
        { kScan, outer.getFullPathName() },
        { kTags, a.getFullPathName() },
        { kTags, found.getFullPathName() },
    };
    EXPECT_EQ (recorder.calls(), expected);
    EXPECT_NE (c->find (a.getFullPathName()), nullptr);
    EXPECT_NE (c->find (found.getFullPathName()), nullptr) << "still under a music folder";
}

TEST (CollectionWorkerBuiltIn, RealFilesGetTagsDurationAndAnAnalysis)
{
    zuv::test::LibraryFolder dir;
    const auto music = dir.root().getChildFile ("Music");
    const auto wav = music.getChildFile ("Some Artist - Some Title.WAV");
    music.createDirectory();
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (wav.createOutputStream().release(), 22050.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> buffer (2, 22050 * 3);
        // A short burst every 11025 samples, half a second at 22050 Hz, gives a steady 120 beats
        // per minute over the 3 seconds.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, (i % 11025) < 600 ? 0.8f * std::sin ((float) i * 0.3f) : 0.0f);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    dir.makeFile ("Music/cover.jpg");

    auto c = std::make_unique<Collection> (dir.collectionFile());
    c->addMusicFolder (music);
    ASSERT_TRUE (zuv::test::settle (*c, 60000));

    ASSERT_EQ (c->tracks.size(), 1u);
    const auto& t = c->tracks[0];
    EXPECT_EQ (t.path, wav.getFullPathName());
    // The file was written without tags, so artist and title come from its name, split at the
    // dash.
    EXPECT_EQ (t.artist, "Some Artist");
    EXPECT_EQ (t.title, "Some Title");
    EXPECT_NEAR (t.duration, 3.0, 1e-6);
    EXPECT_TRUE (t.analyzed);
    EXPECT_EQ (c->getStatusText(), "");
}
