/*
 * Gives the core tests one Core, a hand-driven clock t and helpers that play remote nodes.
 * Messages go to core.receive at time t and its replies come back to the test; in the fixture,
 * syncClock is what moves t, and otherwise the test does.
 */
#pragma once

#include "sync/brq/Core.h"

#include <algorithm>

namespace brq::test
{
/** One core under test and hand-made remote nodes talking to it. */
struct CoreFixture
{
    static constexpr uint32_t kIp = 0x0A000001; // 10.0.0.1

    // Id 500, session 5000, tempo 120, port 4000; the start time equals t, so the session's age is
    // 0 at first.
    Core core { 500, 5000, "me", 120.0, 4000, 1'000'000 };
    int64_t t = 1'000'000;

    static Endpoint addressOf (uint64_t id) { return { kIp + (uint32_t) id, (uint16_t) (7000 + id) }; }

    static Announce announceOf (uint64_t id, uint64_t sessionId, int64_t age, int64_t beatTime)
    {
        Announce a;
        a.port = addressOf (id).port;
        a.name = "node " + std::to_string (id);
        a.sessionId = sessionId;
        a.sessionAge = age;
        a.tempoVersion = 0;
        a.tempoAuthor = id;
        a.tempo = 120.0;
        a.beat = 0.0;
        a.beatTime = beatTime;
        a.sendTime = beatTime;
        return a;
    }

    std::vector<Outgoing> send (uint64_t id, Message::Body body, Endpoint from)
    {
        return core.receive ({ id, std::move (body) }, from, t);
    }

    std::vector<Outgoing> announce (uint64_t id, const Announce& a) { return send (id, a, addressOf (id)); }

    /** Three Pongs with the given round trip and clock offset (peer minus core), so the peer is synced. */
    void syncClock (uint64_t id, int64_t rtt = 1000, int64_t offset = 0, int count = 3)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto sent = t;
            t += rtt;
            // Halfway through the trip the remote clock reads sent + rtt / 2 + offset, so for an
            // even rtt the core works out exactly offset. In all, t moves on by count * rtt.
            send (id, Pong { (uint32_t) i + 1, sent, sent + rtt / 2 + offset }, addressOf (id));
        }
    }

    static size_t countAnnounces (const std::vector<Outgoing>& out)
    {
        return (size_t) std::count_if (out.begin(), out.end(),
                                       [] (const Outgoing& o) { return std::holds_alternative<Announce> (o.message.body); });
    }
};
} // namespace brq::test
