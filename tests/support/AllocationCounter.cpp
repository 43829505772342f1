/*
 * Replaces the global operator new and delete, and outside sanitizer builds the malloc family,
 * with versions that count on the calling thread and then pass the request on. The counts and the
 * armed flag are thread-local, so no locking is needed and other threads don't disturb a test. An
 * AllocationCounter remembers the totals at its start, arms the thread and reports the difference.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <algorithm>
#include <new>

// The sanitizers bring their own malloc; replacing it as well breaks their start-up.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define QUIBE_COUNT_MALLOC 0
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define QUIBE_COUNT_MALLOC 0
    #endif
#endif
#ifndef QUIBE_COUNT_MALLOC
    #define QUIBE_COUNT_MALLOC 1
#endif

namespace
{
// Plain thread-locals in the executable live in static TLS: reading them never allocates.
thread_local bool armed = false;
// These totals are never reset; counters subtract their own starting values instead.
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;

inline void noteAllocation() noexcept
{
    if (armed)
        ++allocationCount;
}

inline void noteFree (void* p) noexcept
{
    // Freeing a null pointer releases nothing, so it isn't counted.
    if (armed && p != nullptr)
        ++freeCount;
}
} // namespace

#if QUIBE_COUNT_MALLOC
extern "C"
{
    // glibc's own entry points reach the real allocator without coming back into the replacements
    // below.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }

    // Counts as one allocation and no free, even if the block moves or the old one is released.
    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        noteFree (p);
        __libc_free (p);
    }
}
#endif

namespace
{
// operator new counts once itself, so it must not go through the counting malloc again.
inline void* rawMalloc (std::size_t size) noexcept
{
#if QUIBE_COUNT_MALLOC
    return __libc_malloc (size);
#else
    return std::malloc (size);
#endif
}

inline void rawFree (void* p) noexcept
{
#if QUIBE_COUNT_MALLOC
    __libc_free (p);
#else
    std::free (p);
#endif
}
} // namespace

void* operator new (std::size_t size)
{
    noteAllocation();
    // operator new must not return null for size 0, but malloc (0) may, so one byte is requested.
    if (void* p = rawMalloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return ::operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // Counted before the attempt, so a failed request counts as well.
    noteAllocation();
    return rawMalloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept
{
    return ::operator new (size, t);
}

void operator delete (void* p) noexcept
{
    noteFree (p);
    rawFree (p);
}

void operator delete[] (void* p) noexcept
{
    ::operator delete (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    ::operator delete (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    ::operator delete (p);
}

void* operator new (std::size_t size, std::align_val_t align)
{
    noteAllocation();
    void* p = nullptr;
    // posix_memalign needs at least pointer alignment, so an alignment of 4 is raised to 8 on a
    // 64-bit system. It isn't replaced above, so this request counts once. Its memory may go to
    // free, which lets the aligned delete share rawFree.
    if (posix_memalign (&p, std::max<std::size_t> ((std::size_t) align, sizeof (void*)), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

void* operator new[] (std::size_t size, std::align_val_t align)
{
    return ::operator new (size, align);
}

void operator delete (void* p, std::align_val_t) noexcept
{
    noteFree (p);
    rawFree (p);
}

void operator delete[] (void* p, std::align_val_t a) noexcept
{
    ::operator delete (p, a);
}
void operator delete (void* p, std::size_t, std::align_val_t a) noexcept
{
    ::operator delete (p, a);
}
void operator delete[] (void* p, std::size_t, std::align_val_t a) noexcept
{
    ::operator delete (p, a);
}

namespace zuv::test
{
AllocationCounter::AllocationCounter() noexcept
{
    // The totals are read before arming, so the difference starts at zero.
    startAllocations = allocationCount;
    startFrees = freeCount;
    armed = true;
}

AllocationCounter::~AllocationCounter() noexcept
{
    // The flag belongs to the thread, not to this object: when a nested counter ends, an outer one
    // stops counting too.
    armed = false;
}

std::size_t AllocationCounter::allocations() const noexcept
{
    return allocationCount - startAllocations;
}
std::size_t AllocationCounter::frees() const noexcept
{
    return freeCount - startFrees;
}

void AllocationCounter::pause() noexcept
{
    armed = false;
}
void AllocationCounter::resume() noexcept
{
    armed = true;
}

bool AllocationCounter::countsMalloc() noexcept
{
    return QUIBE_COUNT_MALLOC != 0;
}
} // namespace zuv::test
