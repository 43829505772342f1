/*
 * Pins down the byte layout of the brq datagrams and what the decoder accepts. The helpers build
 * datagrams byte by byte without calling encode, so the expected bytes do not depend on the code
 * under test. The tests compare encode with those bytes, feed decode with altered, cut and
 * overlong buffers, and finally drive Reader directly. Integers and doubles travel most
 * significant byte first.
 */
#include "sync/brq/Wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <limits>

using namespace brq;

namespace
{
using Bytes = std::vector<uint8_t>;

// Sixteen bytes: four of magic, the version, the type, two reserved, then the sender from its top
// byte down. Type and sender are not checked here, so the rejection cases can ask for sender 0.
Bytes header (uint8_t type, uint64_t sender)
{
    Bytes b { 'B', 'R', 'Q', '1', 1, type, 0, 0 };
    for (int shift = 56; shift >= 0; shift -= 8)
        b.push_back ((uint8_t) (sender >> shift));
    return b;
}

// Signed values and doubles are passed as their 64-bit patterns: -1 goes in as 0xFFFFFFFFFFFFFFFF.
void append64 (Bytes& b, uint64_t v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        b.push_back ((uint8_t) (v >> shift));
}

// With the default name this must stay equal, field for field, to what announceBytes spells out.
// The two-byte length of "ab" also fixes the offsets that RejectionTable patches.
Message announceMessage (std::string name = "ab")
{
    Announce a;
    a.port = 0x5253;
    a.name = std::move (name);
    a.sessionId = 0x1111111111111111ull;
    a.sessionAge = 1000;
    a.tempoVersion = 3;
    a.tempoAuthor = 2;
    a.tempo = 120.0;
    a.beat = -1.5;
    a.beatTime = 0x10;
    a.sendTime = 0x10;
    return { 2, a };
}

Bytes announceBytes()
{
    auto b = header (1, 2);
    // Port, then the name's length in one byte, then its characters with no terminator.
    b.insert (b.end(), { 0x52, 0x53, 2, 'a', 'b' });
    append64 (b, 0x1111111111111111ull);
    append64 (b, 1000);
    append64 (b, 3);
    append64 (b, 2);
    append64 (b, 0x405E000000000000ull); // 120.0
    append64 (b, 0xBFF8000000000000ull); // -1.5
    append64 (b, 0x10);
    append64 (b, 0x10);
    return b;
}

std::optional<Message> decodeBytes (const Bytes& b)
{
    return decode (b.data(), b.size());
}
} // namespace

TEST (Wire, GoldenBytesForEveryType)
{
    auto ping = header (2, 0x0102030405060708ull);
    ping.insert (ping.end(), { 0x0A, 0x0B, 0x0C, 0x0D });
    append64 (ping, 0x1122334455667788ull);

    auto pong = header (3, 0x0102030405060708ull);
    pong.insert (pong.end(), { 0x0A, 0x0B, 0x0C, 0x0D });
    append64 (pong, 0x1122334455667788ull);
    append64 (pong, 0xFFFFFFFFFFFFFFFFull); // -1

    // Written out in full, so one case does not rest on header().
    const Bytes bye { 'B', 'R', 'Q', '1', 0x01, 0x04, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x01 };

    struct Case
    {
        const char* what;
        Message message;
        Bytes bytes;
    };
    const Case cases[] = {
        { "announce", announceMessage(), announceBytes() },
        { "ping", { 0x0102030405060708ull, Ping { 0x0A0B0C0D, 0x1122334455667788ll } }, ping },
        { "pong", { 0x0102030405060708ull, Pong { 0x0A0B0C0D, 0x1122334455667788ll, -1 } }, pong },
        { "bye", { 1, Bye {} }, bye },
    };

    for (const auto& c : cases)
    {
        const auto encoded = encode (c.message);
        EXPECT_EQ (encoded, c.bytes) << c.what;
        const auto decoded = decodeBytes (c.bytes);
        ASSERT_TRUE (decoded.has_value()) << c.what;
        // The decoded message is checked by encoding it again: a field lost in decoding would
        // change the bytes.
        EXPECT_EQ (encode (*decoded), c.bytes) << c.what;
    }

    // 16 of header, 2 of port, 1 of length, 2 of name and eight 64-bit fields: 16 + 2 + 1 + 2 + 64
    // = 85.
    EXPECT_EQ (encode (announceMessage()).size(), 85u);
    EXPECT_EQ (ping.size(), 28u);
    EXPECT_EQ (pong.size(), 36u);
}

TEST (Wire, LongNameIsCutToThirtyTwoBytes)
{
    // Forty characters are cut to 32, so the size is 16 + 2 + 1 + 32 + 64 = 115.
    const auto bytes = encode (announceMessage (std::string (40, 'x')));
    EXPECT_EQ (bytes.size(), 115u);
    // Offset 18 is the length byte, after the header and the port. It has to hold the cut length,
    // or the fields after the name would be read from the wrong place.
    EXPECT_EQ (bytes[18], 32);

    // A cut may split a character: the bytes travel as they are.
    const auto split = encode (announceMessage (std::string (31, 'x') + "\xc3\xa9"));
    // The name is 31 + 2 = 33 bytes, so the cut keeps the first byte of the two-byte character and
    // drops the second.
    const auto decoded = decodeBytes (split);
    ASSERT_TRUE (decoded);
    EXPECT_EQ (std::get<Announce> (decoded->body).name, std::string (31, 'x') + "\xc3");
}

TEST (Wire, RejectionTable)
{
    const auto good = announceBytes();
    // Works on a fresh copy, so each case differs from the good announce in one byte only.
    const auto withByte = [&] (size_t at, uint8_t v)
    {
        auto b = good;
        b[at] = v;
        return b;
    };
    // Overwrites eight bytes with the double's bit pattern. The shifts put the top byte first
    // whatever the byte order of the machine running the test.
    const auto withDouble = [&] (size_t at, double d)
    {
        auto b = good;
        uint64_t u;
        std::memcpy (&u, &d, 8);
        for (int i = 0; i < 8; ++i)
            b[at + (size_t) i] = (uint8_t) (u >> (56 - 8 * i));
        return b;
    };
    // The tempo starts at 16 + 2 + 1 + 4 * 8 = 51 with an empty name, and the beat 8 later. The 2
    // is the length of "ab", giving 53 and 61.
    const size_t tempoAt = 51 + 2, beatAt = 59 + 2;

    // Has room for all 33 name bytes and the 64 that follow, so the datagram is not short.
    auto longName = header (1, 2);
    longName.insert (longName.end(), { 0, 1, 33 });
    longName.resize (longName.size() + 33 + 64, 'z');

    // The longest name allowed. The zeros fill the four fields before the tempo and the three
    // after it; the tempo itself needs a real value, since 0 is refused.
    auto name32 = header (1, 2);
    name32.insert (name32.end(), { 0, 1, 32 });
    name32.resize (name32.size() + 32, 'z');
    for (int i = 0; i < 4; ++i)
        append64 (name32, 0);
    append64 (name32, 0x405E000000000000ull);
    for (int i = 0; i < 3; ++i)
        append64 (name32, 0);

    // A ping is 16 + 4 + 8 = 28 bytes and a pong 36. resize pads with zeros, so these sit at or
    // one byte below the full size.
    auto ping27 = header (2, 5);
    ping27.resize (27);
    auto ping28 = header (2, 5);
    ping28.resize (28);
    auto pong35 = header (3, 5);
    pong35.resize (35);
    auto byeLong = header (4, 5);
    byeLong.resize (40, 0xEE);

    struct Case
    {
        const char* what;
        Bytes bytes;
        bool accepted;
    };
    // The tempo must lie strictly between 0 and 10000, while a beat may be negative but must be
    // finite. NaN has its own rows because every ordered comparison with it is false, so a plain
    // "too low or too high" test would let it pass. Reserved bytes and trailing bytes are ignored.
    const Case cases[] = {
        { "good announce", good, true },
        { "15 bytes", Bytes (good.begin(), good.begin() + 15), false },
        { "wrong magic", withByte (3, '2'), false },
        { "version 2", withByte (4, 2), false },
        { "type 0", withByte (5, 0), false },
        { "type 5", withByte (5, 5), false },
        { "reserved bytes 0xFF", withByte (7, 0xFF), true },
        { "sender 0 bye", header (4, 0), false },
        { "sender 0 ping",
          []
          {
              auto b = header (2, 0);
              b.resize (28);
              return b;
          }(),
          false },
        { "name length 33", longName, false },
        { "name length 32", name32, true },
        { "tempo 0", withDouble (tempoAt, 0.0), false },
        { "tempo 10000", withDouble (tempoAt, 10000.0), false },
        { "tempo negative", withDouble (tempoAt, -120.0), false },
        { "tempo NaN", withDouble (tempoAt, std::nan ("")), false },
        { "tempo 0.001", withDouble (tempoAt, 0.001), true },
        { "tempo 9999.99", withDouble (tempoAt, 9999.99), true },
        { "beat infinite", withDouble (beatAt, std::numeric_limits<double>::infinity()), false },
        { "beat NaN", withDouble (beatAt, std::nan ("")), false },
        { "beat negative", withDouble (beatAt, -1000.25), true },
        { "ping 27 bytes", ping27, false },
        { "ping 28 bytes", ping28, true },
        { "pong 35 bytes", pong35, false },
        { "bye 16 bytes", header (4, 5), true },
        { "bye with trailing bytes", byeLong, true },
        { "announce with trailing bytes",
          [&]
          {
              auto b = good;
              b.push_back (7);
              return b;
          }(),
          true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decodeBytes (c.bytes).has_value(), c.accepted) << c.what;
}

TEST (Wire, EveryPrefixOfEveryTypeIsRejectedUntilComplete)
{
    // Each prefix is copied to a buffer of exactly its size, so a read past the end would be
    // caught by the address sanitizer rather than hidden by the rest of the datagram.
    const Message messages[] = {
        announceMessage (std::string (32, 'n')),
        announceMessage (""),
        { 9, Ping { 1, 2 } },
        { 9, Pong { 1, 2, 3 } },
        { 9, Bye {} },
    };

    for (const auto& m : messages)
    {
        // The sizes run from 16 bytes for the bye to 115 for the announce with the 32-byte name.
        const auto full = encode (m);
        for (size_t n = 0; n < full.size(); ++n)
        {
            // An array of one byte for n = 0 gives decode a valid pointer with size 0; the null
            // pointer is tried separately at the end.
            const std::unique_ptr<uint8_t[]> prefix (new uint8_t[n == 0 ? 1 : n]);
            std::copy (full.begin(), full.begin() + (std::ptrdiff_t) n, prefix.get());
            EXPECT_FALSE (decode (prefix.get(), n).has_value()) << "type " << m.body.index() + 1 << " at " << n;
        }
        EXPECT_TRUE (decode (full.data(), full.size()).has_value());
    }
    EXPECT_FALSE (decode (nullptr, 0).has_value());
}

TEST (Wire, RoundTripsKeepEveryField)
{
    // Values at the ends of their ranges, with top bits set, would show a field narrowed or given
    // the wrong sign on the way.
    Announce a;
    a.port = 65535;
    a.name = "Quibe (studio) \xe2\x99\xab";
    a.sessionId = ~0ull;
    a.sessionAge = std::numeric_limits<int64_t>::min();
    a.tempoVersion = ~0ull - 1;
    a.tempoAuthor = 0x8000000000000000ull;
    a.tempo = 133.12;
    a.beat = 1.0e-300;
    a.beatTime = std::numeric_limits<int64_t>::max();
    a.sendTime = -42;

    // The doubles are compared exactly, which works because their bits are carried unchanged.
    const auto back = decodeBytes (encode ({ 77, a }));
    ASSERT_TRUE (back);
    EXPECT_EQ (back->sender, 77u);
    // Refers into back, which has to outlive it.
    const auto& b = std::get<Announce> (back->body);
    EXPECT_EQ (b.port, a.port);
    EXPECT_EQ (b.name, a.name);
    EXPECT_EQ (b.sessionId, a.sessionId);
    EXPECT_EQ (b.sessionAge, a.sessionAge);
    EXPECT_EQ (b.tempoVersion, a.tempoVersion);
    EXPECT_EQ (b.tempoAuthor, a.tempoAuthor);
    EXPECT_EQ (b.tempo, a.tempo);
    EXPECT_EQ (b.beat, a.beat);
    EXPECT_EQ (b.beatTime, a.beatTime);
    EXPECT_EQ (b.sendTime, a.sendTime);

    const auto pong = decodeBytes (encode ({ 3, Pong { 0xFFFFFFFFu, -7, std::numeric_limits<int64_t>::min() } }));
    ASSERT_TRUE (pong);
    const auto& q = std::get<Pong> (pong->body);
    EXPECT_EQ (q.seq, 0xFFFFFFFFu);
    EXPECT_EQ (q.sendTime, -7);
    EXPECT_EQ (q.receiveTime, std::numeric_limits<int64_t>::min());
}

TEST (Wire, ReaderChecksEveryWidthAndStopsAfterAShortRead)
{
    const uint8_t data[] = { 0x12, 0x34, 0x56 };
    struct Case
    {
        const char* what;
        size_t size;
        int width;
    };
    const Case cases[] = { { "u8 of 0", 0, 1 }, { "u16 of 1", 1, 2 }, { "u32 of 3", 3, 4 }, { "u64 of 3", 3, 8 } };
    for (const auto& c : cases)
    {
        // No size exceeds the three bytes of data, so only the reader's own limit is tested. A
        // short read must give 0 and clear ok.
        Reader r (data, c.size);
        const uint64_t v = c.width == 1 ? r.u8() : c.width == 2 ? r.u16() : c.width == 4 ? r.u32() : r.u64();
        EXPECT_EQ (v, 0u) << c.what;
        EXPECT_FALSE (r.ok) << c.what;
    }

    // The first read takes two bytes and leaves 0x56. The failed u16 must not consume it, nor may
    // a later u8 return it: once ok is false it stays false.
    Reader r (data, 3);
    EXPECT_EQ (r.u16(), 0x1234);
    EXPECT_EQ (r.u16(), 0); // one byte left: short
    EXPECT_EQ (r.u8(), 0);  // nothing after the flag is clear, though a byte remains
    EXPECT_EQ (r.str (1), "");
    EXPECT_FALSE (r.ok);
}
