#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace zuv::analysis
{
/** Conventional key name: "C", "C#", "Eb"... with "m" for a minor key; empty outside 0..23. Any thread. */
juce::String keyName (int32_t key);

/** Open Key code, "1d".."12d" for major and "1m".."12m" for minor; empty outside 0..23. Any thread. */
juce::String openKeyName (int32_t key);
} // namespace zuv::analysis
