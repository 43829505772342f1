/*
 * Wraps IPv4 datagram sockets for a group receiver and a unicast sender and receiver. Each open
 * call closes what was open, then either leaves a bound socket or fills error and leaves fd at -1.
 * The other calls treat -1 as closed and fail quietly. Addresses and ports are in host order
 * outside and converted to network order only at the system calls.
 */
#include "sync/brq/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brq
{
namespace
{
// Must be called before anything else that can change errno, which is why the callers build their
// message before close().
std::string systemError()
{
    return std::strerror (errno);
}

void setCommonMulticastOptions (int fd)
{
    // Failures here are not fatal: the defaults still work on most networks.
    const unsigned char ttl = 1, loop = 1;
    (void) ::setsockopt (fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    (void) ::setsockopt (fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
}
} // namespace

UdpSocket::~UdpSocket()
{
    close();
}

void UdpSocket::close()
{
    if (fd >= 0)
        ::close (fd);
    // Makes a second close harmless, so open, stop and the destructor may each call it.
    fd = -1;
}

bool UdpSocket::parseIPv4 (const std::string& text, uint32_t& out)
{
    in_addr addr {};
    if (::inet_pton (AF_INET, text.c_str(), &addr) != 1)
        return false;
    out = ntohl (addr.s_addr);
    return true;
}

bool UdpSocket::openMulticast (const std::string& group, uint16_t port, std::string& error)
{
    close();
    uint32_t groupIp = 0;
    if (! parseIPv4 (group, groupIp))
    {
        error = "bad multicast group " + group;
        return false;
    }

    fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
    {
        error = "socket: " + systemError();
        return false;
    }

    // Set before bind, where they take effect: they let several nodes on one machine share the
    // group port.
    const int on = 1;
    (void) ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#ifdef SO_REUSEPORT
    (void) ::setsockopt (fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
#endif

    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons (port);
    local.sin_addr.s_addr = htonl (groupIp);
    if (::bind (fd, reinterpret_cast<sockaddr*> (&local), sizeof local) != 0)
    {
        error = "bind port " + std::to_string (port) + ": " + systemError();
        close();
        return false;
    }

    ip_mreq membership {};
    membership.imr_multiaddr.s_addr = htonl (groupIp);
    membership.imr_interface.s_addr = htonl (INADDR_ANY);
    if (::setsockopt (fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
    {
        error = "join " + group + ": " + systemError();
        close();
        return false;
    }

#ifdef IP_MULTICAST_ALL
    // Without this, Linux also considers groups that other sockets on the host have joined.
    const int off = 0;
    (void) ::setsockopt (fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
#endif
    setCommonMulticastOptions (fd);
    return true;
}

bool UdpSocket::openUnicast (std::string& error)
{
    close();
    fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
    {
        error = "socket: " + systemError();
        return false;
    }

    sockaddr_in local {};
    local.sin_family = AF_INET;
    // Port 0 asks the system for a free one; localPort() reads it back after the bind.
    local.sin_port = 0;
    local.sin_addr.s_addr = htonl (INADDR_ANY);
    if (::bind (fd, reinterpret_cast<sockaddr*> (&local), sizeof local) != 0)
    {
        error = "bind: " + systemError();
        close();
        return false;
    }

    setCommonMulticastOptions (fd);
    return true;
}

bool UdpSocket::sendTo (const void* data, size_t size, Endpoint to) const
{
    if (fd < 0)
        return false;
    sockaddr_in dest {};
    dest.sin_family = AF_INET;
    dest.sin_port = htons (to.port);
    dest.sin_addr.s_addr = htonl (to.ip);
    const auto sent = ::sendto (fd, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*> (&dest), sizeof dest);
    // The cast is reached only for a non-negative result, so -1 cannot pass as a huge size.
    return sent >= 0 && (size_t) sent == size;
}

long UdpSocket::receive (void* buffer, size_t capacity, Endpoint& from) const
{
    if (fd < 0)
        return -1;
    sockaddr_in source {};
    socklen_t length = sizeof source;
    // MSG_DONTWAIT matters even after wait(): poll can report a datagram that is discarded before
    // it is read, and a blocking call would then hang the session thread. A datagram longer than
    // capacity is cut to fit.
    const auto got = ::recvfrom (fd, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*> (&source), &length);
    if (got < 0)
        return -1;
    from.ip = ntohl (source.sin_addr.s_addr);
    from.port = ntohs (source.sin_port);
    return (long) got;
}

UdpSocket* UdpSocket::wait (UdpSocket& a, UdpSocket& b, int timeoutMs)
{
    // poll skips negative descriptors, so a closed socket is simply never ready.
    pollfd fds[2] = { { a.fd, POLLIN, 0 }, { b.fd, POLLIN, 0 } };
    const auto ready = ::poll (fds, 2, timeoutMs);
    // A timeout (0) and an error such as an interrupting signal (-1) look the same to the caller,
    // which just tries again on its next pass.
    if (ready <= 0)
        return nullptr;
    for (auto& p : fds)
    {
        if (p.fd >= 0 && (p.revents & POLLERR) != 0)
        {
            // A pending socket error would make every poll return at once; reading it clears it.
            int pending = 0;
            socklen_t length = sizeof pending;
            (void) ::getsockopt (p.fd, SOL_SOCKET, SO_ERROR, &pending, &length);
        }
    }
    // a wins when both are readable, so the caller swaps the arguments from call to call to be
    // fair.
    if (a.fd >= 0 && (fds[0].revents & POLLIN) != 0)
        return &a;
    if (b.fd >= 0 && (fds[1].revents & POLLIN) != 0)
        return &b;
    return nullptr;
}

uint16_t UdpSocket::localPort() const
{
    if (fd < 0)
        return 0;
    sockaddr_in local {};
    socklen_t length = sizeof local;
    if (::getsockname (fd, reinterpret_cast<sockaddr*> (&local), &length) != 0)
        return 0;
    return ntohs (local.sin_port);
}
} // namespace brq
