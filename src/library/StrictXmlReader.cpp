/*
 * Checks the bytes once for UTF-8, then moves a single cursor forward through them. The root's
 * opening '<' starts a recursive descent, one call per element, which reports an element before
 * its children and closes it after them. Attribute slots belong to the reader and are kept per
 * depth, so a child never overwrites its parent's slots and their memory is reused. A false result
 * at any level unwinds to the caller, and by then the handler may already have received elements.
 */
#include "library/StrictXmlReader.h"

#include "common/Utf8.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace zuv
{
namespace
{
// Bytes from 0x80 up are accepted as they are, so a multi-byte character stays whole in a name.
// The cast is needed because char may be signed.
bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.'
           || c == ':' || (unsigned char) c >= 0x80;
}

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Appends c as UTF-8; a zero, a surrogate or a code point past U+10FFFF becomes U+FFFD. */
void appendUtf8 (std::string& out, uint32_t c)
{
    if (c == 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        c = 0xfffd;

    if (c < 0x80)
        out += (char) c;
    else if (c < 0x800)
    {
        // For U+00E9, 0xe9 >> 6 is 3 and gives 0xc3; the low six bits, 0x29, give 0xa9.
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

using Attribute = StrictXmlReader::Attribute;

/** One reading of one document. */
class Parser
{
public:
    Parser (const char* data, size_t size, StrictXmlReader::Handler& h, std::vector<std::vector<Attribute>>& attributeStacks)
        : p (data)
        , end (data + size)
        , handler (h)
        , stack (attributeStacks)
    {
    }

    bool document()
    {
        skipMisc();
        return consume ('<') && element (0);
    }

private:
    // Bounds the recursion, and with it the call stack: depth 256 is still read, 257 fails the
    // document.
    static constexpr int kMaxDepth = 256;

    bool atEnd() const { return p >= end; }

    // The length is compared first, so memcmp never reads past end.
    bool startsWith (std::string_view s) const
    {
        return (size_t) (end - p) >= s.size() && std::memcmp (p, s.data(), s.size()) == 0;
    }

    bool consume (char c)
    {
        if (p < end && *p == c)
        {
            ++p;
            return true;
        }
        return false;
    }

    void skipSpace()
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    // When the terminator is missing, the cursor is left at end. skipMisc can then simply return,
    // since document() finds no '<' there and fails.
    bool skipPast (std::string_view terminator)
    {
        for (; p < end; ++p)
            if (startsWith (terminator))
            {
                p += terminator.size();
                return true;
            }
        return false;
    }

    // A '>' inside the bracketed part does not end the doctype. In <!DOCTYPE a [<!ELEMENT a ANY>]>
    // the first '>' is met with brackets at 1, the last with brackets at 0.
    bool skipDoctype()
    {
        int brackets = 0;
        for (; p < end; ++p)
        {
            if (*p == '[')
                ++brackets;
            else if (*p == ']')
                --brackets;
            else if (*p == '>' && brackets <= 0)
            {
                ++p;
                return true;
            }
        }
        return false;
    }

    void skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return;
            }
            else if (startsWith ("<!DOCTYPE"))
            {
                if (! skipDoctype())
                    return;
            }
            else
                return;
        }
    }

    // Returns a view into the document, empty when the cursor is not on a name character; the
    // callers decide whether that is an error.
    std::string_view name()
    {
        const auto* start = p;
        while (p < end && isNameChar (*p))
            ++p;
        return { start, (size_t) (p - start) };
    }

    // Expects the cursor just after the opening quote and leaves it just after the closing one.
    // The first pass finds the end and notes any '&'; the second pass, which copies, runs only if
    // there was one.
    bool attributeText (char quote, Attribute& a)
    {
        const auto* start = p;
        bool plain = true;
        while (p < end && *p != quote)
        {
            if (*p == '<')
                return false;
            if (*p == '&')
                plain = false;
            ++p;
        }
        if (p >= end)
            return false;

        const std::string_view raw (start, (size_t) (p - start));
        ++p;

        a.raw = raw;
        a.usesDecoded = ! plain;
        if (plain)
            return true;

        // The slot may still hold text from an earlier element.
        a.decoded.clear();
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '&')
            {
                a.decoded += raw[i];
                continue;
            }

            const auto semicolon = raw.find (';', i);
            // A reference has at most 11 characters between '&' and ';'. Anything longer, or
            // without a ';', keeps its '&' as plain text, and the loop goes on with the next
            // character.
            if (semicolon == std::string_view::npos || semicolon - i > 12)
            {
                a.decoded += '&';
                continue;
            }

            const auto entity = raw.substr (i + 1, semicolon - i - 1);
            if (entity == "amp")
                a.decoded += '&';
            else if (entity == "lt")
                a.decoded += '<';
            else if (entity == "gt")
                a.decoded += '>';
            else if (entity == "quot")
                a.decoded += '"';
            else if (entity == "apos")
                a.decoded += '\'';
            else if (entity.size() >= 2 && entity[0] == '#')
            {
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                const auto digits = entity.substr (hex ? 2 : 1);
                uint32_t code = 0;
                // The number must use up all the digits: "&#xE9;" gives 233, while "&#12z;",
                // "&#x;" and a value too large for 32 bits become U+FFFD.
                const auto r = std::from_chars (digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
                appendUtf8 (a.decoded, r.ec == std::errc() && r.ptr == digits.data() + digits.size() ? code : 0xfffd);
            }
            else
            {
                // Only the '&' is copied and i stays put, so an unknown "&foo;" comes out
                // unchanged.
                a.decoded += '&';
                continue;
            }
            // The loop's own ++i then steps past the semicolon.
            i = semicolon;
        }
        return true;
    }

    /** Reads one element after its '<', with all of its children. */
    bool element (int depth)
    {
        if (depth > kMaxDepth)
            return false;

        const auto elementName = name();
        if (elementName.empty())
            return false;

        // Use this reference only before the children are read: a deeper level may grow the outer
        // vector and move its contents.
        auto& attributes = attributeStack (depth);
        size_t count = 0;
        bool selfClosing = false;

        for (;;)
        {
            // Noted before skipping, because an attribute needs space in front of it (a="1"b="2"
            // fails) while "/>" and '>' do not.
            const bool hadSpace = p < end && isSpace (*p);
            skipSpace();
            if (atEnd())
                return false;
            if (startsWith ("/>"))
            {
                p += 2;
                selfClosing = true;
                break;
            }
            if (consume ('>'))
                break;
            if (! hadSpace)
                return false;

            // Slots are added but never removed, so those from count onwards may hold leftovers.
            // That is why the handler's span is built from count and not from the vector's size.
            if (count == attributes.size())
                attributes.emplace_back();
            auto& a = attributes[count];
            a.name = name();
            skipSpace();
            if (a.name.empty() || ! consume ('='))
                return false;
            skipSpace();
            if (atEnd() || (*p != '"' && *p != '\''))
                return false;
            const char quote = *p++;
            if (! attributeText (quote, a))
                return false;

            // A repeated name keeps its first value: the slot is reused by the next attribute.
            bool duplicate = false;
            for (size_t i = 0; i < count && ! duplicate; ++i)
                duplicate = attributes[i].name == a.name;
            if (! duplicate)
                ++count;
        }

        if (! handler.opened (depth, elementName, std::span<const Attribute> (attributes.data(), count)))
            return false;

        if (! selfClosing)
        {
            for (;;)
            {
                while (p < end && *p != '<')
                    ++p;
                if (atEnd())
                    return false;

                // Closing tags, comments, CDATA and processing instructions are tested before a
                // child is assumed, since element() would fail on the character after their '<'.
                if (startsWith ("</"))
                {
                    p += 2;
                    const auto closing = name();
                    skipSpace();
                    if (closing != elementName || ! consume ('>'))
                        return false;
                    break;
                }
                if (startsWith ("<!--"))
                {
                    if (! skipPast ("-->"))
                        return false;
                    continue;
                }
                // Skipped as a whole, so a '<' inside it is not taken for a tag.
                if (startsWith ("<![CDATA["))
                {
                    if (! skipPast ("]]>"))
                        return false;
                    continue;
                }
                if (startsWith ("<?"))
                {
                    if (! skipPast ("?>"))
                        return false;
                    continue;
                }

                ++p;
                if (! element (depth + 1))
                    return false;
            }
        }

        // Self-closing elements arrive here too, so the handler gets the same pair of calls for
        // <a/> as for <a></a>.
        handler.closed (depth);
        return true;
    }

    std::vector<Attribute>& attributeStack (int depth)
    {
        while ((int) stack.size() <= depth)
            stack.emplace_back();
        return stack[(size_t) depth];
    }

    const char* p;
    const char* end;
    StrictXmlReader::Handler& handler;
    std::vector<std::vector<Attribute>>& stack;
};
} // namespace

StrictXmlReader::StrictXmlReader (Handler& h)
    : handler (h)
{
}

bool StrictXmlReader::read (const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr || size == 0)
        return false;

    // Skip a byte-order mark; text that is not clean UTF-8 is refused before anything is read.
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    // The parser does no checking of its own for UTF-8; the names and raw values it hands out as
    // views rely on this test.
    if (! utf8::isValid (bytes, size))
        return false;

    return Parser (reinterpret_cast<const char*> (bytes), size, handler, attributeStacks).document();
}
} // namespace zuv
