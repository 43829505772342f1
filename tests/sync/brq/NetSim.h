#pragma once

#include "sync/brq/Core.h"

#include <cmath>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace brq::test
{
/** A deterministic network of protocol cores. Time is the simulation's true time in
    microseconds; each node reads its own clock, which has an offset and a drift. Datagrams go
    through the real encoder and decoder and travel over one-way links with delay, jitter,
    loss and cuts. Every node ticks every 10 ms and after each datagram, as the session does. */
class NetSim
{
public:
    struct Link
    {
        int64_t delayUs = 1000;
        int64_t jitterUs = 0;
        double loss = 0.0;
        bool cut = false;        ///< nothing passes
        bool unicastCut = false; ///< only the group's datagrams pass
    };

    struct Node
    {
        std::unique_ptr<Core> core;
        Endpoint address;
        int64_t clockOffsetUs = 0;
        double drift = 0.0; ///< e.g. 50e-6 for a clock 50 ppm fast
        bool running = true;

        int64_t clock (int64_t trueUs) const { return clockOffsetUs + trueUs + (int64_t) std::llround ((double) trueUs * drift); }
    };

    explicit NetSim (uint64_t seed = 1)
        : random (seed)
    {
    }

    /** Starts a node now. Ids and session ids are given so tests can say who should win. */
    int add (uint64_t id, uint64_t sessionId, double tempo, int64_t clockOffsetUs = 0, double drift = 0.0)
    {
        Node n;
        n.address = { 0x0A000000u + (uint32_t) nodes.size() + 1, (uint16_t) (40000 + nodes.size()) };
        n.clockOffsetUs = clockOffsetUs;
        n.drift = drift;
        n.core = std::make_unique<Core> (id, sessionId, "node " + std::to_string (id), tempo, n.address.port, n.clock (now));
        nodes.push_back (std::move (n));
        return (int) nodes.size() - 1;
    }

    Link& link (int from, int to) { return links[{ from, to }]; }

    /** Sets both directions. */
    void setLinks (int a, int b, const Link& l)
    {
        link (a, b) = l;
        link (b, a) = l;
    }

    Core& core (int i) { return *nodes[(size_t) i].core; }
    Node& node (int i) { return nodes[(size_t) i]; }
    int64_t localNow (int i) const { return nodes[(size_t) i].clock (now); }

    void setTempo (int i, double bpm) { core (i).setTempo (bpm, localNow (i)); }

    /** Leaves the network, saying Bye or (silently) not. */
    void leave (int i, bool sayBye)
    {
        if (sayBye)
            send (i, core (i).bye());
        nodes[(size_t) i].running = false;
    }

    /** Runs until true time reaches untilUs; calls probe every 10 ms if given. */
    template <typename Probe> void runUntil (int64_t untilUs, Probe&& probe)
    {
        while (now < untilUs)
        {
            const auto nextTick = (now / kTickUs + 1) * kTickUs;
            while (! events.empty() && events.top().at <= nextTick)
            {
                auto e = events.top();
                events.pop();
                now = e.at;
                deliver (e);
            }
            now = nextTick;
            for (int i = 0; i < (int) nodes.size(); ++i)
                if (nodes[(size_t) i].running)
                    sendAll (i, core (i).tick (localNow (i)));
            probe();
        }
    }

    void runUntil (int64_t untilUs)
    {
        runUntil (untilUs, [] {});
    }

    void runFor (int64_t us) { runUntil (now + us); }

    /** How far node a's beat is ahead of node b's at this true moment, in milliseconds of b's tempo. */
    double phaseErrorMs (int a, int b)
    {
        const double beatA = core (a).beatAt (localNow (a));
        const double beatB = core (b).beatAt (localNow (b));
        return (beatA - beatB) * 60'000.0 / core (b).tempo;
    }

    int64_t now = 0;
    static constexpr int64_t kTickUs = 10'000;

private:
    struct Event
    {
        int64_t at;
        uint64_t order;
        int to;
        Endpoint from;
        std::vector<uint8_t> bytes;

        bool operator> (const Event& o) const { return at != o.at ? at > o.at : order > o.order; }
    };

    double uniform() { return (double) (random() >> 11) * (1.0 / 9007199254740992.0); }

    void deliver (const Event& e)
    {
        auto& n = nodes[(size_t) e.to];
        if (! n.running)
            return;
        const auto message = decode (e.bytes.data(), e.bytes.size());
        if (! message)
            return;
        sendAll (e.to, n.core->receive (*message, e.from, localNow (e.to)));
        sendAll (e.to, n.core->tick (localNow (e.to)));
    }

    void sendAll (int from, const std::vector<Outgoing>& out)
    {
        for (const auto& o : out)
            send (from, o);
    }

    void send (int from, const Outgoing& o)
    {
        const auto bytes = encode (o.message);
        for (int to = 0; to < (int) nodes.size(); ++to)
        {
            const bool addressed = o.toGroup || nodes[(size_t) to].address == o.destination;
            if (! addressed || ! nodes[(size_t) to].running)
                continue;
            if (to == from)
            {
                if (o.toGroup) // multicast loopback
                    push (from, to, bytes, 0);
                continue;
            }
            const auto& l = link (from, to);
            if (l.cut || (l.unicastCut && ! o.toGroup))
                continue;
            if (l.loss > 0.0 && uniform() < l.loss)
                continue;
            const auto jitter = l.jitterUs > 0 ? (int64_t) (uniform() * (double) l.jitterUs) : 0;
            push (from, to, bytes, l.delayUs + jitter);
        }
    }

    void push (int from, int to, const std::vector<uint8_t>& bytes, int64_t delay)
    {
        events.push ({ now + delay, order++, to, nodes[(size_t) from].address, bytes });
    }

    std::vector<Node> nodes;
    std::map<std::pair<int, int>, Link> links;
    std::priority_queue<Event, std::vector<Event>, std::greater<>> events;
    std::mt19937_64 random;
    uint64_t order = 0;
};
} // namespace brq::test
