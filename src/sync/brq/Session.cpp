#include "sync/brq/Session.h"

#include <chrono>

namespace brq
{
Session::Session (Config config) : cfg (std::move (config))
{
    publish ({ cfg.tempo, 0.0, now() });
}

Session::~Session()
{
    stop();
}

bool Session::start()
{
    if (running.load())
        return true;

    const std::lock_guard<std::mutex> lock (mutex);
    error = "the sync network is not available in this build";
    return false;
}

void Session::stop()
{
    if (! running.load())
        return;

    running.store (false);
    peerCount.store (0);
    unreachableCount.store (0);
}

void Session::setTempo (double bpm)
{
    if (! (bpm > 0.0))
        return;

    const std::lock_guard<std::mutex> lock (mutex);
    const auto old = captureTimeline();
    const auto t = now();
    cfg.tempo = bpm;
    publish ({ bpm, old.beatAt (t), t });
}

int64_t Session::now() noexcept
{
    using namespace std::chrono;
    return duration_cast<microseconds> (steady_clock::now().time_since_epoch()).count();
}

void Session::publish (const Timeline& timeline) noexcept
{
    sequence.fetch_add (1, std::memory_order_acq_rel);
    publishedTempo.store (timeline.tempo, std::memory_order_relaxed);
    publishedBeat.store (timeline.beat, std::memory_order_relaxed);
    publishedBeatTime.store (timeline.beatTime, std::memory_order_relaxed);
    sequence.fetch_add (1, std::memory_order_release);
}

Timeline Session::captureTimeline() const noexcept
{
    // A bounded number of tries: a preempted writer must not stall the audio thread.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;

        Timeline t { publishedTempo.load (std::memory_order_relaxed), publishedBeat.load (std::memory_order_relaxed),
                     publishedBeatTime.load (std::memory_order_relaxed) };
        std::atomic_thread_fence (std::memory_order_acquire);

        if (sequence.load (std::memory_order_relaxed) == before)
            return t;
    }

    return lastGood;
}

std::vector<std::string> Session::peerNames() const
{
    return {};
}

std::vector<std::string> Session::unreachableNames() const
{
    return {};
}

std::string Session::lastError() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return error;
}
} // namespace brq
