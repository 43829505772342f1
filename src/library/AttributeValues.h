#pragma once

#include <cstdint>
#include <string_view>

/** Lenient reading of attribute values: a hand-edited or damaged value reads as its default
    and never fails the document it stands in. */
namespace zuv::attributevalues
{
/** A whole number as atoll reads it (leading blanks, a sign, digits up to the first
    non-digit; no digits read as 0), or fallback when it is outside lo..hi or the int64 range. */
int64_t integerIn (std::string_view text, int64_t lo, int64_t hi, int64_t fallback);

/** Leading blanks and a plus sign allowed; text that is no number reads as 0, and a number too
    large to hold reads as not finite. */
double readNumber (std::string_view text);

/** readNumber, or fallback when that is not finite or outside lo..hi. */
double numberIn (std::string_view text, double lo, double hi, double fallback);

/** True when the first character after leading blanks is 1, t or y (either case). */
bool readsTrue (std::string_view text);

/** Calls fn with each comma-separated token (the empty text is one empty token) until fn
    returns false. */
template <typename Fn> void forEachToken (std::string_view text, Fn&& fn)
{
    size_t start = 0;
    for (;;)
    {
        const auto comma = text.find (',', start);
        const auto token = text.substr (start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (! fn (token) || comma == std::string_view::npos)
            return;
        start = comma + 1;
    }
}
} // namespace zuv::attributevalues
