// An audio thread matching blocks while the message thread rebuilds, arms and clears. Run it
// under the thread sanitizer (scripts/build tsan) to check the hand-over between the threads.
#include "control/MidiTestHost.h"

#include <gtest/gtest.h>

#include <thread>

using zuv::MidiMapper;
using zuv::test::cc;
using zuv::test::MidiTestHost;
using zuv::test::note;

TEST (MidiMapperStress, MatchingWhileTheMessageThreadRebuildsArmsAndClears)
{
    MidiTestHost host;
    host.map ({ cc (1, 7, "xfader") });

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            int i = 0;

            while (! stop.load())
            {
                for (int e = 0; e < 16; ++e, ++i)
                {
                    const uint8_t n = (uint8_t) (i % 16);
                    const uint8_t ev[3] = { (uint8_t) ((i & 1) != 0 ? 0xB0 : 0x90), n, (uint8_t) (i % 128) };
                    midi.addEvent (ev, 3, e);
                }
                host.mapper.processMidi (midi);
                blocks.fetch_add (1);
            }
        });

    // Wait until the audio thread runs, so the two really overlap.
    while (blocks.load() == 0)
        std::this_thread::yield();

    for (int round = 0; round < 2000; ++round)
    {
        switch (round % 5)
        {
            case 0:
                host.mapper.mappings.clear();
                for (int n = 0; n < 16; ++n)
                    host.mapper.mappings.push_back (n % 2 == 0 ? cc (1, n, "xfader", n % 4)
                                                               : note (1, n, MidiMapper::actionTarget (n, 1).toRawUTF8(), 3));
                host.mapper.rebuild();
                break;
            case 1:
                host.mapper.rebuild();
                break;
            case 2:
                host.mapper.arm ("fader_a", 0, 0.0f);
                break;
            case 3:
                host.mapper.clear();
                break;
            default:
                host.mapper.service();
                break;
        }

        if (round % 7 == 0)
            host.mapper.cancelLearn();
        if (round % 3 == 0)
            host.mapper.service();
    }

    const int reached = blocks.load();
    while (blocks.load() < reached + 10)
        std::this_thread::yield();

    stop.store (true);
    audio.join();
    host.mapper.service();

    // Every learned mapping is whole and on a key the audio thread sent.
    for (const auto& m : host.mapper.mappings)
    {
        EXPECT_GE (m.num, 0);
        EXPECT_LT (m.num, 16);
        EXPECT_EQ (m.ch, 1);
    }
    for (const auto& a : host.actions)
    {
        EXPECT_GE (a.action, 0);
        EXPECT_LT (a.action, 16);
    }
}

TEST (MidiMapperStress, AReArmRacingACaptureIsNeverLost)
{
    // Each round arms one control and at once re-arms another while the audio thread keeps
    // sending controllers. The capture may fall on either side of the re-arm, but only the
    // second control may ever be learned, and it always is.
    MidiTestHost host;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            juce::MidiBuffer midi;
            midi.ensureSize (1024);
            for (int i = 0; ! stop.load(); ++i)
            {
                const uint8_t ev[3] = { 0xB0, (uint8_t) (i % 128), 100 };
                midi.addEvent (ev, 3, 0);
                host.mapper.processMidi (midi);
                blocks.fetch_add (1);
            }
        });

    while (blocks.load() == 0)
        std::this_thread::yield();

    constexpr int rounds = 300;
    int lost = 0, wrong = 0;

    for (int round = 0; round < rounds; ++round)
    {
        const float first = (float) (2 * round), second = (float) (2 * round + 1);
        host.mapper.arm ("xfader", MidiMapper::SetValue, first);
        host.mapper.arm ("xfader", MidiMapper::SetValue, second);

        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (host.mapper.describe ("xfader", MidiMapper::SetValue, second).isEmpty()
               && juce::Time::getMillisecondCounter() < deadline)
        {
            host.mapper.service();
            std::this_thread::yield();
        }

        if (host.mapper.describe ("xfader", MidiMapper::SetValue, second).isEmpty())
            ++lost;
        if (host.mapper.describe ("xfader", MidiMapper::SetValue, first).isNotEmpty())
            ++wrong;
    }

    stop.store (true);
    audio.join();

    EXPECT_EQ (lost, 0);
    EXPECT_EQ (wrong, 0);
    EXPECT_FALSE (host.mapper.learning.load());
}
