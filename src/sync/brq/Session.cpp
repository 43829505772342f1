/*
 * Runs one node: start opens the sockets, builds a Core and launches a thread that moves datagrams
 * between the two. Each pass of run feeds at most one decoded message to the Core, ticks it,
 * publishes its timeline and counts, and sends what it returned. The mutex guards the Core, which
 * the owner's calls share with the thread, and it also serialises the timeline's writers. stop
 * joins the thread before it says Bye and drops the Core.
 */
#include "sync/brq/Session.h"

#include "sync/brq/Core.h"
#include "sync/brq/RandomId.h"
#include "sync/brq/UdpSocket.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>

namespace brq
{
// The sockets and group need no lock: they are set up before the thread starts, and the sockets
// are closed only when no thread is running.
struct Session::Impl
{
    Config config;
    Endpoint group;
    UdpSocket multicast;
    UdpSocket unicast;
    // Null while stopped; setTempo and the getters test it under the mutex to tell the two states
    // apart.
    std::unique_ptr<Core> core;
    mutable std::mutex mutex;
    std::thread thread;
    std::atomic<bool> stopFlag { false };
    std::string lastError;
    // The tempo the next Core starts with; while a Core exists, its own tempo counts instead.
    double storedTempo = 120.0;
};

namespace
{
constexpr size_t kReceiveBytes = 1500;
// Bounds each wait, so on a silent network tick still runs about every 10 ms and a stop request is
// noticed as quickly.
constexpr int kWaitMs = 10;

/** Each socket takes only what belongs on it: the group's Announces and Byes, or the
    unicast Pings and Pongs. */
bool belongsOn (const Message& m, bool onMulticast) noexcept
{
    const bool groupMessage = std::holds_alternative<Announce> (m.body) || std::holds_alternative<Bye> (m.body);
    return groupMessage == onMulticast;
}
} // namespace

Session::Session (Config config)
    : impl (std::make_unique<Impl>())
{
    impl->config = std::move (config);
    impl->storedTempo = impl->config.tempo;
    // Gives captureTimeline a running beat before the first start.
    timeline.publish ({ impl->config.tempo, 0.0, now() });
}

Session::~Session()
{
    stop();
}

const Session::Config& Session::config() const noexcept
{
    return impl->config;
}

int64_t Session::now() noexcept
{
    using namespace std::chrono;
    return duration_cast<microseconds> (steady_clock::now().time_since_epoch()).count();
}

Timeline Session::captureTimeline() const noexcept
{
    return timeline.capture();
}

void Session::publishCore()
{
    // Called with the mutex held, so writers never overlap.
    const auto& c = *impl->core;
    timeline.publish ({ c.tempo, c.beat, c.beatTime });
    // The counts are stored apart from the timeline, so a reader may briefly see a new timeline
    // beside old counts.
    peerCount.store (c.numPeers());
    unreachableCount.store (c.numUnreachable());
}

bool Session::start()
{
    if (running.load())
        return true;

    auto& m = *impl;
    std::string error;
    uint32_t groupIp = 0;
    bool ok = UdpSocket::parseIPv4 (m.config.group, groupIp);
    if (! ok)
        error = "bad multicast group " + m.config.group;
    else
        ok = m.multicast.openMulticast (m.config.group, m.config.port, error) && m.unicast.openUnicast (error);

    {
        const std::lock_guard<std::mutex> lock (m.mutex);
        m.lastError = ok ? std::string() : error;
    }

    if (! ok)
    {
        // The multicast socket may be open already when the unicast one fails, so both are closed.
        m.multicast.close();
        m.unicast.close();
        return false;
    }

    m.group = { groupIp, m.config.port };

    {
        const std::lock_guard<std::mutex> lock (m.mutex);
        const auto nodeId = randomId();
        const auto sessionId = randomId();
        // The Core is given the unicast port, which is known only once that socket is bound.
        m.core = std::make_unique<Core> (nodeId, sessionId, m.config.name, m.storedTempo, m.unicast.localPort(), now());
        publishCore();
    }

    // An earlier stop leaves the flag set, which would end the new thread's loop at once.
    m.stopFlag.store (false);
    running.store (true);
    try
    {
        m.thread = std::thread ([this] { run(); });
    }
    catch (const std::system_error& e)
    {
        // Out of threads: leave the network as if start had never got this far.
        running.store (false);
        const std::lock_guard<std::mutex> lock (m.mutex);
        m.lastError = std::string ("thread: ") + e.what();
        m.core.reset();
        m.multicast.close();
        m.unicast.close();
        peerCount.store (0);
        unreachableCount.store (0);
        return false;
    }
    return true;
}

void Session::run()
{
    auto& m = *impl;
    uint8_t buffer[kReceiveBytes];
    bool multicastFirst = true;

    while (! m.stopFlag.load())
    {
        // Alternate which socket is served first so a flood on one cannot starve the other.
        auto* first = multicastFirst ? &m.multicast : &m.unicast;
        auto* second = multicastFirst ? &m.unicast : &m.multicast;
        multicastFirst = ! multicastFirst;

        if (auto* ready = UdpSocket::wait (*first, *second, kWaitMs))
        {
            Endpoint from;
            const auto got = ready->receive (buffer, sizeof buffer, from);
            const auto arrived = now(); // before the lock, so waiting for it cannot skew a clock sample
            // Skips failures (-1) and empty datagrams (0) alike; the tick below still runs.
            if (got > 0)
            {
                if (auto message = decode (buffer, (size_t) got); message && belongsOn (*message, ready == &m.multicast))
                {
                    std::vector<Outgoing> replies;
                    {
                        const std::lock_guard<std::mutex> lock (m.mutex);
                        // Replies are gathered under the lock but sent after it, so a send never
                        // holds up setTempo or the getters.
                        replies = m.core->receive (*message, from, arrived);
                        publishCore();
                    }
                    // A Pong leaves at once: any delay here would count as network delay at the pinger.
                    sendAll (replies);
                }
            }
        }

        std::vector<Outgoing> due;
        {
            const std::lock_guard<std::mutex> lock (m.mutex);
            due = m.core->tick (now());
            publishCore();
        }
        sendAll (due);
    }
}

// Group messages leave through the unicast socket too, so their source port is the one where this
// node takes Pings and Pongs. A failed send is dropped, like a datagram lost on the way.
void Session::sendAll (const std::vector<Outgoing>& messages)
{
    for (const auto& o : messages)
    {
        const auto bytes = encode (o.message);
        (void) impl->unicast.sendTo (bytes.data(), bytes.size(), o.toGroup ? impl->group : o.destination);
    }
}

void Session::stop()
{
    if (! running.load())
        return;

    auto& m = *impl;
    m.stopFlag.store (true);
    // Joined before the mutex is taken: run needs that mutex to finish its pass, so joining while
    // holding it could deadlock. After the join no other message can follow the Bye.
    if (m.thread.joinable())
        m.thread.join();

    {
        const std::lock_guard<std::mutex> lock (m.mutex);
        const auto bytes = encode (m.core->bye().message);
        (void) m.unicast.sendTo (bytes.data(), bytes.size(), m.group);
        // The Core's tempo may differ from the configured one, and the next start continues with
        // it.
        m.storedTempo = m.core->tempo;
        timeline.publish ({ m.core->tempo, m.core->beat, m.core->beatTime });
        m.core.reset();
    }

    m.multicast.close();
    m.unicast.close();
    running.store (false);
    peerCount.store (0);
    unreachableCount.store (0);
}

void Session::setTempo (double bpm)
{
    // The negated comparison also turns away NaN, for which bpm > 0.0 is false.
    if (! (bpm > 0.0) || ! std::isfinite (bpm))
        return;

    auto& m = *impl;
    const std::lock_guard<std::mutex> lock (m.mutex);
    if (m.core != nullptr)
    {
        m.core->setTempo (bpm, now());
        publishCore();
        return;
    }

    m.storedTempo = bpm;
    const auto old = timeline.capture();
    const auto t = now();
    // Anchors the new tempo at the beat reached under the old one, so the beat does not jump. With
    // beat 10 at 120 bpm, three seconds later old.beatAt gives 10 + 3'000'000 * 120 / 60'000'000 =
    // 16, and the new tempo counts on from 16.
    timeline.publish ({ bpm, old.beatAt (t), t });
}

std::vector<std::string> Session::peerNames() const
{
    // May wait for the session thread, unlike captureTimeline, so this is no call for the audio
    // thread.
    const std::lock_guard<std::mutex> lock (impl->mutex);
    return impl->core != nullptr ? impl->core->peerNames() : std::vector<std::string> {};
}

std::vector<std::string> Session::unreachableNames() const
{
    const std::lock_guard<std::mutex> lock (impl->mutex);
    return impl->core != nullptr ? impl->core->unreachableNames() : std::vector<std::string> {};
}

std::string Session::lastError() const
{
    const std::lock_guard<std::mutex> lock (impl->mutex);
    return impl->lastError;
}

uint16_t Session::localPort() const
{
    const std::lock_guard<std::mutex> lock (impl->mutex);
    return impl->core != nullptr ? impl->core->port : 0;
}
} // namespace brq
