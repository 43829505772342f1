#pragma once

#include "sync/brq/Wire.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brq
{
/** An IPv4 address and port, both in host order. */
struct Endpoint
{
    uint32_t ip = 0;
    uint16_t port = 0;

    bool operator== (const Endpoint&) const = default;
};

/** A message to send: to the group, or to destination. */
struct Outgoing
{
    bool toGroup = false;
    Endpoint destination;
    Message message;
};

/** The protocol state of one node: its share of the network timeline, the peers it hears with
    their clock offsets, and the nodes that ping it without announcing. It does no input or
    output and reads no clock; every call brings the time. Not thread-safe.

    Nothing on the network is authenticated, so everything that arrives is treated as possibly
    hostile: tables are capped, replies are rate-limited per source, records answer only to the
    address they were learnt from, and values that would make the time arithmetic overflow are
    never used for joining, adopting or following. */
class Core
{
public:
    struct Sample
    {
        int64_t rtt = 0;
        int64_t offset = 0; ///< the peer's clock minus this node's clock
        int64_t time = 0;
    };

    struct Peer
    {
        std::string name; ///< already cleaned for display
        uint32_t ip = 0;
        uint16_t port = 0;
        int64_t lastSeen = 0;
        int64_t firstSeen = 0;
        bool announced = false;
        Announce announce;
        int64_t announceTime = 0;
        std::vector<Sample> samples;
        uint32_t pingSeq = 0;
        int64_t lastPing = 0;
        int32_t pingsSent = 0;
    };

    struct Pinger
    {
        uint32_t ip = 0;
        uint16_t port = 0;
        int64_t lastSeen = 0;
    };

    static constexpr int64_t kFreshUs = 4'000'000;
    static constexpr int64_t kExpiryUs = 2'000'000;
    static constexpr int64_t kUnreachableAfterUs = 1'500'000;
    static constexpr int64_t kAnnounceIntervalUs = 250'000;
    static constexpr int64_t kFastPingIntervalUs = 50'000;
    static constexpr int64_t kSlowPingIntervalUs = 250'000;
    static constexpr int64_t kSessionTieUs = 1000;
    static constexpr int kSyncedSamples = 3;

    static constexpr size_t kMaxPeers = 64;
    static constexpr size_t kMaxPingers = 32;
    static constexpr size_t kMaxSamples = 32;
    static constexpr int64_t kMaxRoundTripUs = 1'000'000;
    /** Announces caused by newcomers are at least this far apart. */
    static constexpr int64_t kMinTriggeredAnnounceGapUs = 50'000;
    /** At most one Pong per source address in this time. */
    static constexpr int64_t kMinReplyGapUs = 20'000;
    /** Limits of what a real node can send; anything beyond is not followed. */
    static constexpr int64_t kMaxClockUs = int64_t (1) << 61;
    static constexpr int64_t kMaxSessionAgeUs = int64_t (10) * 366 * 24 * 3600 * 1'000'000;
    static constexpr int64_t kMaxBeatTimeSkewUs = 60'000'000;
    static constexpr double kMaxBeat = 1.0e12;
    static constexpr uint64_t kMaxTempoVersion = uint64_t (1) << 48;

    Core (uint64_t id, uint64_t sessionId, std::string name, double tempo, uint16_t port, int64_t now);

    std::vector<Outgoing> receive (const Message& message, Endpoint from, int64_t now);
    std::vector<Outgoing> tick (int64_t now);
    void setTempo (double tempo, int64_t now);

    int numPeers() const;
    std::vector<std::string> peerNames() const;
    std::vector<std::string> unreachableNames() const;
    /** The length of unreachableNames(), without building it. */
    int numUnreachable() const noexcept;
    Outgoing bye() const;
    uint64_t reference (int64_t now) const;

    /** This node's timeline extrapolated to t. */
    double beatAt (int64_t t) const noexcept;

    uint64_t id;
    std::string name;
    uint16_t port;
    uint64_t sessionId;
    int64_t sessionStart;
    uint64_t tempoVersion = 0;
    uint64_t tempoAuthor;
    double tempo;
    double beat = 0.0;
    int64_t beatTime;
    int64_t lastAnnounce = 0;
    bool dirty = true;
    /** A newcomer was heard: an Announce is wanted, sent no sooner than the gap allows. */
    bool triggered = false;
    std::map<uint64_t, Peer> peers;
    std::map<uint64_t, Pinger> pingers;
    /** The time of the latest receive or tick; the counts and name lists are measured at it. */
    int64_t now;

private:
    struct ReplySlot
    {
        Endpoint source;
        int64_t lastReply = 0;
        bool used = false;
    };

    void consider (uint64_t sender, int64_t now);
    void follow (const Peer& peer, int64_t now);
    void adopt (const Peer& peer, int64_t now);
    bool mayReply (Endpoint source, int64_t now);

    bool isFresh (const Sample& s, int64_t t) const noexcept { return t - s.time <= kFreshUs; }
    bool isSynced (const Peer& p, int64_t t) const noexcept;
    bool isUnreachable (const Peer& p) const noexcept;
    bool matches (const Peer& p, int64_t t) const noexcept;
    int64_t offsetOf (const Peer& p, int64_t t) const noexcept;
    bool plausible (const Announce& a, int64_t offset, int64_t t) const noexcept;

    std::array<ReplySlot, kMaxPeers + kMaxPingers> replies {};
};

/** A name from the network made fit to show: invalid UTF-8 and control characters cut out. */
std::string cleanName (const std::string& raw);

/** "a.b.c.d" for an address in host order. */
std::string dottedAddress (uint32_t ip);
} // namespace brq
