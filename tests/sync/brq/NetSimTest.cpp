#include "NetSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using brq::test::NetSim;

namespace
{
constexpr int64_t kSecond = 1'000'000;

/** The largest phase error between a and b seen from `fromUs` of true time to the end. */
double worstPhaseErrorMs (NetSim& sim, int a, int b, int64_t fromUs, int64_t untilUs)
{
    double worst = 0.0;
    sim.runUntil (untilUs,
                  [&]
                  {
                      if (sim.now >= fromUs)
                          worst = std::max (worst, std::abs (sim.phaseErrorMs (a, b)));
                  });
    return worst;
}
} // namespace

TEST (NetSim, NewcomerJoinsTheOlderSessionAcrossClockOffsetAndDrift)
{
    struct Case
    {
        const char* what;
        int64_t clockOffset;
        double drift;
        NetSim::Link there, back; // oldest to newcomer, newcomer to oldest
        double boundMs;
    };
    const Case cases[] = {
        { "quiet", 3 * kSecond, 0.0, { 1000 }, { 1000 }, 0.05 },
        // The offset comes from the fastest fresh sample, the oldest on a tie, so with a
        // steady path it lags a drifting clock by up to 4 s of drift (here 0.32 ms).
        { "negative clock", -50 * kSecond, -80e-6, { 1000 }, { 1000 }, 0.45 },
        { "drift and jitter", 7 * kSecond, 100e-6, { 2000, 1500 }, { 2000, 1500 }, 0.6 },
        { "loss", 0, 50e-6, { 1000, 500, 0.25 }, { 1000, 500, 0.25 }, 0.5 },
        // An asymmetric path shifts the measured clock offset by half the difference, 1.5 ms.
        { "asymmetry", 0, 0.0, { 1000 }, { 4000 }, 1.6 },
    };

    for (const auto& c : cases)
    {
        NetSim sim (42);
        const int oldest = sim.add (10, 111, 126.0);
        sim.runFor (3 * kSecond);
        const int newcomer = sim.add (20, 50, 90.0, c.clockOffset, c.drift); // lower session id, but younger
        sim.link (oldest, newcomer) = c.there;
        sim.link (newcomer, oldest) = c.back;

        sim.runFor (kSecond);
        EXPECT_EQ (sim.core (newcomer).sessionId, 111u) << c.what;
        EXPECT_EQ (sim.core (newcomer).tempo, 126.0) << c.what;
        EXPECT_EQ (sim.core (oldest).sessionId, 111u) << c.what << ": the older node keeps its session";
        EXPECT_EQ (sim.core (oldest).tempo, 126.0) << c.what;
        EXPECT_EQ (sim.core (newcomer).numPeers(), 1) << c.what;

        const auto worst = worstPhaseErrorMs (sim, newcomer, oldest, sim.now + 3 * kSecond, sim.now + 10 * kSecond);
        EXPECT_LT (worst, c.boundMs) << c.what;
        if (std::string (c.what) == "asymmetry")
            EXPECT_GT (worst, 1.2) << "the simulator's asymmetry must show";
    }
}

TEST (NetSim, TempoChangesSpreadAndSimultaneousOnesEndOnTheLowerAuthor)
{
    NetSim sim (7);
    const int a = sim.add (30, 3, 120.0);
    sim.runFor (300'000);
    const int b = sim.add (40, 2, 120.0, 2 * kSecond, 20e-6);
    sim.runFor (300'000);
    const int c = sim.add (50, 1, 120.0, -kSecond);
    sim.runFor (2 * kSecond);
    ASSERT_EQ (sim.core (b).sessionId, sim.core (a).sessionId);
    ASSERT_EQ (sim.core (c).sessionId, sim.core (a).sessionId);

    // One change spreads to everyone with the next version.
    sim.setTempo (b, 128.0);
    sim.runFor (400'000);
    for (const int n : { a, b, c })
    {
        EXPECT_EQ (sim.core (n).tempo, 128.0);
        EXPECT_EQ (sim.core (n).tempoVersion, 1u);
        EXPECT_EQ (sim.core (n).tempoAuthor, 40u);
    }

    // Two changes at the same moment: same version, the lower author id wins everywhere.
    sim.setTempo (c, 135.0);
    sim.setTempo (a, 131.0);
    sim.runFor (kSecond);
    for (const int n : { a, b, c })
    {
        EXPECT_EQ (sim.core (n).tempo, 131.0);
        EXPECT_EQ (sim.core (n).tempoVersion, 2u);
        EXPECT_EQ (sim.core (n).tempoAuthor, 30u);
    }

    EXPECT_LT (worstPhaseErrorMs (sim, b, a, sim.now + 2 * kSecond, sim.now + 5 * kSecond), 0.2);
    EXPECT_LT (worstPhaseErrorMs (sim, c, a, sim.now, sim.now + kSecond), 0.2);
}

TEST (NetSim, ThreeNodesWithOnePairUnreachable)
{
    NetSim sim (3);
    const int a = sim.add (1, 900, 120.0);
    sim.runFor (kSecond);
    const int b = sim.add (2, 800, 120.0, 5 * kSecond);
    const int c = sim.add (3, 700, 120.0, -5 * kSecond);
    NetSim::Link groupOnly;
    groupOnly.unicastCut = true;
    sim.setLinks (a, c, groupOnly); // a and c hear each other's Announces but cannot ping

    sim.runFor (3 * kSecond);
    for (const int n : { a, b, c })
        EXPECT_EQ (sim.core (n).sessionId, 900u) << "everyone ends in the oldest session";
    EXPECT_EQ (sim.core (a).numPeers(), 1);
    EXPECT_EQ (sim.core (b).numPeers(), 2);
    EXPECT_EQ (sim.core (c).numPeers(), 1);
    EXPECT_EQ (sim.core (a).unreachableNames(), (std::vector<std::string> { "node 3" }));
    EXPECT_EQ (sim.core (c).unreachableNames(), (std::vector<std::string> { "node 1" }));
    EXPECT_TRUE (sim.core (b).unreachableNames().empty());

    // c cannot see the author a, so it follows the lowest id on its timeline it can see: b,
    // which follows a. The phase still agrees.
    EXPECT_EQ (sim.core (c).reference (sim.localNow (c)), 2u);
    EXPECT_LT (worstPhaseErrorMs (sim, c, a, sim.now + kSecond, sim.now + 4 * kSecond), 0.2);
}

TEST (NetSim, PartitionsHealIntoTheOldestSession)
{
    NetSim sim (11);
    const int a = sim.add (5, 100, 120.0);
    const int b = sim.add (6, 101, 120.0, kSecond);
    sim.runFor (kSecond);
    const int c = sim.add (7, 102, 140.0, 3 * kSecond);
    const int d = sim.add (8, 103, 140.0, 4 * kSecond);
    NetSim::Link cut;
    cut.cut = true;
    for (const int left : { a, b })
        for (const int right : { c, d })
            sim.setLinks (left, right, cut);

    sim.runFor (2 * kSecond);
    sim.setTempo (c, 150.0); // a higher version on the younger side
    sim.runFor (2 * kSecond);
    EXPECT_EQ (sim.core (b).sessionId, 100u);
    EXPECT_EQ (sim.core (d).sessionId, 102u);
    EXPECT_EQ (sim.core (d).tempo, 150.0);

    for (const int left : { a, b })
        for (const int right : { c, d })
            sim.setLinks (left, right, NetSim::Link {});
    sim.runFor (2 * kSecond);

    for (const int n : { a, b, c, d })
    {
        EXPECT_EQ (sim.core (n).sessionId, 100u);
        EXPECT_EQ (sim.core (n).tempo, 120.0) << "joining a session takes its tempo";
        EXPECT_EQ (sim.core (n).numPeers(), 3);
    }
    EXPECT_LT (worstPhaseErrorMs (sim, d, a, sim.now + kSecond, sim.now + 3 * kSecond), 0.2);
}

TEST (NetSim, ByeRemovesAtOnceSilenceAfterTwoSeconds)
{
    NetSim sim (5);
    const int a = sim.add (1, 1, 120.0);
    const int b = sim.add (2, 2, 120.0);
    const int c = sim.add (3, 3, 120.0);
    sim.runFor (kSecond);
    ASSERT_EQ (sim.core (a).numPeers(), 2);
    ASSERT_EQ (sim.core (a).unreachableNames().size(), 0u);

    sim.leave (b, true);
    sim.runFor (20'000);
    EXPECT_EQ (sim.core (a).numPeers(), 1);
    EXPECT_EQ (sim.core (a).peers.count (2), 0u);

    sim.leave (c, false);
    // Its last Announce or Pong came at most 250 ms before it went silent.
    sim.runFor (1'700'000);
    EXPECT_EQ (sim.core (a).peers.count (3), 1u) << "silent for under 2 s";
    sim.runFor (400'000);
    EXPECT_EQ (sim.core (a).peers.count (3), 0u);
    EXPECT_EQ (sim.core (a).numPeers(), 0);
    EXPECT_TRUE (sim.core (a).unreachableNames().empty());
}

TEST (NetSim, OneWayCutShowsTheSilentSideAsUnreachable)
{
    NetSim sim (9);
    const int a = sim.add (1, 1, 120.0);
    const int b = sim.add (2, 2, 120.0);
    NetSim::Link cut;
    cut.cut = true;
    sim.link (b, a) = cut; // a hears nothing from b; b hears a

    sim.runFor (3 * kSecond);
    EXPECT_EQ (sim.core (a).numPeers(), 0);
    EXPECT_EQ (sim.core (b).numPeers(), 0) << "b's Pings reach a, but a's Pongs never come back";
    EXPECT_EQ (sim.core (a).unreachableNames(), (std::vector<std::string> {})) << "a hears nothing of b";
    EXPECT_EQ (sim.core (b).unreachableNames(), (std::vector<std::string> { "node 1" }));
    EXPECT_NE (sim.core (a).sessionId, sim.core (b).sessionId);
}
