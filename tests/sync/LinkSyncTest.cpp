/*
 * Tests how LinkSync turns a session timeline into beat and bar phases, how it switches the
 * network session on and off, and how it trades tempo with the leading deck. The projection,
 * offset and fader tests call static functions with plain numbers. The switch tests run in a
 * private network whose loopback is either down or carries multicast, and the exchange test drives
 * a stopped session by hand, carrying its state from step to step in ExchangeMemory.
 */
#include "sync/LinkSync.h"

#include "support/AllocationCounter.h"
#include "sync/brq/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using brq::test::Loopback;
using zuv::LinkSync;

namespace
{
// Pitch ranges in percent, in rising order; the range indices in the fader cases point into this
// array.
constexpr std::array<float, 4> kRanges { 4.0f, 8.0f, 16.0f, 50.0f };
} // namespace

TEST (LinkSyncProjection, BeatHeardAtTheSpeakers)
{
    struct Case
    {
        const char* what;
        brq::Timeline timeline;
        int64_t now;
        double outputLatencySec;
        int latencySamples;
        double rate;
        double offsetMs;
        bool valid;
        double beatPhase, barPhase;
    };
    // At 120 bpm a beat is 500 ms.
    const Case cases[] = {
        { "on the beat", { 120.0, 8.0, 1'000'000 }, 1'000'000, 0.0, 0, 48000.0, 0.0, true, 0.0, 0.0 },
        { "clock ahead of beatTime", { 120.0, 8.0, 1'000'000 }, 1'250'000, 0.0, 0, 48000.0, 0.0, true, 0.5, 0.125 },
        { "device latency", { 120.0, 0.0, 0 }, 0, 0.125, 0, 48000.0, 0.0, true, 0.25, 0.0625 },
        { "look-ahead samples", { 120.0, 0.0, 0 }, 0, 0.0, 4800, 48000.0, 0.0, true, 0.2, 0.05 },
        { "both, less a +50 ms offset", { 120.0, 0.0, 0 }, 0, 0.1, 2400, 48000.0, 50.0, true, 0.2, 0.05 },
        { "negative offset plays earlier", { 120.0, 0.0, 0 }, 0, 0.0, 0, 48000.0, -100.0, true, 0.2, 0.05 },
        { "bar phase over four beats", { 60.0, 6.0, 0 }, 0, 0.0, 0, 44100.0, 0.0, true, 0.0, 0.5 },
        { "negative beat wraps into [0, 1)", { 120.0, -0.25, 0 }, 0, 0.0, 0, 48000.0, 0.0, true, 0.75, 0.9375 },
        { "sub-microsecond latency is cut", { 120.0, 0.0, 0 }, 0, 9.0e-7, 0, 48000.0, 0.0, true, 0.0, 0.0 },
        { "no device rate: samples ignored", { 120.0, 0.0, 0 }, 0, 0.0, 4800, 0.0, 0.0, true, 0.0, 0.0 },
        { "no tempo", { 0.0, 3.0, 0 }, 0, 0.0, 0, 48000.0, 0.0, false, 0.0, -1.0 },
        { "negative tempo", { -10.0, 3.0, 0 }, 0, 0.0, 0, 48000.0, 0.0, false, 0.0, -1.0 },
    };

    for (const auto& c : cases)
    {
        const auto info = LinkSync::projectTimeline (c.timeline, c.now, c.outputLatencySec, c.latencySamples, c.rate, c.offsetMs);
        EXPECT_EQ (info.valid, c.valid) << c.what;
        EXPECT_EQ (info.phaseValid, c.valid) << c.what;
        EXPECT_NEAR (info.beatPhase, c.beatPhase, 1e-9) << c.what;
        EXPECT_NEAR (info.barPhase, c.barPhase, 1e-9) << c.what;
        if (c.valid)
            EXPECT_EQ (info.tempo, c.timeline.tempo) << c.what;
    }
}

TEST (LinkSyncProjection, OffsetMovesTheTargetTimeAndIsClamped)
{
    EXPECT_EQ (LinkSync::projectionUs (0.0, 0, 48000.0, 20.0), LinkSync::projectionUs (0.0, 0, 48000.0, 0.0) - 20'000);
    EXPECT_EQ (LinkSync::projectionUs (0.0123456789, 0, 48000.0, 0.0), 12'345) << "cut toward zero";
    // The 0.0012 ms offset is 1.2 µs, so the raw value is -1.2; rounding down would give -2.
    EXPECT_EQ (LinkSync::projectionUs (0.0, 0, 48000.0, 0.0012), -1) << "cut toward zero when negative too";
    // A latency that is not a number counts as 0 and a huge one is held at 10 s, because
    // converting such doubles to int64_t is undefined behaviour.
    EXPECT_EQ (LinkSync::projectionUs (std::nan (""), 0, 48000.0, 0.0), 0);
    EXPECT_EQ (LinkSync::projectionUs (1.0e300, 0, 48000.0, 0.0), 10'000'000) << "no overflow from a wild latency";

    struct Case
    {
        double in, out;
    };
    // The offset is held within ±100 ms; infinities go to the nearer end, and NaN, which compares
    // false with both limits, becomes 0.
    const Case cases[] = { { 250.0, 100.0 }, { -250.0, -100.0 },     { 100.0, 100.0 },    { -42.5, -42.5 },
                           { 0.0, 0.0 },     { std::nan (""), 0.0 }, { INFINITY, 100.0 }, { -INFINITY, -100.0 } };
    for (const auto& c : cases)
        EXPECT_EQ (LinkSync::clampOffsetMs (c.in), c.out) << c.in;
}

TEST (LinkSyncSwitch, FailsCleanlyWhereTheGroupCannotBeJoined)
{
    BRQ_IN_PRIVATE_NETWORK (
        Loopback::down,
        []
        {
            LinkSync link ("studio");
            // enable returns an empty string on success and the error text otherwise; after a
            // failure both the flag and the session stay off.
            const auto error = link.enable (128.0);
            EXPECT_EQ (error, "join 239.255.66.82: No such device");
            EXPECT_EQ (LinkSync::failureMessage (error), "Could not join the network: join 239.255.66.82: No such device");
            EXPECT_FALSE (link.enabled.load());
            EXPECT_FALSE (link.session->isRunning());
            EXPECT_EQ (link.session->lastError(), error);
            EXPECT_EQ (link.session->captureTimeline().tempo, 128.0) << "the starting tempo was handed over first";
        });
}

TEST (LinkSyncSwitch, OnWithTheStartingTempoOffSaysGoodbyeAndTheAudioReadNeverAllocates)
{
    BRQ_IN_PRIVATE_NETWORK (Loopback::withMulticast,
                            []
                            {
                                LinkSync link ("studio");
                                EXPECT_EQ (link.enable (133.12), "");
                                EXPECT_TRUE (link.enabled.load());
                                EXPECT_TRUE (link.session->isRunning());
                                EXPECT_EQ (link.session->captureTimeline().tempo, 133.12);
                                // Calling enable while on succeeds without changing the tempo, so
                                // the 90 is dropped and 133.12 stays.
                                EXPECT_EQ (link.enable (90.0), "") << "already on";
                                EXPECT_EQ (link.session->captureTimeline().tempo, 133.12);

                                link.offsetMs = 20.0;
                                zuv::SyncInfo info;
                                {
                                    // The inner scope limits the counter to the repeated reads;
                                    // the enable above may allocate.
                                    zuv::test::AllocationCounter counter;
                                    for (int i = 0; i < 20'000; ++i)
                                        info = link.project (0.01, 256, 48000.0);
                                    EXPECT_EQ (counter.allocations(), 0u);
                                    EXPECT_EQ (counter.frees(), 0u);
                                }
                                EXPECT_TRUE (info.valid);
                                EXPECT_EQ (info.tempo, 133.12);

                                link.disable();
                                EXPECT_FALSE (link.enabled.load());
                                EXPECT_FALSE (link.session->isRunning());

                                EXPECT_EQ (link.enable (0.0), "");
                                EXPECT_EQ (link.session->captureTimeline().tempo, 120.0) << "no master tempo: 120";
                            });
}

TEST (LinkSyncExchange, PushesFollowsAndForgets)
{
    LinkSync link ("studio"); // stopped: the session still takes and publishes tempi
    LinkSync::ExchangeMemory memory;

    LinkSync::Leader deckA { 0, 1, 128.0, 1.0, 1 };
    EXPECT_EQ (link.exchangeTempo (memory, &deckA), LinkSync::Exchange::pushed) << "a new leader, no peers";
    EXPECT_EQ (link.session->captureTimeline().tempo, 128.0);
    EXPECT_EQ (memory.sessionTempo, 128.0);
    EXPECT_EQ (link.exchangeTempo (memory, &deckA), LinkSync::Exchange::none);

    // Half of the 8 % range is 4 %, so the deck plays at 128 * 1.04 = 133.12.
    deckA.ratio = 1.04; // range 8 %, fader +0.5
    EXPECT_EQ (link.exchangeTempo (memory, &deckA), LinkSync::Exchange::pushed);
    EXPECT_DOUBLE_EQ (link.session->captureTimeline().tempo, 133.12);

    // The network moves the tempo, and in the same tick the fader moved: the network wins.
    link.session->setTempo (140.0);
    deckA.ratio = 1.0;
    double target = 0.0;
    EXPECT_EQ (link.exchangeTempo (memory, &deckA, &target), LinkSync::Exchange::follow);
    EXPECT_EQ (target, 140.0);
    // Records the ratio the deck was set to in order to follow, 140 / 128 = 1.09375, so the next
    // exchange can tell it from a fader move. The deck below still reports 1.0, which differs from
    // the record and is pushed.
    LinkSync::followed (memory, 1.09375, target);
    EXPECT_EQ (link.exchangeTempo (memory, &deckA), LinkSync::Exchange::pushed) << "ratio differs from the one set";
    deckA.ratio = memory.leaderRatio;
    EXPECT_EQ (link.exchangeTempo (memory, &deckA), LinkSync::Exchange::none);

    // A new track on the leader while peers exist: it follows instead of pushing.
    link.session->peerCount = 1;
    // Another track counts as a new leader even on the same deck; with a peer around it has to
    // take the session tempo, which stays as it was.
    deckA.track = 2;
    const auto before = link.session->captureTimeline().tempo;
    EXPECT_EQ (link.exchangeTempo (memory, &deckA), LinkSync::Exchange::follow);
    EXPECT_EQ (link.session->captureTimeline().tempo, before);
    // With the peer count back at 0, the new leader at the end pushes instead of following.
    link.session->peerCount = 0;

    EXPECT_EQ (link.exchangeTempo (memory, nullptr), LinkSync::Exchange::none);
    EXPECT_EQ (memory.leaderDeck, -1) << "no leader resets the exchange";
    EXPECT_EQ (link.exchangeTempo (memory, &deckA), LinkSync::Exchange::pushed) << "and the next leader is new";
}

// The needed pitch change is session / grid - 1, and the range grows to the first one that holds
// it: 140 / 128 is +9.375 %, past 4 and 8, so the range is 16 and the fader 9.375 / 16 =
// 0.5859375. For 123 it is -3.90625 %, which range 4 holds at -0.9765625.
TEST (LinkSyncExchange, FaderForTheSessionTempo)
{
    struct Case
    {
        double session, grid;
        int range;
        int expectedRange;
        double fader;
    };
    const Case cases[] = {
        { 140.0, 128.0, 0, 2, 0.5859375 }, // 9.375 % needs 16 %
        { 128.0, 128.0, 2, 2, 0.0 },       // the range never goes down
        { 133.12, 128.0, 1, 1, 0.5 },      { 123.0, 128.0, 0, 0, -0.9765625 },
        { 300.0, 128.0, 0, 3, 1.0 },                                  // beyond 50 %: range 50 %, fader at the end
        { 50.0, 128.0, 1, 3, -1.0 },       { 140.0, 0.0, 1, 1, 0.0 }, // no grid tempo: nothing to follow
    };
    for (const auto& c : cases)
    {
        const auto s = LinkSync::faderForTempo (c.session, c.grid, c.range, kRanges);
        EXPECT_EQ (s.rangeIndex, c.expectedRange) << c.session;
        EXPECT_NEAR (s.fader, c.fader, 1e-12) << c.session;
    }
}
