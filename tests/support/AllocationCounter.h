#pragma once

#include <cstddef>

namespace zuv::test
{
/** Counts heap allocations and frees made by the calling thread while armed. The global
    operator new/delete (and, outside sanitizer builds, malloc/calloc/realloc/free) report here,
    so a test can prove that audio-thread code neither allocates nor frees:

        AllocationCounter counter;      // arms the current thread
        engine.process (...);
        EXPECT_EQ (counter.allocations(), 0u);
        EXPECT_EQ (counter.frees(), 0u);
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter() noexcept;

    std::size_t allocations() const noexcept;
    std::size_t frees() const noexcept;

    /** Pauses counting while the test itself needs the heap (e.g. gtest assertions). */
    void pause() noexcept;
    void resume() noexcept;

    /** True when malloc and free are counted too (not under AddressSanitizer). */
    static bool countsMalloc() noexcept;

private:
    std::size_t startAllocations = 0, startFrees = 0;
};
} // namespace zuv::test
