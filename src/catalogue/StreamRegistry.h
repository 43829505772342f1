#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zuv::beatport
{
/** The open network streams of one client, each with its deadline, so that they can be stopped
    from outside the thread that reads them.

    A stream blocks its pool thread inside libcurl while it connects or reads; cancelling it from
    another thread makes that read return within about a second. The registry's own thread
    cancels a stream when its deadline passes (libcurl's connect and low-speed limits alone let a
    server that sends 200 bytes a second hold a thread for ever), and close() cancels every
    stream at once and refuses new ones, so a client being destroyed waits for nothing.

    Threads: add() and leaving run on the threads that own the streams; close() on the owner
    (the client's destructor). The lock is held only to change the list or to cancel. */
class StreamRegistry
{
public:
    using Clock = std::chrono::steady_clock;

    StreamRegistry();
    ~StreamRegistry();

    struct Entry
    {
        juce::WebInputStream* stream = nullptr;
        Clock::time_point deadline;
        std::atomic<bool> cancelled { false };
    };

    /** A stream's place in the registry; it leaves when this goes, which must happen before the
        stream is destroyed. */
    class Registration
    {
    public:
        Registration() = default;
        Registration (StreamRegistry* owner, std::shared_ptr<Entry> entry);
        Registration (Registration&& other) noexcept;
        Registration& operator= (Registration&& other) noexcept;
        ~Registration();

        /** True once the stream was cancelled (deadline or close()), or when it was refused
            because the registry was already closed. */
        bool wasCancelled() const noexcept { return entry == nullptr || entry->cancelled; }

    private:
        void leave();

        StreamRegistry* owner = nullptr;
        std::shared_ptr<Entry> entry;
    };

    /** Enters a stream that is about to connect. When the registry is closed the stream is
        cancelled at once and the registration says so. */
    [[nodiscard]] Registration add (juce::WebInputStream& stream, Clock::time_point deadline);

    /** Cancels every open stream and every later one. */
    void close();

    bool isClosed() const;

private:
    void remove (const std::shared_ptr<Entry>& entry);
    void watch();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::shared_ptr<Entry>> entries;
    bool closed = false;
    std::thread watchdog;
};
} // namespace zuv::beatport
