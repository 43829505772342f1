/*
 * Checks a processor from the outside through its public members: the values it starts with, the
 * answers its overrides give, the bus layouts it takes, the latency it reports and the editor it
 * opens. Each test builds its own processor. The last two put a job on the loader pool, pump
 * messages until it is running and then destroy the processor, which has to end the job before the
 * destructor returns.
 */
#include "app/QuibeProcessor.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class QuibeProcessorTest : public zuv::test::TempHomeTest
{
};
} // namespace

TEST_F (QuibeProcessorTest, FreshProcessorState)
{
    QuibeProcessor p;

    EXPECT_EQ (p.getName(), "Quibe");
    EXPECT_EQ (p.master.load(), -1);
    EXPECT_FALSE (p.linkSync.enabled.load());
    EXPECT_EQ (p.linkSync.offsetMs.load(), 0.0);
    EXPECT_EQ (p.previewAudio, nullptr);
    EXPECT_TRUE (p.previewName.isEmpty());
    EXPECT_FALSE (p.previewLoading);
    EXPECT_EQ (p.outputLatencySec.load(), 0.0);
    // -1 stands for no deck here, as in master above, because 0 is itself a deck index.
    EXPECT_EQ (p.syncLeaderDeck, -1);
    EXPECT_EQ (p.deviceRate, 44100.0);
    EXPECT_FALSE (p.hasCueOutputs.load());
    EXPECT_FALSE (p.cueBeforeMain.load());
    EXPECT_TRUE (*p.alive);
    EXPECT_FALSE (p.onUiAction);
    EXPECT_EQ (p.loaderPool.getNumThreads(), 2);

    for (int deck = 0; deck < 2; ++deck)
    {
        SCOPED_TRACE (deck);
        const auto& info = p.deckInfo[(size_t) deck];
        EXPECT_FALSE (p.sync[(size_t) deck].load());
        // 7 is also what a saved deck without a loopSize gets on restore, so this default and the
        // restore code have to change together.
        EXPECT_EQ (p.loopSize[(size_t) deck], 7);
        EXPECT_EQ (p.nudge[(size_t) deck].load(), 0.0f);
        EXPECT_EQ (p.trim[(size_t) deck].load(), 0.0f);
        EXPECT_EQ (p.loadGeneration[(size_t) deck], 0);
        EXPECT_EQ (p.loadCancel[(size_t) deck], nullptr);
        EXPECT_EQ (info.audio, nullptr);
        EXPECT_TRUE (info.path.isEmpty());
        EXPECT_EQ (info.bpm, 0.0);
        EXPECT_EQ (info.key, -1);
        EXPECT_EQ (info.phraseStart, -1.0);
        EXPECT_EQ (info.kickStart, -1.0);
        EXPECT_EQ (info.kickEnd, -1.0);
        EXPECT_FALSE (info.loading);
        for (double cue : info.hotcues)
            EXPECT_EQ (cue, -1.0);
    }

    for (const auto& engine : p.engines)
    {
        EXPECT_FALSE (engine.hasTrack.load());
        EXPECT_FALSE (engine.isPlaying.load());
    }

    // The sync session exists but has not joined the network.
    ASSERT_NE (p.linkSync.session, nullptr);
    EXPECT_FALSE (p.linkSync.session->isRunning());
    EXPECT_EQ (p.linkSync.session->peerCount.load(), 0);
    EXPECT_EQ (p.linkSync.session->config().port, 20850);
    EXPECT_EQ (p.linkSync.session->config().group, "239.255.66.82");
    EXPECT_EQ (p.linkSync.session->config().tempo, 120.0);
    EXPECT_TRUE (juce::String (p.linkSync.session->config().name).startsWith ("Quibe ("));
}

TEST_F (QuibeProcessorTest, FixedOverrides)
{
    QuibeProcessor p;

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // -1 and 99 lie outside the single program, and the name must not depend on the index.
    for (int index : { -1, 0, 1, 99 })
        EXPECT_EQ (p.getProgramName (index), "Default");

    p.setCurrentProgram (3);
    p.changeProgramName (0, "Other");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");

    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
}

TEST_F (QuibeProcessorTest, DeclaredBuses)
{
    QuibeProcessor p;

    ASSERT_EQ (p.getBusCount (false), 1);
    ASSERT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    // Four channels on one bus, not two stereo buses; the input bus is declared but starts
    // disabled.
    EXPECT_EQ (p.getBus (false, 0)->getNumberOfChannels(), 4);
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_FALSE (p.getBus (true, 0)->isEnabled());
}

TEST_F (QuibeProcessorTest, AcceptedBusLayouts)
{
    QuibeProcessor p;
    using Set = juce::AudioChannelSet;

    struct Case
    {
        juce::Array<Set> inputs, outputs;
        bool accepted;
    };

    // One output bus with at least two channels is the rule the rows pin down: 2, 4 and 8 pass,
    // while 1, 0, no bus at all and a second stereo bus fail.
    const Case cases[] = {
        { {}, { Set::stereo() }, true },
        { {}, { Set::discreteChannels (4) }, true },
        { {}, { Set::discreteChannels (8) }, true },
        { { Set::mono() }, { Set::stereo() }, true },
        { { Set::stereo(), Set::stereo() }, { Set::discreteChannels (4) }, true }, // inputs are not looked at
        { {}, { Set::mono() }, false },
        { {}, { Set::disabled() }, false },
        { {}, {}, false },
        { {}, { Set::stereo(), Set::stereo() }, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted)
            << c.inputs.size() << " inputs, " << c.outputs.size() << " outputs, first "
            << (c.outputs.isEmpty() ? 0 : c.outputs[0].size());
    }
}

TEST_F (QuibeProcessorTest, ReportsLimiterLookAheadAsLatency)
{
    QuibeProcessor p;

    p.prepareToPlay (44100.0, 512);
    // Both figures fit a look-ahead of 1.5 ms: 44100 * 0.0015 = 66.15 gives 66, and 48000 * 0.0015
    // gives 72. The second call shows that the latency is worked out again for a new rate.
    EXPECT_EQ (p.getLatencySamples(), 66);
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 72);
    EXPECT_EQ (p.deviceRate, 48000.0);
}

TEST_F (QuibeProcessorTest, EditorOpensAtItsSize)
{
    QuibeProcessor p;
    // createEditor hands over ownership. Declared after p, the editor is destroyed first, as it
    // must be while its processor still exists.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());

    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1500);
    EXPECT_EQ (editor->getHeight(), 900);
    EXPECT_TRUE (editor->isResizable());
}

// Destroying the processor while a background job runs: the job is told to stop (never killed),
// and its completion, posted afterwards, finds the alive flag false and changes nothing.
TEST_F (QuibeProcessorTest, DestroyWhileJobRunsDropsItsCompletion)
{
    // Held by shared_ptr because the job and its completion can outlast the scope that made it.
    // The atomics are written on the pool thread; the two plain flags are touched on the message
    // thread alone.
    struct Outcome
    {
        std::atomic<bool> started { false }, sawExit { false }, sawCancel { false }, finished { false };
        bool applied = false;
        bool completionRan = false;
    };
    auto outcome = std::make_shared<Outcome>();

    auto p = std::make_unique<QuibeProcessor>();
    auto cancel = std::make_shared<std::atomic<bool>> (false);
    // Nothing in this test sets the flag. The job spins until it turns true, so it can end only if
    // destroying the processor raises the flag stored here.
    p->loadCancel[0] = cancel;

    // target points into the processor and dangles once that is gone, so the completion reads
    // alive, captured by value, before using it.
    p->loaderPool.addJob (
        [outcome, cancel, alive = p->alive, target = &p->deckInfo[0]]
        {
            outcome->started = true;

            // A decode that checks its flags between chunks.
            while (! cancel->load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            outcome->sawCancel = true;
            outcome->finished = true;

            juce::MessageManager::callAsync (
                [outcome, alive, target]
                {
                    outcome->completionRan = true;
                    if (! *alive)
                        return;
                    target->status = "late";
                    outcome->applied = true;
                });
        });

    // A job still waiting in the queue could be dropped without running, so wait until it has
    // started.
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return outcome->started.load(); }));

    p.reset();

    // Checked before pumping again: reset() may not return until the job has finished.
    EXPECT_TRUE (outcome->finished.load());
    EXPECT_TRUE (outcome->sawCancel.load());

    EXPECT_TRUE (zuv::test::pumpUntil ([&] { return outcome->completionRan; }));
    EXPECT_FALSE (outcome->applied);
}

TEST_F (QuibeProcessorTest, DestroyWhileJobWaitsOnShouldExit)
{
    auto p = std::make_unique<QuibeProcessor>();
    std::atomic<bool> started { false }, stoppedCleanly { false };

    // Watches shouldExit() and no cancel flag, so the pool's own stop request is what has to end
    // it.
    struct Job : juce::ThreadPoolJob
    {
        std::atomic<bool>& started;
        std::atomic<bool>& stopped;
        Job (std::atomic<bool>& s, std::atomic<bool>& st)
            : juce::ThreadPoolJob ("job")
            , started (s)
            , stopped (st)
        {
        }
        JobStatus runJob() override
        {
            started = true;
            while (! shouldExit())
                juce::Thread::sleep (1);
            // Reached when the loop ends by itself; a thread killed while sleeping would leave
            // this false.
            stopped = true;
            return jobHasFinished;
        }
    };

    p->loaderPool.addJob (new Job (started, stoppedCleanly), true);
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return started.load(); }));

    p.reset();
    EXPECT_TRUE (stoppedCleanly.load());
}
