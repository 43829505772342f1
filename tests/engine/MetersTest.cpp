#include "engine/Meters.h"

#include <gtest/gtest.h>

#include <thread>

TEST (Meters, RaiseOnlyRaisesAndTakeResets)
{
    std::atomic<float> meter { 0.0f };
    zuv::raisePeak (meter, 0.5f);
    zuv::raisePeak (meter, 0.25f);
    EXPECT_EQ (meter.load(), 0.5f);
    EXPECT_EQ (zuv::takePeak (meter), 0.5f);
    EXPECT_EQ (meter.load(), 0.0f);
    zuv::raisePeak (meter, 0.25f);
    EXPECT_EQ (zuv::takePeak (meter), 0.25f);
}

// One loud peak followed by a stream of quiet ones: however the reader's resets interleave with
// the writer, the loud peak is reported exactly once. A load-then-store raise can write the old
// peak back over a reset and report it twice.
TEST (Meters, ResetIsNeverLostUnderContention)
{
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<float> meter { 0.0f };
        std::atomic<bool> done { false };
        int loudReadings = 0;

        std::thread audio (
            [&]
            {
                zuv::raisePeak (meter, 1.0f);
                for (int i = 0; i < 200000; ++i)
                    zuv::raisePeak (meter, 0.25f);
                done = true;
            });

        while (! done.load())
            if (zuv::takePeak (meter) == 1.0f)
                ++loudReadings;

        audio.join();
        if (zuv::takePeak (meter) == 1.0f)
            ++loudReadings;

        EXPECT_EQ (loudReadings, 1) << "round " << round;
    }
}
