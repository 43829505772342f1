// Drives one protocol core with a script of datagrams from a few sources, ticks and local
// tempo changes, and checks what must hold whatever the network sends: the tables stay
// within their caps, the timeline stays a real timeline, every reply is one well-formed
// datagram to its source, and names are fit to show.
//
// Script records, read until the input ends:
//   op (1 byte) | time step in units of 100 us (2 bytes, big-endian) | op data
//   op % 4 == 0: datagram: source (1 byte) | length (1 byte) | that many datagram bytes
//   op % 4 == 1: tick
//   op % 4 == 2: setTempo: tempo (8 bytes, a binary64 bit pattern; used when in (0, 10000))
//   op % 4 == 3: queries (counts, names, reference)

#include "sync/brq/Core.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace
{
void check (bool ok)
{
    if (! ok)
        std::abort();
}

bool fitToShow (const std::string& s)
{
    return brq::cleanName (s) == s;
}

void checkOut (const std::vector<brq::Outgoing>& out)
{
    for (const auto& o : out)
    {
        const auto bytes = brq::encode (o.message);
        check (brq::decode (bytes.data(), bytes.size()).has_value());
    }
}

void checkCore (const brq::Core& core)
{
    check (core.peers.size() <= brq::Core::kMaxPeers);
    check (core.pingers.size() <= brq::Core::kMaxPingers);
    for (const auto& [id, p] : core.peers)
    {
        check (p.samples.size() <= brq::Core::kMaxSamples);
        check (fitToShow (p.name));
    }
    check (core.tempo > 0.0 && std::isfinite (core.tempo));
    check (std::isfinite (core.beat));
    check (core.numPeers() <= (int) core.peers.size());
    const auto unreachable = core.unreachableNames();
    check (core.numUnreachable() == (int) unreachable.size());
    for (const auto& name : unreachable)
        check (fitToShow (name));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    int64_t now = 1'000'000'000;
    brq::Core core (1000, 2000, "fuzz", 120.0, 4000, now);
    const brq::Endpoint sources[4] = { { 0x0A000002, 7002 }, { 0x0A000003, 7003 }, { 0x0A000002, 9999 }, { 0x0A000001, 4000 } };

    size_t pos = 0;
    while (pos + 3 <= size)
    {
        const auto op = data[pos];
        now += (int64_t) ((data[pos + 1] << 8) | data[pos + 2]) * 100;
        pos += 3;

        switch (op % 4)
        {
            case 0:
            {
                if (pos + 2 > size)
                    return 0;
                const auto& from = sources[data[pos] % 4];
                const size_t length = data[pos + 1];
                pos += 2;
                if (pos + length > size)
                    return 0;
                if (const auto message = brq::decode (data + pos, length))
                {
                    const auto out = core.receive (*message, from, now);
                    check (out.size() <= 1);
                    for (const auto& o : out)
                        check (! o.toGroup && o.destination == from);
                    checkOut (out);
                }
                pos += length;
                break;
            }
            case 1:
                checkOut (core.tick (now));
                break;
            case 2:
            {
                if (pos + 8 > size)
                    return 0;
                uint64_t bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits = (bits << 8) | data[pos + (size_t) i];
                pos += 8;
                double tempo;
                std::memcpy (&tempo, &bits, sizeof tempo);
                // The local tempo comes from a deck, never from the network: keep it to what
                // the wire can carry.
                if (tempo > 0.0 && tempo < 10000.0)
                    core.setTempo (tempo, now);
                break;
            }
            default:
                (void) core.reference (now);
                (void) core.peerNames();
                break;
        }
        checkCore (core);
    }
    return 0;
}
