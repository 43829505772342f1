/*
 * Turns attribute text into numbers and flags without throwing. The range-checked readers first
 * parse leniently, then hand back the caller's fallback if the result overflowed or lies outside
 * lo..hi. Text after the leading number is ignored, so "12abc" reads as 12.
 */
#include "library/AttributeValues.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zuv::attributevalues
{
namespace
{
/** ok is false when the value leaves the int64 range. */
int64_t readInteger (std::string_view text, bool& ok)
{
    ok = true;
    size_t i = 0;
    while (i < text.size()
           && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\f' || text[i] == '\v'))
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';

    uint64_t value = 0;
    const uint64_t limit = negative ? (uint64_t) std::numeric_limits<int64_t>::max() + 1
                                    : (uint64_t) std::numeric_limits<int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        const auto digit = (uint64_t) (text[i] - '0');
        // Tests before multiplying, so value cannot pass limit. With 922337203685477580 held, a
        // next digit of 8 is refused for a positive number but accepted for a negative one, whose
        // limit is one higher.
        if (value > (limit - digit) / 10)
        {
            ok = false;
            return 0;
        }
        value = value * 10 + digit;
    }

    // Negating in unsigned arithmetic lets the lowest int64 through without signed overflow.
    return negative ? (int64_t) (0 - value) : (int64_t) value;
}
} // namespace

int64_t integerIn (std::string_view text, int64_t lo, int64_t hi, int64_t fallback)
{
    bool ok = false;
    const auto v = readInteger (text, ok);
    return ok && v >= lo && v <= hi ? v : fallback;
}

double readNumber (std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    // std::from_chars takes a minus sign but rejects a leading plus.
    if (i < text.size() && text[i] == '+')
        ++i;

    double value = 0.0;
    const auto result = std::from_chars (text.data() + i, text.data() + text.size(), value);
    // NaN makes numberIn choose its fallback, as for "1e999"; unreadable text gives 0 instead,
    // which numberIn still checks against lo..hi.
    if (result.ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::quiet_NaN();
    if (result.ec != std::errc())
        return 0.0;
    return value;
}

double numberIn (std::string_view text, double lo, double hi, double fallback)
{
    const auto v = readNumber (text);
    return std::isfinite (v) && v >= lo && v <= hi ? v : fallback;
}

bool readsTrue (std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    if (i >= text.size())
        return false;
    const auto c = text[i];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}
} // namespace zuv::attributevalues
