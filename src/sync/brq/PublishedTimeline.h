#pragma once

#include <atomic>
#include <cstdint>

namespace brq
{
/** A session's shared timeline: the beat at time t (microseconds of the session clock) is
    beat + (t - beatTime) * tempo / 60'000'000. A tempo of 0 or less means no tempo. */
struct Timeline
{
    double tempo = 0.0;
    double beat = 0.0;
    int64_t beatTime = 0;

    double beatAt (int64_t timeUs) const noexcept { return beat + (double) (timeUs - beatTime) * tempo / 60'000'000.0; }
};

/** One writer, any number of readers that never wait.

    The timeline is kept twice, each copy behind its own sequence counter (odd while written),
    and the writer finishes one copy before it starts the other. A reader tries the copies in
    turn for a bounded number of rounds: a writer preempted in the middle of one copy leaves
    the other one whole. Should every try fail (a writer publishing nonstop), the reader
    returns the last timeline it read whole on its own thread. */
class PublishedTimeline
{
public:
    static constexpr int kMaxTries = 8;

    /** Writers are serialised by the owner. */
    void publish (const Timeline& timeline) noexcept;

    /** Lock-free and allocation-free; safe on the audio thread. */
    Timeline capture() const noexcept;

    /** For tests: leaves a copy looking as if its writer stopped half-way (true) or finished. */
    void holdCopyForTest (int copy, bool held) noexcept;

private:
    struct Copy
    {
        std::atomic<uint32_t> sequence { 0 };
        std::atomic<double> tempo { 0.0 };
        std::atomic<double> beat { 0.0 };
        std::atomic<int64_t> beatTime { 0 };
    };

    bool tryRead (const Copy& c, Timeline& out) const noexcept;

    Copy copies[2];
};
} // namespace brq
