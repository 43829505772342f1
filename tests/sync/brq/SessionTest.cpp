/*
 * Runs real Session objects through start, traffic, tempo changes and stop, over actual UDP
 * sockets and in real time. Whatever needs the network runs as the body of BRQ_IN_PRIVATE_NETWORK,
 * on a worker thread: an ASSERT there leaves only that body, while a namespace that cannot be made
 * skips the rest of the test. configFor puts the sessions on one common port, waitFor polls what
 * they publish, and receiveFirst reads single datagrams from a socket the test owns. Fixed sleeps
 * are kept for time that must pass; the other waits end as soon as their condition holds.
 */
#include "PrivateNetwork.h"

#include "sync/brq/Session.h"
#include "sync/brq/UdpSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <cmath>
#include <thread>

using namespace brq;
using brq::test::Loopback;

namespace
{
constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint16_t kTestPort = 20861; // not the real group port

// Leaves the multicast group at its default, which the tests below expect to be 239.255.66.82.
Session::Config configFor (const std::string& name, double tempo)
{
    Session::Config c;
    c.name = name;
    c.tempo = tempo;
    c.port = kTestPort;
    return c;
}

// Polls pred on the calling thread every 5 ms, so pred may run many times and should only read
// state.
template <typename Pred> bool waitFor (Pred&& pred, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        if (pred())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts; with a timeout of 0 this is the only check.
    return pred();
}

/** The first datagram arriving on socket within tries waits of 10 ms that decodes and passes wanted. */
template <typename Pred> std::optional<Message> receiveFirst (UdpSocket& socket, int tries, Pred&& wanted)
{
    uint8_t buffer[2000];
    // A datagram that is not wanted uses up a try just as a timeout does. With tries = 20 the
    // waiting is at most about 200 ms, and shorter when other traffic arrives.
    for (int i = 0; i < tries; ++i)
    {
        // There is only one socket to watch, so it fills both places.
        if (UdpSocket::wait (socket, socket, 10) == nullptr)
            continue;
        Endpoint from;
        const auto got = socket.receive (buffer, sizeof buffer, from);
        // A negative result from receive becomes length 0. Cast directly, -1 would turn into the
        // largest size_t and decode would be told to read far past the buffer.
        if (auto m = decode (buffer, (size_t) std::max (0L, got)); m && wanted (*m))
            return m;
    }
    return std::nullopt;
}

/** The difference of the two published beats at one moment, in milliseconds of a's tempo. */
double phaseErrorMs (const Session& a, const Session& b)
{
    // Both timelines are evaluated at this one t, so the time that passes between the two captures
    // does not count as error. A lead of 0.01 beat at 120 BPM gives 0.01 * 60000 / 120 = 5 ms,
    // positive when a is ahead.
    const auto t = Session::now();
    const auto ta = a.captureTimeline(), tb = b.captureTimeline();
    return (ta.beatAt (t) - tb.beatAt (t)) * 60'000.0 / ta.tempo;
}
} // namespace

TEST (Session, StartFailuresLeaveItStoppedWithTheirText)
{
    {
        auto config = configFor ("x", 120.0);
        config.group = "239.255.66";
        Session s (config);
        EXPECT_FALSE (s.start());
        EXPECT_EQ (s.lastError(), "bad multicast group 239.255.66");
        EXPECT_FALSE (s.isRunning());
    }

    BRQ_IN_PRIVATE_NETWORK (Loopback::down,
                            []
                            {
                                Session s (configFor ("x", 120.0));
                                EXPECT_FALSE (s.start()) << "no interface can join the group";
                                EXPECT_EQ (s.lastError(), "join 239.255.66.82: No such device");
                                EXPECT_FALSE (s.isRunning());
                                EXPECT_EQ (s.localPort(), 0);
                                EXPECT_EQ (s.peerCount.load(), 0);
                            });

    BRQ_IN_PRIVATE_NETWORK (Loopback::withMulticast,
                            []
                            {
                                // Someone holds the group port without sharing it.
                                const int blocker = ::socket (AF_INET, SOCK_DGRAM, 0);
                                sockaddr_in local {};
                                local.sin_family = AF_INET;
                                local.sin_port = htons (kTestPort);
                                ASSERT_EQ (::bind (blocker, reinterpret_cast<sockaddr*> (&local), sizeof local), 0);

                                Session s (configFor ("x", 120.0));
                                EXPECT_FALSE (s.start());
                                EXPECT_EQ (s.lastError(), "bind port 20861: Address already in use");
                                ::close (blocker);

                                // The same object is started again, so a failed start must leave
                                // nothing behind that blocks the next one, and a successful start
                                // must clear the old error text.
                                EXPECT_TRUE (s.start()) << "a later start can still succeed";
                                EXPECT_EQ (s.lastError(), "");
                            });
}

TEST (Session, TwoSessionsShareSessionTempoAndPhaseAndByeEndsIt)
{
    BRQ_IN_PRIVATE_NETWORK (
        Loopback::withMulticast,
        []
        {
            Session first (configFor ("first", 124.0));
            Session second (configFor ("second", 90.0));
            ASSERT_TRUE (first.start());
            const auto port = first.localPort();
            EXPECT_TRUE (first.start()) << "already running";
            EXPECT_EQ (first.localPort(), port) << "a second start changes nothing";
            std::this_thread::sleep_for (std::chrono::milliseconds (30)); // first is clearly older
            ASSERT_TRUE (second.start());

            ASSERT_TRUE (waitFor ([&] { return first.peerCount.load() == 1 && second.peerCount.load() == 1; }));
            EXPECT_EQ (first.peerNames(), (std::vector<std::string> { "second" }));
            EXPECT_EQ (second.peerNames(), (std::vector<std::string> { "first" }));
            // Polled separately because a peer being counted does not by itself say that its tempo
            // has been taken over.
            EXPECT_TRUE (waitFor ([&] { return second.captureTimeline().tempo == 124.0; })) << "the older session's tempo";
            EXPECT_EQ (first.captureTimeline().tempo, 124.0);
            EXPECT_TRUE (waitFor ([&] { return std::abs (phaseErrorMs (first, second)) < 0.5; }));
            // A fresh reading, later than the one that ended the wait. The wider bound leaves room
            // for the estimate to move in between.
            EXPECT_LT (std::abs (phaseErrorMs (first, second)), 1.0);

            second.setTempo (131.0);
            EXPECT_EQ (second.captureTimeline().tempo, 131.0) << "published before setTempo returns";
            // Age decides whose tempo holds when sessions join; afterwards the younger node can
            // change it for both.
            EXPECT_TRUE (waitFor ([&] { return first.captureTimeline().tempo == 131.0; }));

            // Taken before stop, so the time stop itself needs counts towards the 1000 ms.
            const auto stoppedAt = std::chrono::steady_clock::now();
            second.stop();
            EXPECT_TRUE (waitFor ([&] { return first.peerCount.load() == 0; }, 1000));
            EXPECT_LT (std::chrono::steady_clock::now() - stoppedAt, std::chrono::milliseconds (1000))
                << "the Bye, not the 2 s expiry";
            EXPECT_TRUE (first.peerNames().empty());

            EXPECT_EQ (second.peerCount.load(), 0);
            EXPECT_EQ (second.unreachableCount.load(), 0);
            EXPECT_TRUE (second.peerNames().empty());
            EXPECT_TRUE (second.unreachableNames().empty());
            EXPECT_EQ (second.captureTimeline().tempo, 131.0) << "the last timeline stays published";
            second.stop(); // stopped: nothing happens
        });
}

TEST (Session, EachSocketTakesOnlyItsOwnMessages)
{
    BRQ_IN_PRIVATE_NETWORK (
        Loopback::withMulticast,
        []
        {
            Session s (configFor ("s", 120.0));
            ASSERT_TRUE (s.start());
            UdpSocket probe;
            std::string error;
            ASSERT_TRUE (probe.openUnicast (error)) << error;

            // Any Pong counts, whichever Ping it answers. The calls therefore run one after
            // another, and each success takes its Pong off the socket before the next Ping goes
            // out.
            auto pongFor = [&] (Endpoint to, std::vector<uint8_t> bytes)
            {
                EXPECT_TRUE (probe.sendTo (bytes.data(), bytes.size(), to));
                return receiveFirst (probe, 20, [] (const Message& m) { return std::holds_alternative<Pong> (m.body); })
                    .has_value();
            };

            const Endpoint unicast { kLoopback, s.localPort() };
            const Endpoint group { 0xEFFF4252, kTestPort }; // 239.255.66.82
            const auto ping = encode ({ 77, Ping { 1, 5 } });
            EXPECT_TRUE (pongFor (unicast, ping));

            // A datagram longer than the receive buffer is cut to 1500 bytes and still decodes.
            auto padded = ping;
            // The filler goes behind the encoded Ping, so cutting the datagram to 1500 bytes loses
            // only filler.
            padded.resize (2000, 0xAB);
            std::this_thread::sleep_for (std::chrono::milliseconds (30)); // past the reply spacing
            EXPECT_TRUE (pongFor (unicast, padded));

            // An empty datagram is skipped and the session goes on answering.
            EXPECT_TRUE (probe.sendTo ("", 0, unicast));
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
            EXPECT_TRUE (pongFor (unicast, encode ({ 78, Ping { 1, 5 } })));

            std::this_thread::sleep_for (std::chrono::milliseconds (30));
            // Passing means hearing no Pong, so with a quiet socket this runs through all 20
            // waits, about 200 ms.
            EXPECT_FALSE (pongFor (group, encode ({ 79, Ping { 1, 5 } }))) << "a Ping to the group is not answered";

            Announce a;
            a.port = probe.localPort();
            a.name = "sneaky";
            // The pointer comes from one encoding and the length from another, so both must have
            // the same size. The temporaries live until the whole expression ends, which covers
            // the send.
            ASSERT_TRUE (probe.sendTo (encode ({ 80, a }).data(), encode ({ 80, a }).size(), unicast));
            // Checked straight after the send, the list could lack the name merely because the
            // session had not got that far.
            std::this_thread::sleep_for (std::chrono::milliseconds (1700));
            // An empty list passes too. The name "sneaky" appears only in the Announce, so seeing
            // it would prove that the Announce was taken in.
            for (const auto& name : s.unreachableNames())
                EXPECT_EQ (name, "app at 127.0.0.1") << "an Announce sent to the unicast port is dropped";
        });
}

TEST (Session, TempoWhileStoppedKeepsTheBeatContinuousAndRestartsFromZero)
{
    Session s (configFor ("s", 120.0));
    EXPECT_EQ (s.captureTimeline().tempo, 120.0);

    // Lets the beat advance before the change: 20 ms at 120 BPM is 0.04 beat.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const auto before = s.captureTimeline();
    // Zero, negative and NaN tempos must be ignored entirely; an unchanged beatTime shows that the
    // timeline was not even anchored anew.
    s.setTempo (0.0);
    s.setTempo (-5.0);
    s.setTempo (std::nan (""));
    EXPECT_EQ (s.captureTimeline().tempo, before.tempo);
    EXPECT_EQ (s.captureTimeline().beatTime, before.beatTime);

    s.setTempo (140.0);
    const auto after = s.captureTimeline();
    EXPECT_EQ (after.tempo, 140.0);
    EXPECT_GT (after.beatTime, before.beatTime);
    // A tempo change moves the anchor to the moment of the change and gives it the beat the old
    // timeline had reached there, so only the slope changes.
    EXPECT_NEAR (after.beat, before.beatAt (after.beatTime), 1e-9) << "continuous at the change";
    EXPECT_GT (after.beat, 0.0);

    BRQ_IN_PRIVATE_NETWORK (Loopback::withMulticast,
                            [&]
                            {
                                const auto startedAt = Session::now();
                                // Called inside the body although s was built outside, so that the
                                // sockets and threads start creates belong to the private
                                // namespace.
                                ASSERT_TRUE (s.start());
                                // Read without waiting: the new timeline has to be published by
                                // the time start returns.
                                const auto running = s.captureTimeline();
                                EXPECT_EQ (running.tempo, 140.0) << "the tempo given while stopped";
                                EXPECT_EQ (running.beat, 0.0) << "the beat starts again";
                                EXPECT_GE (running.beatTime, startedAt);
                                s.stop();
                                EXPECT_EQ (s.captureTimeline().tempo, 140.0);
                            });
}

TEST (Session, RestartAnnouncesNewIdsAndStopSaysBye)
{
    BRQ_IN_PRIVATE_NETWORK (Loopback::withMulticast,
                            []
                            {
                                UdpSocket listener;
                                std::string error;
                                // Joined before the session starts, so its first Announce cannot
                                // be missed.
                                ASSERT_TRUE (listener.openMulticast ("239.255.66.82", kTestPort, error)) << error;

                                // The next Announce heard, or the Bye of byeFrom when it is not 0.
                                auto next = [&] (uint64_t byeFrom)
                                {
                                    return receiveFirst (listener, 100,
                                                         [byeFrom] (const Message& m)
                                                         {
                                                             // 0 can stand for "no Bye wanted" because randomId
                                                             // does not give 0 as an id.
                                                             if (byeFrom == 0)
                                                                 return std::holds_alternative<Announce> (m.body);
                                                             return m.sender == byeFrom && std::holds_alternative<Bye> (m.body);
                                                         });
                                };

                                Session s (configFor ("s", 120.0));
                                ASSERT_TRUE (s.start());
                                const auto first = next (0);
                                ASSERT_TRUE (first.has_value());
                                s.stop();
                                // Reading up to this Bye also discards Announces still queued from
                                // the first run; otherwise the next one read after the restart
                                // could be an old one.
                                EXPECT_TRUE (next (first->sender).has_value()) << "stop sends a Bye from the node";

                                ASSERT_TRUE (s.start());
                                const auto second = next (0);
                                ASSERT_TRUE (second.has_value());
                                EXPECT_NE (second->sender, first->sender);
                                EXPECT_NE (std::get<Announce> (second->body).sessionId,
                                           std::get<Announce> (first->body).sessionId);
                                // Peers learn from the Announce where to send their Pings, so it
                                // must carry the port of the current run.
                                EXPECT_EQ (std::get<Announce> (second->body).port, s.localPort());
                            });
}
