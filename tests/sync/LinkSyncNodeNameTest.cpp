/*
 * Checks that LinkSync::nodeName wraps a computer name in "Quibe (...)" and cuts the result at 32
 * characters, counted as code points rather than bytes, and that a new LinkSync gives that name to
 * a session it has not started. Two helpers measure the result independently of the code under
 * test.
 */
#include "sync/LinkSync.h"

#include <gtest/gtest.h>

namespace
{
// Reads the sequence length from the lead byte, then wants the remaining bytes to have the form
// 10xxxxxx. It checks structure, which is enough to catch a cut inside a character; overlong forms
// and surrogates pass.
bool isValidUtf8 (const std::string& s)
{
    for (size_t i = 0; i < s.size();)
    {
        const auto c = static_cast<unsigned char> (s[i]);
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char> (s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}
} // namespace

// Counts the bytes that start a character: C3 A9 gives 1, since A9 is a continuation byte.
static size_t countCharacters (const std::string& s)
{
    size_t n = 0;
    for (const auto c : s)
        if ((static_cast<unsigned char> (c) & 0xC0) != 0x80)
            ++n;
    return n;
}

TEST (LinkSyncNodeName, CutToThirtyTwoCharacters)
{
    struct Case
    {
        std::string computer;
        std::string expected;
    };

    const std::string e = "\xc3\xa9";              // a two-byte letter
    const std::string phones = "\xf0\x9f\x8e\xa7"; // a four-byte character
    std::string e25, e24;
    for (int i = 0; i < 25; ++i)
        e25 += e;
    e24 = e25.substr (0, 48);

    // The prefix takes 7 characters, so 24 letters and the parenthesis make 32, and a 25th letter
    // pushes the parenthesis out.
    const Case cases[] = {
        { "studio", "Quibe (studio)" },
        { "", "Quibe ()" },
        { "abcdefghijklmnopqrstuvwx", "Quibe (abcdefghijklmnopqrstuvwx)" },  // exactly 32
        { "abcdefghijklmnopqrstuvwxy", "Quibe (abcdefghijklmnopqrstuvwxy" }, // loses the parenthesis
        { "a-very-long-computer-name-indeed", "Quibe (a-very-long-computer-name" },
        // 24 two-byte letters: 32 characters but 56 bytes, kept whole (the wire cuts bytes).
        { e24, "Quibe (" + e24 + ")" },
        { e25, "Quibe (" + e25 },
        { "abcdefghijklmnopqrstuvw" + phones + "z", "Quibe (abcdefghijklmnopqrstuvw" + phones + "z" },
        { "abcdefghijklmnopqrstuvwx" + phones, "Quibe (abcdefghijklmnopqrstuvwx" + phones },
    };

    for (const auto& c : cases)
    {
        const auto name = zuv::LinkSync::nodeName (c.computer);
        EXPECT_EQ (name, c.expected) << c.computer;
        EXPECT_LE (countCharacters (name), 32u);
        EXPECT_TRUE (isValidUtf8 (name)) << name;
    }
}

TEST (LinkSyncNodeName, SessionIsConfiguredButNotStarted)
{
    zuv::LinkSync link ("studio");
    ASSERT_NE (link.session, nullptr);
    EXPECT_EQ (link.session->config().name, "Quibe (studio)");
    EXPECT_FALSE (link.session->isRunning());
    EXPECT_FALSE (link.enabled.load());
    EXPECT_EQ (link.offsetMs.load(), 0.0);
}
