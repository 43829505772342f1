#pragma once

// Runs socket tests inside a network namespace of their own, so they never reach a real
// network and never collide with other programs on the group port.

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace brq::test
{
enum class Loopback
{
    down,          ///< a bare namespace: no interface is up, no multicast route
    withMulticast, ///< lo up with multicast and the route 224.0.0.0/4 on it
};

namespace detail
{
/** lo up with multicast, and the group route on it. The route is host-scoped so datagrams to
    the group leave from 127.0.0.1; with a link-scoped route they would carry the source
    address 0.0.0.0 and peers could not answer them. */
inline bool bringUpLoopbackMulticast (std::string& why)
{
    // The commands run in a child process, which starts in this thread's namespace.
    const int status = std::system ("ip link set lo up multicast on && "
                                    "ip route add 224.0.0.0/4 dev lo scope host");
    if (status != 0)
    {
        why = "ip (iproute2) failed with status " + std::to_string (status);
        return false;
    }
    return true;
}
} // namespace detail

/** Runs body on a new thread that has entered a fresh network namespace (threads and sockets
    it creates stay in it). Returns an empty text, or why the namespace could not be made, in
    which case body did not run. */
inline std::string runInPrivateNetwork (Loopback loopback, const std::function<void()>& body)
{
    std::string why;
    std::thread worker (
        [&]
        {
            if (::unshare (CLONE_NEWNET) != 0)
            {
                why = std::string ("no private network namespace (") + std::strerror (errno) + ")";
                return;
            }
            if (loopback == Loopback::withMulticast && ! detail::bringUpLoopbackMulticast (why))
            {
                why = "cannot set up loopback multicast: " + why;
                return;
            }
            body();
        });
    worker.join();
    return why;
}
} // namespace brq::test

/** Runs the block in a private network namespace, or skips the test saying why not. */
#define BRQ_IN_PRIVATE_NETWORK(loopback, ...)                                                                                    \
    do                                                                                                                           \
    {                                                                                                                            \
        const auto brqWhyNot = ::brq::test::runInPrivateNetwork (loopback, __VA_ARGS__);                                         \
        if (! brqWhyNot.empty())                                                                                                 \
            GTEST_SKIP() << "skipped: " << brqWhyNot;                                                                            \
    } while (false)
