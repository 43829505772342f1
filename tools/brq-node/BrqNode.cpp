// brq-node: one tempo sync node on its own, for trying the network out between hosts or
// network namespaces.
//
//   brq-node --name NAME --tempo BPM --seconds S
//
// Prints "t_us tempo beat beatTime peers" every 5 ms (t_us on the session clock), then leaves.

#include "sync/brq/Session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
int usage()
{
    std::fprintf (stderr, "usage: brq-node --name NAME --tempo BPM --seconds S\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    brq::Session::Config config;
    double seconds = 10.0;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        if (arg == "--name")
            config.name = value;
        else if (arg == "--tempo")
            config.tempo = std::atof (value);
        else if (arg == "--seconds")
            seconds = std::atof (value);
        else
            return usage();
    }

    if (! (config.tempo > 0.0) || ! (seconds >= 0.0))
        return usage();

    brq::Session session (config);
    if (! session.start())
    {
        std::fprintf (stderr, "brq-node: %s\n", session.lastError().c_str());
        return 1;
    }

    const auto start = brq::Session::now();
    const auto end = start + (int64_t) (seconds * 1'000'000.0);
    auto next = start;
    while (next <= end)
    {
        const auto t = brq::Session::now();
        const auto timeline = session.captureTimeline();
        std::printf ("%lld %.6f %.9f %lld %d\n", (long long) t, timeline.tempo, timeline.beat, (long long) timeline.beatTime,
                     (int) session.peerCount.load());
        next += 5'000;
        const auto wait = next - brq::Session::now();
        if (wait > 0)
            std::this_thread::sleep_for (std::chrono::microseconds (wait));
    }

    std::fflush (stdout);
    session.stop();
    return 0;
}
