#pragma once

#include "sync/brq/Core.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace brq
{
/** One IPv4 datagram socket. */
class UdpSocket
{
public:
    UdpSocket() = default;
    ~UdpSocket();

    UdpSocket (const UdpSocket&) = delete;
    UdpSocket& operator= (const UdpSocket&) = delete;

    /** Bound to the group address itself at port, so only datagrams sent to the group arrive;
        a member of the group on the default interface. */
    bool openMulticast (const std::string& group, uint16_t port, std::string& error);

    /** Bound to any address at a port the system picks. */
    bool openUnicast (std::string& error);

    bool sendTo (const void* data, size_t size, Endpoint to) const;

    /** The byte count, or -1 on failure (from is then left alone). Never waits. */
    long receive (void* buffer, size_t capacity, Endpoint& from) const;

    /** Waits until a or b is readable: a when it is, else b when it is, else nullptr. */
    static UdpSocket* wait (UdpSocket& a, UdpSocket& b, int timeoutMs);

    static bool parseIPv4 (const std::string& text, uint32_t& out);

    uint16_t localPort() const;
    bool isOpen() const noexcept { return fd >= 0; }
    void close();

private:
    int fd = -1;
};
} // namespace brq
