// Feeds arbitrary datagrams to the sync decoder. Whatever it accepts must encode back to the
// same bytes (the reserved header bytes aside, and the trailing bytes it ignores).

#include "sync/brq/Wire.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto message = brq::decode (data, size);
    if (! message)
        return 0;

    const auto bytes = brq::encode (*message);
    if (bytes.size() > size || bytes.size() < brq::kHeaderBytes)
        std::abort();
    for (size_t i = 0; i < bytes.size(); ++i)
        if (i != 6 && i != 7 && bytes[i] != data[i])
            std::abort();

    const auto again = brq::decode (bytes.data(), bytes.size());
    if (! again || again->sender != message->sender || again->body.index() != message->body.index())
        std::abort();
    return 0;
}
