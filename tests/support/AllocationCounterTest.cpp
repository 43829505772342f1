#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

// The hook must see what the audio-thread tests rely on it to see.
TEST (AllocationCounter, CountsNewDeleteAndMallocOnThisThreadOnly)
{
    std::unique_ptr<std::vector<int>> v;
    std::size_t allocations = 0, frees = 0, mallocs = 0;
    {
        zuv::test::AllocationCounter counter;
        v = std::make_unique<std::vector<int>> (100);
        allocations = counter.allocations();

        v.reset();
        frees = counter.frees();

        void* volatile p = std::malloc (16);
        mallocs = counter.allocations() - allocations;
        std::free (p);
    }

    EXPECT_EQ (allocations, 2u); // the vector object and its storage
    EXPECT_EQ (frees, 2u);
    if (zuv::test::AllocationCounter::countsMalloc())
        EXPECT_EQ (mallocs, 1u);

    // Another thread's allocations are not ours: it allocates while this thread is armed.
    std::atomic<int> step { 0 };
    std::thread other (
        [&step]
        {
            while (step.load() != 1)
            {
            }
            auto x = std::make_unique<int> (1);
            step = 2;
        });

    {
        zuv::test::AllocationCounter counter;
        step = 1;
        while (step.load() != 2)
        {
        }
        EXPECT_EQ (counter.allocations(), 0u);
    }
    other.join();
}
