#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

// The browser's live search: what the DJ typed becomes terms, and a row stays when its search
// text holds every term.
namespace zuv::search
{
/** The lower-cased terms of a search text, in UTF-8: split at spaces, text between double quotes
    one term with its spaces (a quote left open runs to the end), the quote marks in no term.
    Terms that are empty or white space only are dropped. */
[[nodiscard]] std::vector<std::string> terms (const juce::String& searchText);

/** True when every term occurs in text (lower-cased UTF-8); true for no terms. Byte search is
    exact here: in UTF-8 a character's bytes never occur inside another character's. */
[[nodiscard]] bool matchesAll (std::string_view text, const std::vector<std::string>& terms) noexcept;
} // namespace zuv::search
