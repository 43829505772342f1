#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// Text in natural order, as the browser sorts its text columns: runs of digits compare by their
// value ("9" before "010", "track 2" before "track 10"), everything else by character. Rather than
// a comparison function this gives each text a byte string whose plain byte order is that order,
// so a sort computes the key once per row and then only compares bytes.
namespace zuv::natural
{
/** Appends the natural-order key of UTF-8 text to out. Digit runs of equal value ("7", "007")
    give equal keys. */
void appendSortKey (std::string& out, std::string_view utf8);

/** The natural-order key of a text. */
[[nodiscard]] std::string sortKey (std::string_view utf8);

/** Lower-cases a text into UTF-8 the way the browser's search and sort do: ASCII letters by the
    ASCII rule, every other character by the framework's lower-casing. */
void appendLowerCase (std::string& out, const juce::String& text);

[[nodiscard]] std::string lowerCase (const juce::String& text);
} // namespace zuv::natural
