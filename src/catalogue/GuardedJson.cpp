#include "catalogue/GuardedJson.h"

namespace zuv::beatport
{
namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Digits right after these continue a number the reader already reads as a double (fraction or
// exponent), so they cannot overflow its integer part.
bool continuesDouble (char previous, char beforePrevious) noexcept
{
    return previous == '.' || previous == 'e' || previous == 'E' || previous == '+'
           || (previous == '-' && (beforePrevious == 'e' || beforePrevious == 'E'));
}
} // namespace

bool isSafeToParse (const juce::String& text, int maxDepth) noexcept
{
    // The reader stops at the first zero character, so the scan does too. Multi-byte UTF-8
    // sequences hold no ASCII bytes, so bytes are enough.
    const char* p = text.toRawUTF8();
    int depth = 0;
    char quote = 0;
    char previous = 0, beforePrevious = 0;
    int digits = 0;
    bool integerRun = false;

    for (; *p != 0; ++p)
    {
        const char c = *p;

        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p[1] == 0)
                    break;
                ++p;
            }
            else if (c == quote)
            {
                quote = 0;
            }
            continue;
        }

        if (isDigit (c))
        {
            if (digits == 0)
                integerRun = ! continuesDouble (previous, beforePrevious);

            if (++digits > kMaxJsonIntegerDigits && integerRun)
                return false;
        }
        else
        {
            digits = 0;

            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                // A stray closer only ever ends the reading, so the count never goes below zero.
                depth = depth > 0 ? depth - 1 : 0;
            }
        }

        beforePrevious = previous;
        previous = c;
    }

    return true;
}

juce::var parseJson (const juce::String& text)
{
    if (! isSafeToParse (text))
        return {};

    return juce::JSON::parse (text);
}
} // namespace zuv::beatport
