#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace brq
{
/** A session's shared timeline: the beat at time t (microseconds of the session clock) is
    beat + (t - beatTime) * tempo / 60'000'000. A tempo of 0 or less means no tempo. */
struct Timeline
{
    double tempo = 0.0;
    double beat = 0.0;
    int64_t beatTime = 0;

    double beatAt (int64_t timeUs) const noexcept
    {
        return beat + (double) (timeUs - beatTime) * tempo / 60'000'000.0;
    }
};

/** One node of the tempo sync network.

    Threads: start, stop and setTempo belong to the owner's thread; the session thread (while
    running) serves the sockets and publishes the timeline; captureTimeline may be called from any
    thread, the audio thread included, and never blocks. */
class Session
{
public:
    struct Config
    {
        std::string name;
        double tempo = 120.0;
        uint16_t port = 20850;
        std::string group = "239.255.66.82";
    };

    explicit Session (Config config);
    ~Session();

    Session (const Session&) = delete;
    Session& operator= (const Session&) = delete;

    /** Joins the network; true at once when already running. On failure lastError() says why. */
    bool start();

    /** Leaves the network; keeps the last timeline and tempo. */
    void stop();

    bool isRunning() const noexcept { return running.load(); }

    /** Makes this node the tempo author (running) or stores the tempo for the next start. */
    void setTempo (double bpm);

    /** The steady clock in microseconds. */
    static int64_t now() noexcept;

    /** The published timeline, read without blocking. */
    Timeline captureTimeline() const noexcept;

    std::vector<std::string> peerNames() const;
    std::vector<std::string> unreachableNames() const;
    std::string lastError() const;

    const Config& config() const noexcept { return cfg; }

    std::atomic<int32_t> peerCount { 0 };
    std::atomic<int32_t> unreachableCount { 0 };

private:
    void publish (const Timeline& timeline) noexcept;

    Config cfg;
    mutable std::mutex mutex;
    std::string error;
    std::atomic<bool> running { false };

    // Sequence lock: odd while the writer is publishing.
    std::atomic<uint32_t> sequence { 0 };
    std::atomic<double> publishedTempo { 0.0 };
    std::atomic<double> publishedBeat { 0.0 };
    std::atomic<int64_t> publishedBeatTime { 0 };
    mutable Timeline lastGood;
};
} // namespace brq
