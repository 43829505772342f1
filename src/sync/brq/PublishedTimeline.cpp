/*
 * Hands a timeline from one writer to readers that take no lock. publish rewrites both copies in
 * turn, and capture alternates between them through tryRead until one comes out whole. Each whole
 * read is also kept per thread, as the answer for a later capture whose tries all fail.
 */
#include "sync/brq/PublishedTimeline.h"

namespace brq
{
namespace
{
/** The last timeline this thread read whole, and from which publisher. */
struct LastGood
{
    const void* owner = nullptr;
    Timeline timeline;
};

thread_local LastGood lastGood;
} // namespace

void PublishedTimeline::publish (const Timeline& t) noexcept
{
    for (auto& c : copies)
    {
        // From 4, the counter goes to 5 while the fields change and to 6 after them.
        c.sequence.fetch_add (1, std::memory_order_acq_rel);
        std::atomic_thread_fence (std::memory_order_release);
        c.tempo.store (t.tempo, std::memory_order_relaxed);
        c.beat.store (t.beat, std::memory_order_relaxed);
        c.beatTime.store (t.beatTime, std::memory_order_relaxed);
        c.sequence.fetch_add (1, std::memory_order_release);
    }
}

bool PublishedTimeline::tryRead (const Copy& c, Timeline& out) const noexcept
{
    const auto before = c.sequence.load (std::memory_order_acquire);
    if ((before & 1u) != 0)
        return false;
    out.tempo = c.tempo.load (std::memory_order_relaxed);
    out.beat = c.beat.load (std::memory_order_relaxed);
    out.beatTime = c.beatTime.load (std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_acquire);
    // A changed counter means a write overlapped the loads, so out may mix two timelines.
    return c.sequence.load (std::memory_order_relaxed) == before;
}

Timeline PublishedTimeline::capture() const noexcept
{
    Timeline t;
    for (int attempt = 0; attempt < kMaxTries; ++attempt)
    {
        if (tryRead (copies[attempt & 1], t))
        {
            lastGood.owner = this;
            lastGood.timeline = t;
            return t;
        }
    }

    // Another publisher's timeline is never handed out; without a match the result has tempo 0,
    // which means no tempo.
    if (lastGood.owner == this)
        return lastGood.timeline;
    return {};
}

void PublishedTimeline::holdCopyForTest (int copy, bool held) noexcept
{
    auto& c = copies[copy & 1];
    const bool odd = (c.sequence.load() & 1u) != 0;
    if (odd != held)
        c.sequence.fetch_add (1);
}
} // namespace brq
