/*
 * Turns messages into datagrams and back, with every integer in big-endian order and doubles sent
 * as their 64-bit patterns. encode writes a header of magic, version, type, two zero bytes and
 * sender, then the fields of the body. decode reads the same order through a Reader whose ok flag
 * stays false after the first short read. That lets it read a whole body and check once at the
 * end, so both functions must change together.
 */
#include "sync/brq/Wire.h"

#include <cmath>
#include <cstring>

namespace brq
{
namespace
{
// memcpy copies the bit pattern without breaking the aliasing rules, as a pointer cast would.
uint64_t bitsOf (double d) noexcept
{
    uint64_t u;
    std::memcpy (&u, &d, sizeof u);
    return u;
}

double doubleOf (uint64_t u) noexcept
{
    double d;
    std::memcpy (&d, &u, sizeof d);
    return d;
}
} // namespace

void Writer::u8 (uint8_t v)
{
    out.push_back (v);
}

void Writer::u16 (uint16_t v)
{
    out.push_back ((uint8_t) (v >> 8));
    out.push_back ((uint8_t) v);
}

void Writer::u32 (uint32_t v)
{
    // Most significant byte first: 0x01020304 goes out as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((uint8_t) (v >> shift));
}

void Writer::u64 (uint64_t v)
{
    u32 ((uint32_t) (v >> 32));
    u32 ((uint32_t) v);
}

void Writer::bytes (const void* p, size_t size)
{
    const auto* b = static_cast<const uint8_t*> (p);
    out.insert (out.end(), b, b + size);
}

bool Reader::take (size_t n) noexcept
{
    // Only checks and moves nothing; the caller advances. Once ok is false every later read fails
    // too, even one that would fit, so fields after a gap are never taken from the wrong place.
    if (! ok || left < n)
    {
        ok = false;
        return false;
    }
    return true;
}

uint8_t Reader::u8() noexcept
{
    if (! take (1))
        return 0;
    const auto v = data[pos];
    pos += 1;
    left -= 1;
    return v;
}

uint16_t Reader::u16() noexcept
{
    if (! take (2))
        return 0;
    // Bytes 0x51 and 0x72 give 0x5172.
    const auto v = (uint16_t) ((data[pos] << 8) | data[pos + 1]);
    pos += 2;
    left -= 2;
    return v;
}

uint32_t Reader::u32() noexcept
{
    if (! take (4))
        return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | data[pos + i];
    pos += 4;
    left -= 4;
    return v;
}

uint64_t Reader::u64() noexcept
{
    // Checks all 8 bytes first, so with 4 to 7 left nothing is consumed; the two u32 calls do the
    // advancing.
    if (! take (8))
        return 0;
    const uint64_t high = u32();
    const uint64_t low = u32();
    return (high << 32) | low;
}

std::string Reader::str (size_t n)
{
    if (! take (n))
        return {};
    std::string s (reinterpret_cast<const char*> (data + pos), n);
    pos += n;
    left -= n;
    return s;
}

std::vector<uint8_t> encode (const Message& message)
{
    Writer w;
    w.out.reserve (kHeaderBytes + 83 + kMaxNameBytes);
    w.bytes (kMagic, sizeof kMagic);
    w.u8 (kVersion);
    // The type is the position in the body variant plus one, and decode's cases 1 to 4 rely on
    // that order: Announce, Ping, Pong, Bye. Reordering the variant would change the wire format.
    w.u8 ((uint8_t) (message.body.index() + 1));
    w.u8 (0);
    w.u8 (0);
    w.u64 (message.sender);

    if (const auto* a = std::get_if<Announce> (&message.body))
    {
        // Longer names are cut, since decode rejects a length above kMaxNameBytes; the length must
        // also fit its single byte.
        const auto n = a->name.size() < kMaxNameBytes ? a->name.size() : kMaxNameBytes;
        w.u16 (a->port);
        w.u8 ((uint8_t) n);
        w.bytes (a->name.data(), n);
        w.u64 (a->sessionId);
        w.u64 ((uint64_t) a->sessionAge);
        w.u64 (a->tempoVersion);
        w.u64 (a->tempoAuthor);
        w.u64 (bitsOf (a->tempo));
        w.u64 (bitsOf (a->beat));
        w.u64 ((uint64_t) a->beatTime);
        w.u64 ((uint64_t) a->sendTime);
    }
    else if (const auto* p = std::get_if<Ping> (&message.body))
    {
        w.u32 (p->seq);
        w.u64 ((uint64_t) p->sendTime);
    }
    else if (const auto* q = std::get_if<Pong> (&message.body))
    {
        w.u32 (q->seq);
        w.u64 ((uint64_t) q->sendTime);
        w.u64 ((uint64_t) q->receiveTime);
    }

    // A Bye matches no branch above and is sent as the header alone.
    return std::move (w.out);
}

std::optional<Message> decode (const uint8_t* data, size_t size)
{
    if (data == nullptr || size < kHeaderBytes)
        return std::nullopt;

    // The size check above makes these direct reads valid; the two bytes after the type are
    // ignored.
    if (std::memcmp (data, kMagic, sizeof kMagic) != 0 || data[4] != kVersion)
        return std::nullopt;

    Reader r (data + 8, size - 8);
    Message m;
    m.sender = r.u64();
    if (m.sender == 0)
        return std::nullopt;

    const auto type = data[5];
    switch (type)
    {
        case 1:
        {
            Announce a;
            a.port = r.u16();
            const auto n = r.u8();
            // Checked before the name is read, because the length decides where all later fields
            // begin.
            if (! r.ok || n > kMaxNameBytes)
                return std::nullopt;
            a.name = r.str (n);
            a.sessionId = r.u64();
            a.sessionAge = (int64_t) r.u64();
            a.tempoVersion = r.u64();
            a.tempoAuthor = r.u64();
            a.tempo = doubleOf (r.u64());
            a.beat = doubleOf (r.u64());
            a.beatTime = (int64_t) r.u64();
            a.sendTime = (int64_t) r.u64();
            // Written as a negation so that NaN fails as well. A tempo of 0 or of 10000 is
            // rejected, and so is an infinite beat; the time fields pass unchecked.
            if (! (a.tempo > 0.0 && a.tempo < 10000.0) || ! std::isfinite (a.beat))
                return std::nullopt;
            m.body = std::move (a);
            break;
        }
        case 2:
        {
            Ping p;
            p.seq = r.u32();
            p.sendTime = (int64_t) r.u64();
            m.body = p;
            break;
        }
        case 3:
        {
            Pong q;
            q.seq = r.u32();
            q.sendTime = (int64_t) r.u64();
            q.receiveTime = (int64_t) r.u64();
            m.body = q;
            break;
        }
        case 4:
            m.body = Bye {};
            break;
        default:
            return std::nullopt;
    }

    // Catches a body that ended early, whose missing fields were read as 0. Extra bytes after the
    // last field are accepted.
    if (! r.ok)
        return std::nullopt;

    return m;
}
} // namespace brq
