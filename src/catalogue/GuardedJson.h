#pragma once

#include <juce_core/juce_core.h>

namespace zuv::beatport
{
/** Deepest nesting of arrays and objects read from a server. The framework's JSON reader
    recurses once per level without a limit (about 60,000 levels, 120 KB of text, overflow the
    stack); catalogue replies need a handful. */
inline constexpr int kMaxJsonDepth = 64;

/** The longest run of digits that may open a number. The framework's reader gathers a number's
    integer digits in a signed 64-bit value without checking for overflow; 18 digits always fit. */
inline constexpr int kMaxJsonIntegerDigits = 18;

/** Whether the framework's JSON reader may be given this text: arrays and objects nest at most
    maxDepth deep and no number opens with more than kMaxJsonIntegerDigits digits, counted outside
    strings (either quote, with backslash escapes) in one pass over the text. [any thread] */
bool isSafeToParse (const juce::String& text, int maxDepth = kMaxJsonDepth) noexcept;

/** The text read as JSON, or a void value when it is not safe to read (above) or not JSON.
    [any thread] */
juce::var parseJson (const juce::String& text);
} // namespace zuv::beatport
