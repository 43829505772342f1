#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brq
{
/** The four bytes every datagram begins with. */
inline constexpr char kMagic[4] = { 'B', 'R', 'Q', '1' };
inline constexpr uint8_t kVersion = 1;
inline constexpr size_t kHeaderBytes = 16;
inline constexpr size_t kMaxNameBytes = 32;

/** A node's timeline, sent to the group. */
struct Announce
{
    uint16_t port = 0;
    std::string name;
    uint64_t sessionId = 0;
    int64_t sessionAge = 0;
    uint64_t tempoVersion = 0;
    uint64_t tempoAuthor = 0;
    double tempo = 120.0;
    double beat = 0.0;
    int64_t beatTime = 0;
    int64_t sendTime = 0;
};

/** A clock probe, sent node to node. */
struct Ping
{
    uint32_t seq = 0;
    int64_t sendTime = 0;
};

/** The answer to a Ping: its seq and sendTime, and the replier's clock when it handled it. */
struct Pong
{
    uint32_t seq = 0;
    int64_t sendTime = 0;
    int64_t receiveTime = 0;
};

/** A farewell, sent to the group. */
struct Bye
{
};

/** One datagram. The wire type code is the alternative's index plus one. */
struct Message
{
    using Body = std::variant<Announce, Ping, Pong, Bye>;

    uint64_t sender = 0;
    Body body;
};

/** Appends big-endian fields to a byte vector. */
class Writer
{
public:
    void u8 (uint8_t v);
    void u16 (uint16_t v);
    void u32 (uint32_t v);
    void u64 (uint64_t v);
    void bytes (const void* data, size_t size);

    std::vector<uint8_t> out;
};

/** Reads big-endian fields; any read that runs past the end clears ok and yields zero, and
    nothing is read once ok is clear. */
class Reader
{
public:
    Reader (const uint8_t* data, size_t size) noexcept
        : data (data)
        , left (size)
    {
    }

    uint8_t u8() noexcept;
    uint16_t u16() noexcept;
    uint32_t u32() noexcept;
    uint64_t u64() noexcept;
    std::string str (size_t n);

    size_t position() const noexcept { return pos; }
    size_t remaining() const noexcept { return left; }
    bool ok = true;

private:
    bool take (size_t n) noexcept;

    const uint8_t* data;
    size_t pos = 0;
    size_t left;
};

/** The datagram for a message; an Announce's name is cut to its first 32 bytes. */
std::vector<uint8_t> encode (const Message& message);

/** The message in a datagram, or nothing when it breaks any rule of the format. Never throws
    for a malformed datagram. */
std::optional<Message> decode (const uint8_t* data, size_t size);
} // namespace brq
