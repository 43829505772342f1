#include "sync/brq/PublishedTimeline.h"
#include "sync/brq/RandomId.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

using namespace brq;

TEST (PublishedTimeline, ReadersNeverSeeATornTimeline)
{
    // Every published triple satisfies tempo == beatTime and beat == 2 * beatTime, so a read
    // that mixes two publications shows.
    PublishedTimeline published;
    published.publish ({ 1.0, 2.0, 1 });
    std::atomic<bool> done { false };

    std::thread writer (
        [&]
        {
            for (int64_t i = 2; i < 400'000; ++i)
                published.publish ({ (double) i, 2.0 * (double) i, i });
            done = true;
        });

    int64_t reads = 0, torn = 0, lastSeen = 0, backwards = 0;
    while (! done.load())
    {
        const auto t = published.capture();
        ++reads;
        if (t.tempo != (double) t.beatTime || t.beat != 2.0 * (double) t.beatTime)
            ++torn;
        if (t.beatTime < lastSeen)
            ++backwards;
        lastSeen = t.beatTime;
    }
    writer.join();

    EXPECT_GT (reads, 0);
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (backwards, 0);
    EXPECT_EQ (published.capture().beatTime, 399'999);
}

TEST (PublishedTimeline, AWriterStoppedMidWayNeverMakesTheReaderWait)
{
    PublishedTimeline published;
    published.publish ({ 120.0, 4.0, 1000 });
    EXPECT_EQ (published.capture().beat, 4.0);

    // Preempted half-way through the first copy: the second is whole.
    published.holdCopyForTest (0, true);
    EXPECT_EQ (published.capture().tempo, 120.0);

    // Both copies look mid-write (a writer publishing nonstop): after its bounded tries the
    // reader returns the last timeline it read whole.
    published.holdCopyForTest (1, true);
    const auto t = published.capture();
    EXPECT_EQ (t.tempo, 120.0);
    EXPECT_EQ (t.beat, 4.0);
    EXPECT_EQ (t.beatTime, 1000);

    published.holdCopyForTest (0, false);
    published.holdCopyForTest (1, false);
    published.publish ({ 128.0, 5.0, 2000 });
    EXPECT_EQ (published.capture().tempo, 128.0);
}

TEST (RandomId, NonZeroAndDistinctEvenWithoutARandomDevice)
{
    std::set<uint64_t> seen;
    for (int i = 0; i < 50; ++i)
    {
        const auto id = randomId();
        EXPECT_NE (id, 0u);
        seen.insert (id);

        const auto fallback = randomIdWith ([]() -> uint32_t { throw std::runtime_error ("no device"); });
        EXPECT_NE (fallback, 0u);
        seen.insert (fallback);
    }
    EXPECT_EQ (seen.size(), 100u);

    // A device that only ever says 0 still gives an id.
    EXPECT_NE (randomIdWith ([] { return 0u; }), 0u);
}
