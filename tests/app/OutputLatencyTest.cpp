#include "app/OutputLatency.h"

#include "app/ProcessorFixture.h"
#include "support/FakeDeviceHost.h"

#include <gtest/gtest.h>

using OutputLatencyTest = zuv::test::ProcessorFixture;

// The device's latency reaches the Link projection only through the installed host: the
// processor's timer publishes it while Link is on, and without a host it is 0.
TEST_F (OutputLatencyTest, TheTimerPublishesTheHostsLatencyWhileLinkIsOn)
{
    EXPECT_EQ (zuv::currentOutputLatencySec(), 0.0) << "no host";

    zuv::test::FakeDeviceHost host;
    host.latencySec = 0.0123;
    EXPECT_EQ (zuv::currentOutputLatencySec(), 0.0123);

    zuv::test::pumpFor (100);
    EXPECT_EQ (processor->outputLatencySec.load(), 0.0) << "Link off: not asked";

    // The timer's side of Link only: the session itself stays stopped.
    processor->linkSync.enabled.store (true);
    EXPECT_TRUE (zuv::test::pumpUntil ([&] { return processor->outputLatencySec.load() == 0.0123; }, 2000));

    host.available = false;
    EXPECT_EQ (zuv::currentOutputLatencySec(), 0.0) << "a host that finds no holder";
    processor->linkSync.enabled.store (false);
}
