#pragma once

#include <cstdint>
#include <functional>

namespace brq
{
/** A random non-zero 64-bit id for a node or a session, seeded from the system's random
    device. Never throws: without a working random device it seeds from other entropy. */
uint64_t randomId();

/** The same, with the 32-bit draws taken from draw, which may throw. */
uint64_t randomIdWith (const std::function<uint32_t()>& draw);
} // namespace brq
