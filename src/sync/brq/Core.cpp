/*
 * Keeps a shared beat, tempo and session among nodes on a network, without any input or output of
 * its own: the caller passes in messages and the time, and sends the messages that receive() and
 * tick() return. Announcements describe a node's session, while pings and pongs measure the offset
 * between two clocks. Once a peer has enough fresh samples, consider() decides whether to adopt
 * its state, follow its beat or leave it alone. Local changes set flags that the next tick() turns
 * into an announcement. Times are microseconds on the local clock unless they come from a peer's
 * message.
 */
#include "sync/brq/Core.h"

#include <cmath>
#include <limits>

namespace brq
{
namespace
{
constexpr double kMicrosPerMinute = 60'000'000.0;

// The strict bounds on both sides let sums and differences of accepted times be formed without
// overflow.
bool withinClock (int64_t t) noexcept
{
    return t > -Core::kMaxClockUs && t < Core::kMaxClockUs;
}
} // namespace

// Keeps only whole, valid UTF-8 characters that are not controls. After a bad sequence it moves on
// by a single byte, so a good character right behind it survives: the bytes E2 41 42 give "AB".
std::string cleanName (const std::string& raw)
{
    std::string out;
    out.reserve (raw.size());
    const auto* s = reinterpret_cast<const unsigned char*> (raw.data());
    const size_t n = raw.size();

    for (size_t i = 0; i < n;)
    {
        const unsigned c = s[i];
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80)
        {
            len = 1;
            cp = c;
        }
        else if (c >= 0xC2 && c <= 0xDF)
        {
            len = 2;
            cp = c & 0x1Fu;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            len = 3;
            cp = c & 0x0Fu;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            len = 4;
            cp = c & 0x07u;
        }
        else
        {
            ++i; // a stray continuation byte or a byte never used in UTF-8
            continue;
        }

        // The name ends inside this character. Its remaining continuation bytes are dropped one by
        // one by the branch for stray bytes.
        if (i + len > n)
        {
            ++i;
            continue;
        }

        bool good = true;
        for (size_t k = 1; k < len; ++k)
        {
            if ((s[i + k] & 0xC0u) != 0x80u)
            {
                good = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }

        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not characters.
        if (good && ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            good = false;

        if (! good)
        {
            ++i;
            continue;
        }

        // Line feeds and the Unicode line and paragraph separators count as controls here, so a
        // name stays on one line.
        const bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
        if (! control)
            out.append (raw, i, len);
        i += len;
    }

    return out;
}

// Expects the first part of the address in the top byte.
std::string dottedAddress (uint32_t ip)
{
    return std::to_string ((ip >> 24) & 0xFF) + "." + std::to_string ((ip >> 16) & 0xFF) + "." + std::to_string ((ip >> 8) & 0xFF)
           + "." + std::to_string (ip & 0xFF);
}

// A node begins in a session of its own, as the author of its tempo, and stays so until consider()
// finds a peer whose state takes precedence.
Core::Core (uint64_t id_, uint64_t sessionId_, std::string name_, double tempo_, uint16_t port_, int64_t now_)
    : id (id_)
    , name (std::move (name_))
    , port (port_)
    , sessionId (sessionId_)
    , sessionStart (now_)
    , tempoAuthor (id_)
    , tempo (tempo_)
    , beatTime (now_)
    , now (now_)
{
}

// The beat is stored as one anchor point (beat at beatTime) plus a tempo; at 120, 250000
// microseconds after the anchor add half a beat. Whoever changes the tempo must move the anchor
// first.
double Core::beatAt (int64_t t) const noexcept
{
    return beat + (double) (t - beatTime) * tempo / kMicrosPerMinute;
}

// Worked out anew from the samples' age on every call, so a peer that stops answering drops out of
// sync without any event.
bool Core::isSynced (const Peer& p, int64_t t) const noexcept
{
    if (! p.announced)
        return false;
    int fresh = 0;
    for (const auto& s : p.samples)
        if (isFresh (s, t))
            ++fresh;
    return fresh >= kSyncedSamples;
}

bool Core::matches (const Peer& p, int64_t t) const noexcept
{
    return isSynced (p, t) && p.announce.sessionId == sessionId && p.announce.tempoVersion == tempoVersion
           && p.announce.tempoAuthor == tempoAuthor;
}

// Peer clock minus local clock, taken from the fresh sample with the shortest round trip, since
// the offset can be wrong by at most half of that trip. The 0 for no fresh sample is not a
// measurement, so consider() checks isSynced() first.
int64_t Core::offsetOf (const Peer& p, int64_t t) const noexcept
{
    const Sample* best = nullptr;
    for (const auto& s : p.samples)
        if (isFresh (s, t) && (best == nullptr || s.rtt < best->rtt))
            best = &s;
    return best != nullptr ? best->offset : 0;
}

bool Core::plausible (const Announce& a, int64_t offset, int64_t t) const noexcept
{
    if (a.sessionAge < 0 || a.sessionAge > kMaxSessionAgeUs)
        return false;
    if (a.tempoVersion > kMaxTempoVersion)
        return false;
    // Written as a negated comparison so that a NaN beat is refused too.
    if (! (std::abs (a.beat) <= kMaxBeat))
        return false;
    if (! withinClock (a.beatTime) || ! withinClock (offset) || ! withinClock (t))
        return false;
    // t + offset is the present time on the peer's clock, and the announced beat time has to lie
    // near it.
    const auto skew = t + offset - a.beatTime;
    return skew >= -kMaxBeatTimeSkewUs && skew <= kMaxBeatTimeSkewUs;
}

// Limits replies per endpoint. A refused ping does not renew lastReply, so an endpoint that pings
// too fast still gets one reply per gap.
bool Core::mayReply (Endpoint source, int64_t t)
{
    ReplySlot* free = nullptr;
    ReplySlot* oldest = nullptr;
    for (auto& slot : replies)
    {
        if (slot.used && slot.source == source)
        {
            // A clock reading before lastReply does not block the reply; otherwise a step back in
            // time could silence it for long.
            if (t - slot.lastReply < kMinReplyGapUs && t >= slot.lastReply)
                return false;
            slot.lastReply = t;
            return true;
        }
        if (! slot.used)
        {
            if (free == nullptr)
                free = &slot;
        }
        else if (oldest == nullptr || slot.lastReply < oldest->lastReply)
            oldest = &slot;
    }

    auto* slot = free;
    // With no free slot, the oldest is reused only after its own gap has passed. Newcomers
    // therefore cannot push out an endpoint that is still being held back, and total replies per
    // gap are limited by the number of slots.
    if (slot == nullptr && oldest != nullptr && (t - oldest->lastReply >= kMinReplyGapUs || t < oldest->lastReply))
        slot = oldest;
    if (slot == nullptr)
        return false;

    *slot = { source, t, true };
    return true;
}

std::vector<Outgoing> Core::receive (const Message& message, Endpoint from, int64_t t)
{
    now = t;
    std::vector<Outgoing> out;
    // A node's own group messages can come back to it and must not make it its own peer.
    if (message.sender == id)
        return out;

    const auto sender = message.sender;

    if (const auto* a = std::get_if<Announce> (&message.body))
    {
        auto it = peers.find (sender);
        if (it == peers.end())
        {
            if (peers.size() >= kMaxPeers)
                return out;
            it = peers.emplace (sender, Peer {}).first;
        }
        else if (it->second.announced && it->second.ip != from.ip)
        {
            // Someone else claims a live node's id: the record keeps its address until it expires.
            return out;
        }

        auto& p = it->second;
        const bool first = ! p.announced;
        if (first)
            p.firstSeen = t;
        // A sender that pinged before it announced moves over to peers, so it is not counted in
        // both tables.
        pingers.erase (sender);
        p.name = cleanName (a->name);
        p.ip = from.ip;
        // Pings go to the announced port, and pongs are accepted only from there; the port this
        // packet came from is not used.
        p.port = a->port;
        p.lastSeen = t;
        p.announced = true;
        p.announce = *a;
        p.announceTime = t;
        if (first)
        {
            // Makes the next tick() ping the newcomer at once, while triggered brings our own
            // announcement forward.
            p.lastPing = 0;
            triggered = true;
        }
        consider (sender, t);
    }
    else if (const auto* ping = std::get_if<Ping> (&message.body))
    {
        const auto it = peers.find (sender);
        if (it == peers.end() || ! it->second.announced)
        {
            auto pit = pingers.find (sender);
            if (pit == pingers.end())
            {
                // When the table is full, an unknown pinger is neither recorded nor answered.
                if (pingers.size() >= kMaxPingers)
                    return out;
                pit = pingers.emplace (sender, Pinger {}).first;
            }
            // This node hears us, but we have no announcement from it, so it is listed as
            // unreachable until one arrives.
            pit->second = { from.ip, from.port, t };
        }

        if (! mayReply (from, t))
            return out;

        Outgoing o;
        o.toGroup = false;
        o.destination = from;
        o.message.sender = id;
        // The echoed send time lets the pinger work out the round trip without keeping a list of
        // open pings.
        o.message.body = Pong { ping->seq, ping->sendTime, t };
        out.push_back (std::move (o));
    }
    else if (const auto* pong = std::get_if<Pong> (&message.body))
    {
        const auto it = peers.find (sender);
        if (it == peers.end())
            return out;
        auto& p = it->second;
        if (from.ip != p.ip || from.port != p.port)
            return out;
        // sendTime is our own clock reading, echoed back; one later than t would give a negative
        // round trip.
        if (t < pong->sendTime || ! withinClock (pong->sendTime) || ! withinClock (pong->receiveTime) || ! withinClock (t))
            return out;
        const auto rtt = t - pong->sendTime;
        if (rtt >= kMaxRoundTripUs || rtt > kFreshUs)
            return out;

        const auto mid = (pong->sendTime + t) / 2; // both bounded above, so the sum cannot overflow
        // Assumes both directions took equally long: sent at 1000, back at 1400 and received at
        // 5200 on the peer's clock gives 5200 - 1200 = 4000.
        p.samples.push_back ({ rtt, pong->receiveTime - mid, t });
        std::erase_if (p.samples, [t] (const Sample& s) { return t - s.time > kFreshUs; });
        // Samples are appended as they arrive, so the front holds the oldest.
        if (p.samples.size() > kMaxSamples)
            p.samples.erase (p.samples.begin(), p.samples.begin() + (std::ptrdiff_t) (p.samples.size() - kMaxSamples));
        if (t > p.lastSeen)
            p.lastSeen = t;
        // This sample may be the one that completes the sync, so the stored announcement is
        // weighed again without waiting for the next.
        if (p.announced)
            consider (sender, t);
    }
    else if (std::holds_alternative<Bye> (message.body))
    {
        const auto it = peers.find (sender);
        // A goodbye counts only from the recorded address, so one sent from elsewhere under this
        // id removes nothing.
        if (it != peers.end() && it->second.ip == from.ip)
            peers.erase (it);
        const auto pit = pingers.find (sender);
        if (pit != pingers.end() && pit->second.ip == from.ip)
            pingers.erase (pit);
    }

    return out;
}

// Settles the session first and the tempo second, and corrects the beat only when both already
// agree. Nodes apply the same rules, so they move toward the same state.
void Core::consider (uint64_t sender, int64_t t)
{
    const auto it = peers.find (sender);
    if (it == peers.end())
        return;
    const auto& p = it->second;
    const auto& a = p.announce;
    if (! isSynced (p, t))
        return;

    const auto offset = offsetOf (p, t);
    if (! plausible (a, offset, t) || ! withinClock (p.announceTime) || ! withinClock (sessionStart))
        return;

    if (a.sessionId != sessionId)
    {
        // The announced age is brought forward by the time since it arrived, so a stored
        // announcement can still be compared.
        const auto theirAge = a.sessionAge + (t - p.announceTime);
        const auto myAge = t - sessionStart;
        const auto d = theirAge - myAge;
        // The older session wins. Ages within kSessionTieUs are too close to call, so the lower
        // session id decides, which keeps two nodes from each joining the other's session.
        const bool join = (d > kSessionTieUs) || (d >= -kSessionTieUs && d <= kSessionTieUs && a.sessionId < sessionId);
        if (join)
            adopt (p, t);
        return;
    }

    // The later version wins, and equal versions go to the lower author id: if nodes 7 and 9 both
    // make version 4, everyone ends up with 7's tempo.
    if (a.tempoVersion > tempoVersion || (a.tempoVersion == tempoVersion && a.tempoAuthor < tempoAuthor))
    {
        adopt (p, t);
        return;
    }

    // The announceTime test limits beat corrections to an announcement that has just arrived; a
    // pong does not apply an old one again.
    if (a.tempoVersion == tempoVersion && a.tempoAuthor == tempoAuthor && reference (t) == sender && p.announceTime == t)
        follow (p, t);
}

void Core::adopt (const Peer& p, int64_t t)
{
    const auto& a = p.announce;
    const auto offset = offsetOf (p, t);
    sessionId = a.sessionId;
    // Places the session's start on the local clock, so our own announcements go on reporting its
    // age.
    sessionStart = p.announceTime - a.sessionAge;
    tempoVersion = a.tempoVersion;
    tempoAuthor = a.tempoAuthor;
    tempo = a.tempo;
    // With beat 8 announced at 1000000, tempo 120 and a peer clock now at 1250000, the local beat
    // becomes 8.5.
    beat = a.beat + (double) (t + offset - a.beatTime) * a.tempo / kMicrosPerMinute;
    beatTime = t;
    dirty = true;
}

void Core::follow (const Peer& p, int64_t t)
{
    const auto& a = p.announce;
    const auto offset = offsetOf (p, t);
    const double target = a.beat + (double) (t + offset - a.beatTime) * a.tempo / kMicrosPerMinute;
    const double mine = beatAt (t);
    const double d = target - mine;
    // A gap above 0.05 beats is jumped; a smaller one closes by a quarter each time, so 0.04
    // shrinks to 0.03 without an audible step in the beat. Tempo stays untouched, since equal
    // version and author already mean the same tempo change.
    beat = std::abs (d) > 0.05 ? target : mine + 0.25 * d;
    beatTime = t;
}

// Picks the one node whose beat the others follow: the tempo's author if it is here, otherwise the
// lowest id among the nodes that agree. With 3, 5 and 8 left, 5 and 8 follow 3, and 3 gets its own
// id back and follows nobody.
uint64_t Core::reference (int64_t t) const
{
    uint64_t lowest = id;
    for (const auto& [peerId, p] : peers)
    {
        if (! matches (p, t))
            continue;
        if (peerId == tempoAuthor)
            return peerId;
        if (peerId < lowest)
            lowest = peerId;
    }
    return id == tempoAuthor ? id : lowest;
}

void Core::setTempo (double newTempo, int64_t t)
{
    if (! (newTempo > 0.0) || newTempo == tempo || ! std::isfinite (newTempo))
        return;

    // Starts from the highest version heard in this session, even from a peer not yet synced, so
    // the new tempo outranks it: 3 here and 5 at a peer make 6. Versions above the accepted limit
    // are ignored.
    uint64_t h = tempoVersion;
    for (const auto& [peerId, p] : peers)
        if (p.announced && p.announce.sessionId == sessionId && p.announce.tempoVersion <= kMaxTempoVersion
            && p.announce.tempoVersion > h)
            h = p.announce.tempoVersion;

    // The anchor moves while the old tempo still holds. Ten seconds at 120 are 20 beats; with 60
    // set first they would turn into 10 and the beat would jump back.
    beat = beatAt (t);
    beatTime = t;
    tempo = newTempo;
    tempoVersion = h == std::numeric_limits<uint64_t>::max() ? h : h + 1;
    tempoAuthor = id;
    dirty = true;
}

std::vector<Outgoing> Core::tick (int64_t t)
{
    now = t;
    std::vector<Outgoing> out;

    // Expired nodes go first, so they are neither pinged below nor counted later.
    std::erase_if (peers, [t] (const auto& kv) { return t - kv.second.lastSeen > kExpiryUs; });
    std::erase_if (pingers, [t] (const auto& kv) { return t - kv.second.lastSeen > kExpiryUs; });

    for (auto& [peerId, p] : peers)
    {
        // Without a port there is nowhere to ping, so such a peer gets no samples and never
        // becomes synced.
        if (p.port == 0)
            continue;
        // The first pings go out quickly to collect the samples a sync needs; after that the slow
        // rate keeps them fresh.
        const auto interval = p.pingsSent < kSyncedSamples ? kFastPingIntervalUs : kSlowPingIntervalUs;
        if (p.lastPing == 0 || t - p.lastPing >= interval)
        {
            p.pingSeq += 1;
            Outgoing o;
            o.destination = { p.ip, p.port };
            o.message.sender = id;
            o.message.body = Ping { p.pingSeq, t };
            out.push_back (std::move (o));
            p.lastPing = t;
            if (p.pingsSent < std::numeric_limits<int32_t>::max())
                ++p.pingsSent;
        }
    }

    // A trigger that comes too soon after the last announcement stays set and is served by a later
    // tick. A change of our own state (dirty) does not wait.
    const bool triggeredDue = triggered && (lastAnnounce == 0 || t - lastAnnounce >= kMinTriggeredAnnounceGapUs);
    if (dirty || triggeredDue || t - lastAnnounce >= kAnnounceIntervalUs)
    {
        Announce a;
        a.port = port;
        a.name = name;
        a.sessionId = sessionId;
        a.sessionAge = t - sessionStart;
        a.tempoVersion = tempoVersion;
        a.tempoAuthor = tempoAuthor;
        a.tempo = tempo;
        // Beat and beatTime are taken at the same instant on our clock; receivers convert them
        // with their measured offset.
        a.beat = beatAt (t);
        a.beatTime = t;
        a.sendTime = t;

        Outgoing o;
        o.toGroup = true;
        o.message.sender = id;
        o.message.body = std::move (a);
        out.push_back (std::move (o));
        lastAnnounce = t;
        dirty = false;
        triggered = false;
    }

    return out;
}

// Judged at now, the time of the last receive() or tick(), so the count does not change between
// those calls.
int Core::numPeers() const
{
    int n = 0;
    for (const auto& [peerId, p] : peers)
        if (isSynced (p, now))
            ++n;
    return n;
}

std::vector<std::string> Core::peerNames() const
{
    std::vector<std::string> names;
    for (const auto& [peerId, p] : peers)
        if (isSynced (p, now))
            names.push_back (p.name);
    return names;
}

// The waiting time runs from the first announcement, so a peer that was synced for long and then
// loses its samples counts as unreachable at once.
bool Core::isUnreachable (const Peer& p) const noexcept
{
    return p.announced && ! isSynced (p, now) && now - p.firstSeen >= kUnreachableAfterUs;
}

int Core::numUnreachable() const noexcept
{
    int n = (int) pingers.size();
    for (const auto& [peerId, p] : peers)
        if (isUnreachable (p))
            ++n;
    return n;
}

// Lists the same nodes that numUnreachable() counts. Pingers have sent no name, so their address
// stands in for it.
std::vector<std::string> Core::unreachableNames() const
{
    std::vector<std::string> names;
    for (const auto& [peerId, p] : peers)
        if (isUnreachable (p))
            names.push_back (p.name);
    for (const auto& [pingerId, q] : pingers)
        names.push_back ("app at " + dottedAddress (q.ip));
    return names;
}

// Only builds the message; session and peers stay as they are.
Outgoing Core::bye() const
{
    Outgoing o;
    o.toGroup = true;
    o.message.sender = id;
    o.message.body = Bye {};
    return o;
}
} // namespace brq
