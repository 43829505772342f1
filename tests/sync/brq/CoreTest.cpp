/*
 * Drives Core with hand-made messages and times and checks whose session, tempo and beat win, how
 * clocks are estimated and when messages go out. The usual path is that an Announce makes a peer
 * known, Pongs give its clock offset, and from then on its timeline can be joined, adopted or
 * followed; tick drops silent peers and returns the Pings and Announces that are due. Times are
 * microseconds passed in by the test, so nothing waits on a real clock.
 */
#include "CoreFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brq;
using brq::test::CoreFixture;

namespace
{
constexpr uint64_t kPeer = 7;

// GoogleTest builds a new object per test, so a test starts with an untouched core; table-driven
// tests whose cases must not share state build their own CoreFixture inside the loop.
class CoreTest : public ::testing::Test, public CoreFixture
{
};
} // namespace

TEST_F (CoreTest, OwnAnnounceLoopedBackCreatesNoPeer)
{
    auto out = core.tick (t);
    ASSERT_EQ (countAnnounces (out), 1u);
    // out.back() is the Announce, since Pings come before it. It carries the core's own id, as
    // when multicast loops a packet back to its sender.
    core.receive (out.back().message, { kIp, 4000 }, t);
    EXPECT_TRUE (core.peers.empty());
}

// Ages within 1000 µs of each other count as equal and the lower session id wins, so a delta of
// 1000 joins session 4000 but not 6000. At 1001 the older session wins whatever its id.
TEST_F (CoreTest, JoinsTheOlderSessionOnlyOnceThePeerIsSynced)
{
    struct Case
    {
        int64_t ageDelta; // the peer's session age minus ours
        uint64_t peerSession;
        bool joins;
    };
    const Case cases[] = {
        { 1000, 4000, true },                                                // a tie: the lower id wins
        { 1000, 6000, false },  { -1000, 4000, true }, { 1001, 6000, true }, // older wins whatever the ids
        { -1001, 4000, false }, { 0, 6000, false },
    };

    for (const auto& c : cases)
    {
        CoreFixture f;
        f.t += 10'000; // our session is 10 ms old
        // This tick uses up the first scheduled Announce, so one seen 3 ms later comes from the
        // join.
        f.core.tick (f.t);
        f.announce (kPeer, announceOf (kPeer, c.peerSession, 10'000 + c.ageDelta, f.t));
        EXPECT_EQ (f.core.sessionId, 5000u) << "not before the clock is known";
        // No second Announce is needed: the Pongs complete the sync, and the core then judges the
        // Announce it already holds.
        f.syncClock (kPeer);
        EXPECT_EQ (f.core.sessionId, c.joins ? c.peerSession : 5000u) << c.ageDelta << " " << c.peerSession;
        EXPECT_EQ (f.core.numPeers(), 1);
        // A join is announced at the next tick, however recent the last Announce.
        EXPECT_EQ (countAnnounces (f.core.tick (f.t)), c.joins ? 1u : 0u) << c.ageDelta << " " << c.peerSession;
    }
}

TEST_F (CoreTest, JoiningTakesSessionTempoAndBeat)
{
    auto a = announceOf (kPeer, 4000, 5'000'000, t + 3'000'000); // the peer's clock runs 3 s ahead
    a.tempo = 128.0;
    a.beat = 10.0;
    a.tempoVersion = 4;
    const auto heard = t;
    announce (kPeer, a);
    syncClock (kPeer, 2000, 3'000'000);

    EXPECT_EQ (core.sessionId, 4000u);
    // The peer stamped its beat 3 s ahead of our clock; less the offset of 3'000'000 that is the
    // moment it was heard. The session therefore began 5 s before heard, at -4'000'000 on our
    // clock, so a start time may be negative.
    EXPECT_EQ (core.sessionStart, heard - 5'000'000);
    EXPECT_EQ (core.tempoVersion, 4u);
    EXPECT_EQ (core.tempoAuthor, kPeer);
    EXPECT_EQ (core.tempo, 128.0);
    EXPECT_EQ (core.beatTime, t);
    // The three round trips take 6000 µs, so the beat has moved on by 6000 * 128 / 60e6 = 0.0128,
    // to 10.0128.
    EXPECT_NEAR (core.beat, 10.0 + (double) (t - heard) * 128.0 / 60e6, 1e-9);
}

TEST_F (CoreTest, HigherVersionOrLowerAuthorIsAdopted)
{
    struct Case
    {
        uint64_t version, author;
        bool adopts;
    };
    // The core starts at version 0 with itself, id 500, as author. A higher version wins whatever
    // the author, and at equal versions the lower author id wins: 7 beats 500, 900 doesn't. An
    // equal version and author counts as the tempo the core already has, so the 140 is not taken.
    const Case cases[] = { { 1, 900, true }, { 0, 7, true }, { 0, 500, false }, { 0, 900, false } };
    for (const auto& c : cases)
    {
        CoreFixture f;
        f.core.tick (f.t);
        auto a = announceOf (kPeer, 5000, 0, f.t);
        a.tempoVersion = c.version;
        a.tempoAuthor = c.author;
        a.tempo = 140.0;
        f.announce (kPeer, a);
        f.syncClock (kPeer);
        EXPECT_EQ (f.core.tempo, c.adopts ? 140.0 : 120.0) << c.version << "/" << c.author;

        // The adopted tempo goes out at the next tick, 3 ms after the last Announce.
        const auto out = f.core.tick (f.t);
        ASSERT_EQ (countAnnounces (out), c.adopts ? 1u : 0u) << c.version << "/" << c.author;
        if (c.adopts)
            EXPECT_EQ (std::get<Announce> (out.back().message.body).tempo, 140.0);
    }
}

TEST_F (CoreTest, FollowsTheAuthorByQuarterStepsOrJumps)
{
    auto a = announceOf (kPeer, 5000, 0, t);
    a.tempoVersion = 1;
    announce (kPeer, a);
    syncClock (kPeer, 0); // round trip 0: no time passes, offset 0
    ASSERT_EQ (core.tempoAuthor, kPeer);
    ASSERT_EQ (core.beat, 0.0);

    struct Case
    {
        double ahead;
        double expected;
    };
    // At later the core's own beat is 2.0. An error under 0.05 beats is closed by a quarter, so
    // 0.04999 gives 2.0124975; beyond that the core takes the announced beat outright, forwards or
    // backwards.
    const Case cases[] = { { 0.04999, 2.0 + 0.25 * 0.04999 }, { 0.0501, 2.0501 }, { -0.0501, 1.9499 } };
    for (const auto& c : cases)
    {
        core.beat = 0.0;
        core.beatTime = t;
        const auto later = t + 1'000'000; // two beats at 120
        a.beat = 2.0 + c.ahead;
        a.beatTime = later;
        core.receive ({ kPeer, a }, addressOf (kPeer), later);
        EXPECT_NEAR (core.beat, c.expected, 1e-9) << c.ahead;
        EXPECT_EQ (core.beatTime, later);
        EXPECT_EQ (core.tempo, 120.0);
    }
}

TEST_F (CoreTest, TheAuthorNeverFollows)
{
    announce (kPeer, announceOf (kPeer, 5000, 0, t));
    syncClock (kPeer);
    core.setTempo (125.0, t);
    EXPECT_EQ (core.reference (t), core.id);

    auto a = announceOf (kPeer, 5000, 0, t);
    // The peer repeats the core's version and author, so there is nothing to adopt. What is left
    // to test is its beat of 3.0, which must not pull the author's beat.
    a.tempoVersion = core.tempoVersion;
    a.tempoAuthor = core.id;
    a.tempo = 125.0;
    a.beat = 3.0;
    const auto before = core.beatAt (t);
    announce (kPeer, a);
    EXPECT_EQ (core.beatAt (t), before);
}

TEST_F (CoreTest, CountsAndNamesAreMeasuredAtTheLatestReceiveOrTick)
{
    announce (kPeer, announceOf (kPeer, 5000, 0, t));
    syncClock (kPeer);
    core.tick (t);
    ASSERT_EQ (core.numPeers(), 1);

    // A local tempo change much later moves no clock: the samples are still fresh at the tick.
    core.setTempo (128.0, t + 5'000'000);
    // Peers are counted at core.now, which receive and tick set but setTempo doesn't. Judged five
    // seconds on, the peer would have been silent past the 2 s limit.
    EXPECT_EQ (core.now, t);
    EXPECT_EQ (core.numPeers(), 1);
    EXPECT_EQ (core.peerNames(), (std::vector<std::string> { "node 7" }));
}

TEST_F (CoreTest, SetTempoIgnoresNoChangeAndNonsense)
{
    // Uses up the first due Announce, so the tick 1 ms later stays silent unless a tempo change
    // was taken.
    core.tick (t);
    for (const double bpm : { 120.0, 0.0, -5.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        core.setTempo (bpm, t);
        EXPECT_EQ (core.tempoVersion, 0u) << bpm;
        EXPECT_FALSE (core.dirty) << bpm;
        EXPECT_EQ (countAnnounces (core.tick (t + 1000)), 0u) << bpm;
    }
}

TEST_F (CoreTest, SetTempoRebasesAndGoesPastEveryVersionInTheSession)
{
    auto a = announceOf (kPeer, 5000, 0, t);
    a.tempoVersion = 9;
    a.tempoAuthor = 900; // not adopted: it is announced but never synced
    announce (kPeer, a);
    t += 500'000;
    // The new version goes one past the highest heard, 9, even though that tempo was not adopted;
    // otherwise the change would lose to it. The half second at 120 bpm made one beat, so the core
    // restarts its line at beat 1.0 and the new tempo causes no jump.
    core.setTempo (60.0, t);
    EXPECT_EQ (core.tempoVersion, 10u);
    EXPECT_EQ (core.tempoAuthor, core.id);
    EXPECT_DOUBLE_EQ (core.beat, 1.0);
    EXPECT_EQ (core.beatTime, t);

    core.tempoVersion = std::numeric_limits<uint64_t>::max();
    core.setTempo (90.0, t);
    EXPECT_EQ (core.tempoVersion, std::numeric_limits<uint64_t>::max()) << "saturates, never wraps to 0";
    EXPECT_EQ (core.tempo, 90.0);
}

TEST_F (CoreTest, PongsCountOnlyWhenPlausibleAndFromThePeer)
{
    announce (kPeer, announceOf (kPeer, 5000, 0, t));
    t += 5'000'000;
    announce (kPeer, announceOf (kPeer, 5000, 0, t));

    struct Case
    {
        const char* what;
        uint64_t sender;
        Endpoint from;
        int64_t sendTime;
        int64_t receiveTime;
        bool counts;
    };
    const auto home = addressOf (kPeer);
    // The round trip is now minus the send time; it may be 0 but must stay below 1'000'000. With
    // the lowest int64 value the subtractions would overflow, so such times have to be turned away
    // before the arithmetic.
    const Case cases[] = {
        { "good", kPeer, home, t - 1000, t, true },
        { "unknown sender", 8, addressOf (8), t - 1000, t, false },
        { "send time in the future", kPeer, home, t + 1, t, false },
        { "other address", kPeer, { home.ip + 1, home.port }, t - 1000, t, false },
        { "other port", kPeer, { home.ip, (uint16_t) (home.port + 1) }, t - 1000, t, false },
        { "round trip of 1 s", kPeer, home, t - 1'000'000, t, false },
        { "round trip just under 1 s", kPeer, home, t - 999'999, t, true },
        { "sent 5 s ago", kPeer, home, t - 5'000'000, t, false },
        { "reply time beyond any clock", kPeer, home, t - 1000, std::numeric_limits<int64_t>::min(), false },
        { "send time beyond any clock", kPeer, home, std::numeric_limits<int64_t>::min(), t, false },
    };

    for (const auto& c : cases)
    {
        core.peers[kPeer].samples.clear();
        core.receive ({ c.sender, Pong { 12345, c.sendTime, c.receiveTime } }, c.from, t);
        EXPECT_EQ (core.peers[kPeer].samples.size(), c.counts ? 1u : 0u) << c.what;
    }
}

TEST_F (CoreTest, ClockOffsetComesFromTheFastestFreshSample)
{
    announce (kPeer, announceOf (kPeer, 5000, 0, t));
    const auto home = addressOf (kPeer);
    // offset = receiveTime - (sendTime + now) / 2
    core.receive ({ kPeer, Pong { 1, t - 3000, t + 500 } }, home, t);  // rtt 3000, offset 2000
    core.receive ({ kPeer, Pong { 2, t - 1000, t + 100 } }, home, t);  // rtt 1000, offset 600
    core.receive ({ kPeer, Pong { 3, t - 2000, t + 4000 } }, home, t); // rtt 2000, offset 5000
    ASSERT_EQ (core.peers[kPeer].samples.size(), 3u);
    // The midpoint of this trip is t - 500, so a reply time of t + 100 gives 600. Samples sit in
    // order of arrival, and index 1 is the fastest, whose offset is least blurred by network
    // delay.
    EXPECT_EQ (core.peers[kPeer].samples[1].offset, 600);
    EXPECT_EQ (core.numPeers(), 1);

    t += 4'000'001; // every sample stale
    core.tick (t);
    EXPECT_EQ (core.peers.size(), 0u) << "silent for more than 2 s";
}

TEST_F (CoreTest, TablesAreCapped)
{
    for (uint64_t id = 1; id <= 70; ++id)
        announce (id + 1000, announceOf (id + 1000, 5000, 0, t));
    EXPECT_EQ (core.peers.size(), Core::kMaxPeers);
    EXPECT_EQ (core.peers.count (1070), 0u) << "newcomers beyond the cap are ignored";

    int pongs = 0;
    for (uint64_t id = 1; id <= 40; ++id)
        pongs += (int) send (id + 2000, Ping { 1, t }, addressOf (id + 100)).size();
    EXPECT_EQ (core.pingers.size(), Core::kMaxPingers);
    EXPECT_EQ (pongs, (int) Core::kMaxPingers) << "an ignored newcomer gets no reply either";

    for (int i = 0; i < 40; ++i)
    {
        ++t;
        send (1001, Pong { 1, t - 1, t }, addressOf (1001));
    }
    EXPECT_EQ (core.peers[1001].samples.size(), Core::kMaxSamples);
    EXPECT_EQ (core.peers[1001].samples.back().time, t) << "the newest samples are kept";
}

TEST_F (CoreTest, RepliesAreRateLimitedPerSource)
{
    // The two endpoints share an ip and differ in port, so they count as two sources, while ids 80
    // and 81 share one source and its single reply. The ten rounds span 9 ms, less than the reply
    // gap.
    const Endpoint a { kIp + 50, 9000 }, b { kIp + 50, 9001 };
    size_t fromA = 0, fromB = 0;
    for (int i = 0; i < 10; ++i)
    {
        t += 1000;
        fromA += send (80, Ping { (uint32_t) i, t }, a).size();
        fromA += send (81, Ping { (uint32_t) i, t }, a).size(); // another id, same source
        fromB += send (82, Ping { (uint32_t) i, t }, b).size();
    }
    EXPECT_EQ (fromA, 1u);
    EXPECT_EQ (fromB, 1u);

    t += Core::kMinReplyGapUs;
    const auto out = send (80, Ping { 99, t - 5 }, a);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_FALSE (out[0].toGroup);
    EXPECT_EQ (out[0].destination, a);
    const auto& pong = std::get<Pong> (out[0].message.body);
    EXPECT_EQ (pong.seq, 99u);
    EXPECT_EQ (pong.sendTime, t - 5);
    EXPECT_EQ (pong.receiveTime, t);
}

TEST_F (CoreTest, AnnouncesCausedByNewcomersAreSpaced)
{
    core.tick (t);
    size_t announces = 0;
    for (uint64_t i = 0; i < 100; ++i)
    {
        t += 1000;
        announce (3000 + i % 60, announceOf (3000 + i % 60, 5000, 0, t));
        announces += countAnnounces (core.tick (t));
    }
    EXPECT_GE (announces, 1u);
    // At most one Announce per gap over the 100 ms, plus the first.
    EXPECT_LE (announces, 100'000 / Core::kMinTriggeredAnnounceGapUs + 1);

    // A local tempo change is not held back.
    t += 1000;
    core.setTempo (100.0, t);
    EXPECT_EQ (countAnnounces (core.tick (t)), 1u);
}

TEST_F (CoreTest, ByeAndAnnounceAnswerOnlyToTheKnownAddress)
{
    announce (kPeer, announceOf (kPeer, 5000, 0, t));
    syncClock (kPeer);
    ASSERT_EQ (core.numPeers(), 1);
    const Endpoint stranger { kIp + 99, addressOf (kPeer).port };

    send (kPeer, Bye {}, stranger);
    EXPECT_EQ (core.numPeers(), 1) << "a Bye from elsewhere is ignored";

    auto fake = announceOf (kPeer, 5000, 0, t);
    fake.name = "impostor";
    send (kPeer, fake, stranger);
    EXPECT_EQ (core.peers[kPeer].name, "node 7");
    EXPECT_EQ (core.peers[kPeer].ip, addressOf (kPeer).ip);

    send (kPeer, Bye {}, addressOf (kPeer));
    EXPECT_EQ (core.numPeers(), 0) << "a Bye removes the peer at once";
    EXPECT_TRUE (core.peerNames().empty());

    // Once the old record is gone the id may come back from anywhere.
    send (kPeer, fake, stranger);
    EXPECT_EQ (core.peers[kPeer].name, "impostor");
}

TEST_F (CoreTest, HijackedIdIsAcceptedAfterTheOldRecordExpires)
{
    announce (kPeer, announceOf (kPeer, 5000, 0, t));
    const Endpoint stranger { kIp + 99, 1234 };
    // Expiry frees an id just as a Bye does: the tick one microsecond past the limit drops the
    // silent peer, and the new address is then taken as a first contact.
    t += Core::kExpiryUs + 1;
    core.tick (t);
    send (kPeer, announceOf (kPeer, 5000, 0, t), stranger);
    EXPECT_EQ (core.peers[kPeer].ip, stranger.ip);
}

TEST_F (CoreTest, ImplausibleTimelinesAreNeverJoinedAdoptedOrFollowed)
{
    struct Case
    {
        const char* what;
        void (*spoil) (Announce&);
    };
    const Case cases[] = {
        { "session age near the int64 limit", [] (Announce& a) { a.sessionAge = std::numeric_limits<int64_t>::max(); } },
        { "negative session age", [] (Announce& a) { a.sessionAge = std::numeric_limits<int64_t>::min(); } },
        { "beat time at the int64 limit", [] (Announce& a) { a.beatTime = std::numeric_limits<int64_t>::min(); } },
        { "beat time a day away", [] (Announce& a) { a.beatTime += 86'400'000'000ll; } },
        { "huge beat", [] (Announce& a) { a.beat = 1e300; } },
        { "tempo version at the limit", [] (Announce& a) { a.tempoVersion = std::numeric_limits<uint64_t>::max(); } },
    };

    for (const auto& c : cases)
    {
        // Each spoilt Announce would win if it were believed: an older session, or a newer tempo.
        for (const bool sameSession : { false, true })
        {
            CoreFixture f;
            // Unspoilt, session 4000 would be joined for being 1 s older, and session 5000 would
            // pass on version 3 and its 150 bpm. One bad field rules out the timeline as a whole:
            // a wrong session age keeps the tempo out even inside the same session.
            auto a = announceOf (kPeer, sameSession ? 5000 : 4000, 1'000'000, f.t);
            a.tempoVersion = 3;
            a.tempo = 150.0;
            c.spoil (a);
            f.announce (kPeer, a);
            f.syncClock (kPeer);
            EXPECT_EQ (f.core.sessionId, 5000u) << c.what;
            EXPECT_EQ (f.core.tempo, 120.0) << c.what;
            EXPECT_TRUE (std::isfinite (f.core.beatAt (f.t))) << c.what;

            f.core.setTempo (100.0, f.t);
            // A heard version at the uint64 limit must not feed into the next local one, or the
            // core would sit at the top with no room for later changes.
            EXPECT_LE (f.core.tempoVersion, Core::kMaxTempoVersion + 1) << c.what;
        }
    }
}

TEST_F (CoreTest, TickPingsThenAnnouncesOnSchedule)
{
    announce (kPeer, announceOf (kPeer, 5000, 0, t));
    std::vector<int64_t> pingTimes;
    for (int step = 0; step <= 120; ++step)
    {
        const auto out = core.tick (t);
        for (size_t i = 0; i < out.size(); ++i)
        {
            if (const auto* p = std::get_if<Ping> (&out[i].message.body))
            {
                pingTimes.push_back (t);
                EXPECT_EQ (p->seq, pingTimes.size());
                EXPECT_EQ (out[i].destination, addressOf (kPeer));
                EXPECT_EQ (i, 0u) << "pings come before the Announce";
            }
        }
        t += 10'000;
        if (step % 20 == 0)
            announce (kPeer, announceOf (kPeer, 5000, 0, t)); // keep it alive
    }
    ASSERT_GE (pingTimes.size(), 6u);
    // The first Pings go out at 0, 50 and 100 ms, the next ones 250 ms apart. The peer sends no
    // Pong here, so the schedule doesn't wait for replies.
    EXPECT_EQ (pingTimes[1] - pingTimes[0], 50'000);
    EXPECT_EQ (pingTimes[2] - pingTimes[1], 50'000);
    EXPECT_EQ (pingTimes[3] - pingTimes[2], 250'000);
    EXPECT_EQ (pingTimes[4] - pingTimes[3], 250'000);
}

TEST_F (CoreTest, UnreachableListNamesSilentPeersAndPingers)
{
    auto portless = announceOf (kPeer, 5000, 0, t);
    // Without a port the peer can't be pinged, so it gets no clock sync and ends up on the list.
    portless.port = 0;
    portless.name = "bad\x01name\xff";
    announce (kPeer, portless);
    send (9, Ping { 1, t }, { 0xC0A80114, 5555 }); // 192.168.1.20

    // A pinger is listed at once, by ip since a Ping carries no name; the peer is given time to
    // sync first.
    EXPECT_EQ (core.unreachableNames(), (std::vector<std::string> { "app at 192.168.1.20" }));
    for (int i = 0; i < 15; ++i)
    {
        t += 100'000;
        announce (kPeer, portless);
        EXPECT_TRUE (core.tick (t).size() <= 1u) << "a peer without a port is never pinged";
    }
    send (9, Ping { 2, t }, { 0xC0A80114, 5555 });
    core.tick (t);
    EXPECT_EQ (core.unreachableNames(), (std::vector<std::string> { "badname", "app at 192.168.1.20" }));
    EXPECT_EQ (core.numUnreachable(), 2) << "the count the session publishes";

    t += Core::kExpiryUs + 1;
    // Renews the peer before the tick, so the pinger alone expires.
    announce (kPeer, portless);
    core.tick (t);
    EXPECT_EQ (core.unreachableNames(), (std::vector<std::string> { "badname" })) << "pinger expired";
    EXPECT_EQ (core.numUnreachable(), 1);

    send (9, Ping { 3, t }, { 0xC0A80114, 5555 });
    send (9, Bye {}, { 0xC0A80114, 5555 });
    EXPECT_EQ (core.unreachableNames().size(), 1u) << "a Bye removes the pinger";

    send (9, Ping { 4, t }, { 0xC0A80114, 5555 });
    core.receive ({ 9, announceOf (9, 5000, 0, t) }, { 0xC0A80114, 5555 }, t);
    EXPECT_EQ (core.pingers.count (9), 0u) << "its Announce turns it into a peer";
}

// Bad sequences are dropped, not replaced, and the text around them joins up. Beyond stray and cut
// bytes this covers overlong forms (C0 AF), surrogates (ED A0 80 is U+D800), values above U+10FFFF
// (F4 90 80 80 is U+110000) and the line separator U+2028. The NUL case gives its length, as the
// string would otherwise end at the NUL.
TEST (CoreNames, CleanedOfInvalidUtf8AndControlCharacters)
{
    struct Case
    {
        std::string raw, shown;
    };
    const Case cases[] = {
        { "Quibe (studio)", "Quibe (studio)" },
        { "caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xa7", "caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xa7" },
        { "tab\there\nnew\x7f", "tabherenew" },
        { "c1\xc2\x85x", "c1x" }, // U+0085, a C1 control
        { "cut\xc3", "cut" },     // split by the 32-byte cut
        { "\x80\xbfstray", "stray" },
        { "over\xc0\xafl\xe0\x80\xafong", "overlong" },
        { "sur\xed\xa0\x80rogate", "surrogate" },
        { "big\xf4\x90\x80\x80", "big" },
        { "line\xe2\x80\xa8sep", "linesep" },
        { std::string ("nul\0x", 5), "nulx" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cleanName (c.raw), c.shown) << c.raw;
}
