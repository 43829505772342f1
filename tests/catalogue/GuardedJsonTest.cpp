// The check that keeps untrusted text from the framework's unbounded JSON reader.
#include "catalogue/GuardedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// With the default inner value, nested (2, '[', ']') gives [[1]]. The depth is cast to size_t, so
// it must not be negative.
std::string nested (int depth, char open, char close, const std::string& inner = "1")
{
    return std::string ((size_t) depth, open) + inner + std::string ((size_t) depth, close);
}

// An object level needs a key before its value, so the opener is text rather than one character:
// depth 2 gives {"a":{"a":1}}.
std::string nestedObjects (int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += R"({"a":)";
    return s + "1" + std::string ((size_t) depth, '}');
}
} // namespace

TEST (CatalogueGuardedJson, NestingAndLongNumbers)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool safe;
    };
    // The limits are pinned from both sides: 64 levels pass and 65 fail, 18 digits pass and 19
    // fail. The largest 64-bit integer has 19 digits, so any 18-digit number fits. The case with
    // two siblings opens 1 + 63 + 63 brackets, yet its depth peaks at 64.
    const Case cases[] = {
        { "64 arrays deep", nested (64, '[', ']'), true },
        { "65 arrays deep", nested (65, '[', ']'), false },
        { "65 objects deep", nestedObjects (65), false },
        { "64 objects deep", nestedObjects (64), true },
        { "100,000 levels", nested (100'000, '[', ']'), false },
        { "100,000 openers, never closed", std::string (100'000, '['), false },
        { "brackets inside strings do not count", "[\"" + std::string (1000, '[') + "\"]", true },
        { "nor inside single-quoted ones", "['" + std::string (1000, '{') + "']", true },
        { "an escaped quote keeps the string open", "[\"\\\"" + std::string (1000, '[') + "\"]", true },
        { "an escaped backslash closes it", "[\"\\\\\"," + nested (65, '[', ']') + "]", false },
        { "closing brings the depth back", "[" + nested (63, '[', ']') + "," + nested (63, '[', ']') + "]", true },
        { "stray closers do not buy depth", std::string (100, ']') + nested (65, '[', ']'), false },
        { "18 digits", "[123456789012345678]", true },
        { "19 digits could overflow the reader", "[1234567890123456789]", false },
        { "negative, with a space", "[- 99999999999999999999]", false },
        { "long digits in a string", R"(["99999999999999999999999"])", true },
        { "a long fraction is read as a double", "[1.00000000000000000000001]", true },
        { "a long exponent too", "[1e-0000000000000000000005, 2E+0000000000000000000003]", true },
    };

    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text.data(), (int) c.text.size());
        EXPECT_EQ (zuv::beatport::isSafeToParse (text), c.safe) << c.what;
        // A refused text must also come back void from parseJson, which shows that the parser
        // applies the check itself.
        if (! c.safe)
            EXPECT_TRUE (zuv::beatport::parseJson (text).isVoid()) << c.what;
    }

    // Two index steps leave 62 of the 64 levels, and the array found there holds one element.
    EXPECT_EQ ((int) zuv::beatport::parseJson (juce::String (nested (64, '[', ']')))[0][0].size(), 1)
        << "the deepest allowed reply still reads";
}
