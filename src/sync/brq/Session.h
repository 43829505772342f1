#pragma once

#include "sync/brq/PublishedTimeline.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brq
{
struct Outgoing;

/** One node of the tempo sync network.

    Threads: start, stop and setTempo belong to the owner's thread; the session thread (while
    running) serves the sockets and publishes the timeline; captureTimeline may be called from any
    thread, the audio thread included, and never blocks. */
class Session
{
public:
    struct Config
    {
        std::string name = "BRQ";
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

    /** Leaves the network (sending a Bye); keeps the last timeline and tempo. */
    void stop();

    bool isRunning() const noexcept { return running.load(); }

    /** Makes this node the tempo author (running) or stores the tempo for the next start. */
    void setTempo (double bpm);

    /** The steady clock in microseconds. */
    static int64_t now() noexcept;

    /** The published timeline, read without blocking. [audio thread] */
    Timeline captureTimeline() const noexcept;

    std::vector<std::string> peerNames() const;
    std::vector<std::string> unreachableNames() const;
    std::string lastError() const;

    /** The unicast port while running, else 0. */
    uint16_t localPort() const;

    const Config& config() const noexcept;

    std::atomic<int32_t> peerCount { 0 };
    std::atomic<int32_t> unreachableCount { 0 };

private:
    struct Impl;

    void run();
    void publishCore();
    void sendAll (const std::vector<Outgoing>& messages);

    std::unique_ptr<Impl> impl;
    std::atomic<bool> running { false };
    PublishedTimeline timeline;
};
} // namespace brq
