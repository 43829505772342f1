/*
 * Drives the processor's background loading from call to result: a load, preview or reanalysis
 * starts a pool job, and its completion comes back through the message queue that the tests pump.
 * Each deck load raises that deck's generation and gets its own cancel flag, so a result that a
 * newer request has overtaken can be told apart and dropped. The deck info and the collection
 * change on completion, while an engine takes its track only when a block is rendered, so tests
 * that look at an engine render first. The last two tests check the job helpers without a
 * processor.
 */
#include "app/LoaderJobs.h"
#include "app/ProcessorFixture.h"

#include <sys/stat.h>

namespace
{
using zuv::test::pumpFor;
using zuv::test::pumpUntil;

class LoaderTest : public zuv::test::ProcessorFixture
{
};
} // namespace

TEST_F (LoaderTest, LoadFillsTheDeckAndAddsTheTrackOnce)
{
    const auto file = shortWav ("First Light.wav");
    auto& info = processor->deckInfo[0];
    // The counter is expected to step twice per load: once when the load starts, so the loading
    // state shows, and once when the result is applied.
    const int counter = info.changeCounter;

    processor->loadTrack (0, file);
    EXPECT_TRUE (info.loading);
    EXPECT_EQ (info.changeCounter, counter + 1);
    ASSERT_TRUE (waitForDeck (0));

    ASSERT_NE (info.audio, nullptr);
    // 22050 frames at 44100 Hz are the 0.5 seconds expected as the stored duration below.
    EXPECT_EQ (info.audio->numFrames(), 22050);
    EXPECT_EQ (info.path, file.getFullPathName());
    EXPECT_EQ (info.title, "First Light");
    EXPECT_TRUE (info.status.isEmpty());
    EXPECT_EQ (info.changeCounter, counter + 2);

    // The collection gains the file with its tags, decoded length, analysis and today's date.
    ASSERT_EQ (processor->collection.tracks.size(), 1u);
    const auto* entry = held (file);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->title, "First Light");
    EXPECT_DOUBLE_EQ (entry->duration, 0.5);
    EXPECT_TRUE (entry->analyzed);
    // Both times are in milliseconds, so the date may be up to a minute off.
    EXPECT_NEAR ((double) entry->added, (double) juce::Time::currentTimeMillis(), 60000.0);

    // The engine takes the track at its next block and starts stopped at the stored cue point.
    render (0, 512);
    EXPECT_TRUE (processor->engines[0].hasTrack.load());
    EXPECT_FALSE (processor->engines[0].isPlaying.load());

    // Loading it again reads the stored record: its hot cues and cue point come along, and the
    // collection neither adds it twice nor changes it.
    processor->collection.setHotcue (file.getFullPathName(), 2, 0.25);
    processor->engines[0].post (zuv::DeckEngine::Cmd::SetCue, 0.125);
    // The cue takes two steps to reach the collection: the engine handles the posted command in a
    // rendered block, then pumping messages lets the processor store it. Without this block the
    // wait below would run out.
    render (0, 512);
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (held (file)->cue - 0.125) < 1e-9; }));
    // A copy, not the pointer, because the second load could change the record in place and the
    // comparison would then prove nothing.
    const auto stored = *held (file);

    processor->loadTrack (0, file);
    ASSERT_TRUE (waitForDeck (0));
    EXPECT_EQ (processor->collection.tracks.size(), 1u);
    EXPECT_EQ (held (file)->added, stored.added);
    EXPECT_EQ (held (file)->title, stored.title);
    EXPECT_DOUBLE_EQ (info.hotcues[2], 0.25);

    render (0, 512);
    EXPECT_NEAR (processor->engines[0].cueSec.load(), 0.125, 1e-9);
    // Equal generations show that the engine holds the second load's track and not still the first
    // one, which has the same path and length.
    EXPECT_EQ (processor->engines[0].trackGeneration.load(), processor->loadGeneration[0]);
}

TEST_F (LoaderTest, MissingFilesAndFoldersAreIgnored)
{
    const int counter = processor->deckInfo[1].changeCounter;
    for (const auto& file : { folder.getChildFile ("missing.wav"), folder, juce::File() })
    {
        processor->loadTrack (1, file);
        // A path that is no existing file is turned down before a load begins, so it uses up no
        // generation and can't cancel a load under way.
        EXPECT_EQ (processor->loadGeneration[1], 0);
        EXPECT_FALSE (processor->deckInfo[1].loading);
        EXPECT_EQ (processor->deckInfo[1].changeCounter, counter);
    }
}

TEST_F (LoaderTest, SupersededLoadsAreCancelledAndNeverApplied)
{
    // A load the next one overtakes, whether it would have failed or succeeded.
    for (const bool firstIsReadable : { false, true })
    {
        SCOPED_TRACE (firstIsReadable ? "readable first file" : "unreadable first file");
        const auto first = firstIsReadable ? shortWav ("first.wav") : bytesFile ("first.mp3", "", 0);
        const auto second = shortWav ("second.wav");

        processor->loadTrack (0, first);
        // Keep a shared pointer to the first flag, because the next load puts a new one in this
        // slot.
        const auto firstCancel = processor->loadCancel[0];
        processor->loadTrack (0, second);

        EXPECT_TRUE (firstCancel->load());
        EXPECT_NE (processor->loadCancel[0], firstCancel);
        EXPECT_FALSE (processor->loadCancel[0]->load());

        ASSERT_TRUE (waitForDeck (0));
        // The second load can finish while the overtaken job still has a completion to deliver.
        // Let that arrive too, or the checks below could pass before it does its damage.
        settle();

        EXPECT_EQ (processor->deckInfo[0].path, second.getFullPathName());
        EXPECT_TRUE (processor->deckInfo[0].status.isEmpty());
        EXPECT_EQ (held (first), nullptr);
        EXPECT_NE (held (second), nullptr);

        // The next round uses the same name for its second file. Left in the collection, this
        // entry would satisfy the check there even if that load added nothing.
        processor->collection.removeTracks ({ second.getFullPathName() });
    }
}

TEST_F (LoaderTest, LoadsOfTheSameFileOnBothDecksAndTwiceInARow)
{
    const auto file = shortWav ("same.wav");
    processor->loadTrack (0, file);
    processor->loadTrack (0, file);
    processor->loadTrack (1, file);
    ASSERT_TRUE (waitForDeck (0));
    ASSERT_TRUE (waitForDeck (1));
    settle();

    // Generations count per deck: two loads on deck 0 give 2, and the load on deck 1 doesn't add
    // to them. The applied generation must match the newest one.
    EXPECT_EQ (processor->loadGeneration[0], 2);
    EXPECT_EQ (processor->deckTrackGeneration[0], 2);
    EXPECT_EQ (processor->deckInfo[0].path, file.getFullPathName());
    EXPECT_EQ (processor->deckInfo[1].path, file.getFullPathName());
    EXPECT_EQ (processor->collection.tracks.size(), 1u);
}

TEST_F (LoaderTest, UnreadableFilesKeepThePreviousTrack)
{
    const auto good = shortWav ("good.wav");
    processor->loadTrack (1, good);
    ASSERT_TRUE (waitForDeck (1));
    const auto goodAudio = processor->deckInfo[1].audio;
    ASSERT_NE (goodAudio, nullptr);
    // A tempo set by hand, so a failed load that resets or rewrites the deck's fields shows up
    // below.
    processor->deckInfo[1].bpm = 123.0;

    juce::MemoryBlock good24;
    ASSERT_TRUE (good.loadFileAsData (good24));
    juce::MemoryBlock noise (4096);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());

    // Even the smallest PCM WAV header takes 44 bytes, so the 40 bytes of cut.wav end before the
    // first sample.
    std::vector<juce::File> bad {
        bytesFile ("empty.mp3", "", 0),
        bytesFile ("noise.m4a", noise.getData(), noise.getSize()),
        bytesFile ("noise.mp3", noise.getData(), noise.getSize()),
        bytesFile ("cut.wav", good24.getData(), 40),
    };
    const auto fifo = folder.getChildFile ("pipe.wav");
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here. A loader that simply opened it would hang its pool thread and the wait below
    // would fail.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    bad.push_back (fifo);

    for (const auto& file : bad)
    {
        processor->loadTrack (1, file);
        ASSERT_TRUE (waitForDeck (1)) << file.getFileName();

        const auto& info = processor->deckInfo[1];
        EXPECT_EQ (info.status, "Can't read " + file.getFileName());
        // This compares pointers: the deck must keep the very same audio object, not an equal one
        // decoded again.
        EXPECT_EQ (info.audio, goodAudio);
        EXPECT_EQ (info.path, good.getFullPathName());
        EXPECT_DOUBLE_EQ (info.bpm, 123.0);
        EXPECT_EQ (held (file), nullptr) << file.getFileName();
    }

    // The next good load clears the status.
    processor->loadTrack (1, good);
    ASSERT_TRUE (waitForDeck (1));
    EXPECT_TRUE (processor->deckInfo[1].status.isEmpty());
}

TEST_F (LoaderTest, ClipsFromThePreviewsFolderStayOutOfTheCollection)
{
    const auto previews = processor->catalogue.getPreviewsFolder().getChildFile ("12345");
    // The clip goes one folder below the previews folder, so the rule has to cover subfolders and
    // not just direct children.
    ASSERT_TRUE (previews.createDirectory());
    const auto clip = writeWav ("clip.wav", 22050, 44100.0, [] (int, int i) { return 0.1f * (float) std::sin (0.02 * i); });
    const auto inPreviews = previews.getChildFile ("clip.wav");
    ASSERT_TRUE (clip.moveFileTo (inPreviews));

    processor->loadTrack (0, inPreviews);
    ASSERT_TRUE (waitForDeck (0));
    EXPECT_NE (processor->deckInfo[0].audio, nullptr);
    EXPECT_TRUE (processor->collection.tracks.empty());
}

TEST_F (LoaderTest, DestroyingTheProcessorDuringALoadLeavesNothingBehind)
{
    // A minute of audio, so the job is still decoding or analysing when the processor goes.
    const auto longFile = writeWav ("long.wav", 44100 * 60, 44100.0,
                                    [] (int ch, int i) { return 0.2f * (float) std::sin (0.01 * i + ch); });
    processor->loadTrack (0, longFile);
    processor->previewFile (longFile, "beatport:1");
    // This shared copy keeps the flag alive after the processor is gone, so it can still be read
    // below.
    const auto cancel = processor->loadCancel[0];
    processor.reset();
    EXPECT_TRUE (cancel->load());

    // A completion already posted when the processor goes finds it gone.
    processor = std::make_unique<QuibeProcessor>();
    processor->loadTrack (1, shortWav ("short.wav"));
    while (processor->loaderPool.getNumJobs() > 0)
        juce::Thread::sleep (1); // the completion waits on the message queue, undelivered
    processor.reset();
    // Delivers the completion left in the queue. It must notice that its processor no longer
    // exists, or it would write to freed memory.
    pumpFor (50);
}

//==============================================================================

TEST_F (LoaderTest, PreviewsPlayFailOrGoStale)
{
    const auto good = shortWav ("preview.wav");
    auto& preview = processor->engines[(size_t) QuibeProcessor::kPreviewEngine];

    processor->previewFile (good, "beatport:7");
    EXPECT_EQ (processor->previewName, "beatport:7");
    EXPECT_TRUE (processor->previewLoading);
    ASSERT_TRUE (pumpUntil ([&] { return ! processor->previewLoading; }, 60000));
    EXPECT_NE (processor->previewAudio, nullptr);

    // The preview starts at once from the beginning.
    render (QuibeProcessor::kPreviewEngine, 1024);
    EXPECT_TRUE (preview.isPlaying.load());

    // A file that cannot be decoded.
    const auto bad = bytesFile ("bad.m4a", "xxxx", 4);
    processor->previewFile (bad, "beatport:8");
    ASSERT_TRUE (pumpUntil ([&] { return ! processor->previewLoading; }, 60000));
    EXPECT_EQ (processor->previewError, "Can't read bad.m4a");
    EXPECT_TRUE (processor->previewName.isEmpty());

    // Stopped before it decodes: the completion is stale and does nothing.
    const auto before = processor->previewAudio;
    processor->previewFile (shortWav ("other.wav"), "beatport:9");
    processor->stopPreview();
    // Checked before any message is pumped: stopPreview clears the state itself and doesn't wait
    // for the job to end.
    EXPECT_FALSE (processor->previewLoading);
    EXPECT_TRUE (processor->previewName.isEmpty());
    settle();
    EXPECT_EQ (processor->previewAudio, before);
    EXPECT_FALSE (processor->previewLoading);
    EXPECT_TRUE (processor->previewError.isEmpty());
}

TEST_F (LoaderTest, ReanalysisUpdatesTheCollectionAndTheDeckThatStillHoldsTheFile)
{
    const auto file = shortWav ("again.wav");
    processor->reanalyse (0);
    EXPECT_EQ (processor->loaderPool.getNumJobs(), 0); // nothing loaded, nothing to analyse

    processor->loadTrack (0, file);
    ASSERT_TRUE (waitForDeck (0));

    // A grid the analysis of half a second of tone replaces (it finds no tempo there).
    processor->collection.setGrid (file.getFullPathName(), 99.0, 0.25);
    processor->deckInfo[0].bpm = 99.0;
    processor->deckInfo[0].hotcues[1] = 0.3;
    // Read after the edits above, so the single step expected below comes from the reanalysis
    // alone.
    const int counter = processor->deckInfo[0].changeCounter;

    processor->reanalyse (0);
    settle();
    EXPECT_DOUBLE_EQ (held (file)->bpm, 0.0);
    EXPECT_DOUBLE_EQ (processor->deckInfo[0].bpm, 0.0);
    // Reanalysis replaces the grid but must leave the user's hot cues as they are.
    EXPECT_DOUBLE_EQ (processor->deckInfo[0].hotcues[1], 0.3);
    EXPECT_EQ (processor->deckInfo[0].changeCounter, counter + 1);

    // The deck moves on before the result arrives: only the old file's entry changes.
    processor->collection.setGrid (file.getFullPathName(), 99.0, 0.25);
    processor->reanalyse (0);
    // Changing the path by hand stands for another track on the deck. The result must be matched
    // by path when it arrives, so the tempo and key set here survive while the old file's entry is
    // updated.
    processor->deckInfo[0].path = folder.getChildFile ("other.wav").getFullPathName();
    processor->deckInfo[0].bpm = 77.0;
    processor->deckInfo[0].key = 5;
    settle();
    EXPECT_DOUBLE_EQ (held (file)->bpm, 0.0);
    EXPECT_DOUBLE_EQ (processor->deckInfo[0].bpm, 77.0);
    EXPECT_EQ (processor->deckInfo[0].key, 5);
}

TEST (LoaderJobs, FirstBeatFoldsIntoTheFirstBar)
{
    // At 120 bpm a bar of four beats lasts 2 seconds: 5.3 loses two bars and becomes 1.3, and -0.5
    // gains one and becomes 1.5. Exactly 2.0 becomes 0, so the result lies from 0 up to but not
    // including one bar. With a tempo of 0 there is no bar length and the time stays as it is.
    const struct
    {
        double first, bpm, folded;
    } cases[] = { { 5.3, 120.0, 1.3 }, { -0.5, 120.0, 1.5 }, { 1.0, 120.0, 1.0 }, { 2.0, 120.0, 0.0 }, { 7.0, 0.0, 7.0 } };

    for (const auto& c : cases)
        EXPECT_NEAR (zuv::loader::foldIntoFirstBar (c.first, c.bpm), c.folded, 1e-12) << c.first << " at " << c.bpm;
}

TEST (LoaderJobs, ThePoolsExitSignalCancelsAJob)
{
    // A job that would run until its flag is set: emptying the pool must stop it.
    struct Spinner final : zuv::loader::CancellableJob
    {
        explicit Spinner (std::shared_ptr<std::atomic<bool>> flag)
            : CancellableJob ("spin", std::move (flag))
        {
        }

        JobStatus runJob() override
        {
            // Lets the test wait until the job really runs. A job removed while still queued would
            // never reach the loop, and the test would prove nothing.
            started = true;
            // Nothing in this test sets the flag, so cancelled() has to react to the pool's exit
            // signal for the loop to end.
            while (! cancelled())
                juce::Thread::sleep (1);
            return jobHasFinished;
        }

        std::atomic<bool> started { false };
    };

    juce::ThreadPool pool (1);
    auto flag = std::make_shared<std::atomic<bool>> (false);
    auto* job = new Spinner (flag);
    // Passing true hands the job to the pool, which deletes it when it ends. The raw pointer is
    // good only while the job spins, so nothing may use it after removeAllJobs; the shared flag
    // outlives the job.
    pool.addJob (job, true);
    while (! job->started)
        juce::Thread::sleep (1);

    // The first argument asks running jobs to exit, and the second limits the wait to 10 seconds.
    // The result is false if a job is still running then.
    EXPECT_TRUE (pool.removeAllJobs (true, 10000));
    // The exit signal must also end up in the shared flag, so code that watches only the flag
    // stops as well.
    EXPECT_TRUE (flag->load());
}
