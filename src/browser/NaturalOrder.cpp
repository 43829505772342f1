#include "browser/NaturalOrder.h"

#include <cstdint>

namespace zuv::natural
{
namespace
{
constexpr bool isDigit (unsigned char c) noexcept
{
    return c >= '0' && c <= '9';
}
} // namespace

void appendSortKey (std::string& out, std::string_view text)
{
    out.reserve (out.size() + text.size() + 8);

    for (size_t i = 0; i < text.size();)
    {
        const auto c = (unsigned char) text[i];
        if (! isDigit (c))
        {
            out.push_back ((char) c);
            ++i;
            continue;
        }

        size_t end = i;
        while (end < text.size() && isDigit ((unsigned char) text[end]))
            ++end;
        size_t first = i;
        while (first < end && text[first] == '0')
            ++first;

        // A number becomes '0' (so it sorts where digits sort against other characters), the
        // size of its digit count, the digit count, then its digits without leading zeros: a
        // longer number is a bigger one, and numbers of one length compare digit by digit.
        const auto digits = (uint64_t) (end - first);
        int countBytes = 1;
        while (countBytes < 8 && (digits >> (8 * countBytes)) != 0)
            ++countBytes;

        out.push_back ('0');
        out.push_back ((char) countBytes);
        for (int b = countBytes - 1; b >= 0; --b)
            out.push_back ((char) ((digits >> (8 * b)) & 0xffu));
        out.append (text.substr (first, end - first));
        i = end;
    }
}

std::string sortKey (std::string_view utf8)
{
    std::string key;
    appendSortKey (key, utf8);
    return key;
}

void appendLowerCase (std::string& out, const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();

    // Nearly every tag is plain ASCII: lower-case it byte by byte and only decode the rest.
    bool ascii = true;
    for (size_t i = 0; i < size && ascii; ++i)
        ascii = (unsigned char) bytes[i] < 0x80;

    if (ascii)
    {
        const auto start = out.size();
        out.append (bytes, size);
        for (auto i = start; i < out.size(); ++i)
            if (out[i] >= 'A' && out[i] <= 'Z')
                out[i] = (char) (out[i] - 'A' + 'a');
        return;
    }

    char encoded[8];
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (c < 0x80)
            c = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
        else
            c = juce::CharacterFunctions::toLowerCase (c);

        juce::CharPointer_UTF8 writer (encoded);
        writer.write (c);
        out.append (encoded, (size_t) (writer.getAddress() - encoded));
    }
}

std::string lowerCase (const juce::String& text)
{
    std::string out;
    appendLowerCase (out, text);
    return out;
}
} // namespace zuv::natural
