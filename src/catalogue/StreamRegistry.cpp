/*
 * Keeps a list of streams and runs a watchdog thread that cancels those whose deadline has passed.
 * Adding a stream yields a Registration, which takes the entry off the list when it is destroyed
 * or assigned over; it points back to the registry, so the registry must outlive it. One mutex
 * guards the list and the closed flag. It is also held during a cancel, so a stream cannot leave
 * the list, and then be destroyed, halfway through.
 */
#include "catalogue/StreamRegistry.h"

#include <algorithm>
#include <utility>

namespace zuv::beatport
{
StreamRegistry::Registration::Registration (StreamRegistry* o, std::shared_ptr<Entry> e)
    : owner (o)
    , entry (std::move (e))
{
}

StreamRegistry::Registration::Registration (Registration&& other) noexcept
    : owner (std::exchange (other.owner, nullptr))
    , entry (std::move (other.entry))
{
}

StreamRegistry::Registration& StreamRegistry::Registration::operator= (Registration&& other) noexcept
{
    // Without this check a self-move would take a live stream off the list.
    if (this != &other)
    {
        leave();
        owner = std::exchange (other.owner, nullptr);
        entry = std::move (other.entry);
    }
    return *this;
}

StreamRegistry::Registration::~Registration()
{
    leave();
}

void StreamRegistry::Registration::leave()
{
    if (owner != nullptr && entry != nullptr)
        owner->remove (entry);

    owner = nullptr;
}

// The thread is the last member declared, so the mutex, list and flag that watch() uses exist
// before it starts.
StreamRegistry::StreamRegistry()
    : watchdog ([this] { watch(); })
{
}

StreamRegistry::~StreamRegistry()
{
    // Ends the loop in watch(); without it the join would never return.
    close();
    watchdog.join();
}

StreamRegistry::Registration StreamRegistry::add (juce::WebInputStream& stream, Clock::time_point deadline)
{
    auto entry = std::make_shared<Entry>();
    entry->stream = &stream;
    entry->deadline = deadline;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (closed)
        {
            entry->cancelled = true;
            stream.cancel();
            // The null owner marks an entry that never joined the list, so leave() has nothing to
            // remove.
            return { nullptr, std::move (entry) };
        }

        entries.push_back (entry);
    }

    // The new deadline may be earlier than the one the watchdog is sleeping towards, so it must
    // work out its wait again.
    wake.notify_all();
    return { this, std::move (entry) };
}

void StreamRegistry::remove (const std::shared_ptr<Entry>& entry)
{
    const std::lock_guard<std::mutex> lock (mutex);
    entries.erase (std::remove (entries.begin(), entries.end(), entry), entries.end());
}

void StreamRegistry::close()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        closed = true;

        // exchange returns the old flag, so a stream the watchdog has already cancelled is not
        // cancelled twice.
        for (auto& e : entries)
            if (! e->cancelled.exchange (true))
                e->stream->cancel();
    }

    wake.notify_all();
}

bool StreamRegistry::isClosed() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return closed;
}

void StreamRegistry::watch()
{
    std::unique_lock<std::mutex> lock (mutex);

    while (! closed)
    {
        auto next = Clock::time_point::max();
        for (const auto& e : entries)
            if (! e->cancelled)
                next = std::min (next, e->deadline);

        // max() means that no stream is left to time out, so only add() or close() needs to end
        // this wait.
        if (next == Clock::time_point::max())
            wake.wait (lock);
        else
            wake.wait_until (lock, next);

        const auto now = Clock::now();
        // Runs after any wake-up, even a spurious one: streams not yet due are passed over and the
        // loop waits again.
        for (auto& e : entries)
            if (e->deadline <= now && ! e->cancelled.exchange (true))
                e->stream->cancel();
    }
}
} // namespace zuv::beatport
