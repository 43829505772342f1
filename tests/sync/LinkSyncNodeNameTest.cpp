#include "sync/LinkSync.h"

#include <gtest/gtest.h>

namespace
{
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

TEST (LinkSyncNodeName, CutToThirtyTwoBytesAtACharacterBoundary)
{
    struct Case
    {
        std::string computer;
        std::string expected;
    };

    const Case cases[] = {
        { "studio", "Quibe (studio)" },
        { "", "Quibe ()" },
        { "abcdefghijklmnopqrstuvwx", "Quibe (abcdefghijklmnopqrstuvwx)" },  // exactly 32
        { "abcdefghijklmnopqrstuvwxy", "Quibe (abcdefghijklmnopqrstuvwxy" }, // loses the parenthesis
        { "a-very-long-computer-name-indeed", "Quibe (a-very-long-computer-name" },
        // "Quibe (" is 7 bytes; 12 two-byte letters end at byte 31, the 13th would straddle 32.
        { "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
          "Quibe (\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" },
        // A four-byte character straddling the cut is dropped whole.
        { "abcdefghijklmnopqrstuv\xf0\x9f\x8e\xa7", "Quibe (abcdefghijklmnopqrstuv" },
    };

    for (const auto& c : cases)
    {
        const auto name = zuv::LinkSync::nodeName (c.computer);
        EXPECT_EQ (name, c.expected) << c.computer;
        EXPECT_LE (name.size(), 32u);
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
