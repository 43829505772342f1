/*
 * Builds XML text by appending to a single string. An element starts with open(), takes its
 * attributes, and is then closed as empty or left open for children and a later end(). attribute()
 * and its number variants run begin(), the value and finish(), and the last two also keep the
 * count that decides where lines wrap. Only attribute() escapes its value; names, tags and text()
 * go out as given.
 */
#include "library/XmlWriter.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace zuv
{
namespace
{
/** Characters the framework's XML writer leaves as they are; everything else in an attribute
    value becomes an entity or a numeric character reference. */
constexpr bool isPlainXmlChar (uint32_t c) noexcept
{
    // The c < 0x80 test comes before the cast, which would otherwise cut U+012E down to '.' and
    // let it pass as plain.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c < 0x80 && std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\").find ((char) c) != std::string_view::npos);
}
} // namespace

XmlWriter::XmlWriter (size_t expectedBytes)
{
    out.reserve (expectedBytes);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
}

void XmlWriter::open (std::string_view tag, int indent)
{
    out.append ((size_t) indent, ' ');
    out += '<';
    out += tag;
    // begin() adds one more space, so wrapped attributes line up under the first: tag "TRACK" at
    // indent 4 gives 10, and names start at column 11.
    attributeIndent = (size_t) indent + tag.size() + 1;
    lineLength = 0;
}

void XmlWriter::attribute (std::string_view name, const juce::String& value)
{
    begin (name);
    escape (value);
    finish();
}

void XmlWriter::attributeDouble (std::string_view name, double value)
{
    begin (name);
    appendDouble (value);
    finish();
}

void XmlWriter::attributeInt (std::string_view name, int64_t value)
{
    begin (name);
    appendInt (value);
    finish();
}

void XmlWriter::begin (std::string_view name)
{
    if (lineLength > kWrapLength)
    {
        out += "\r\n";
        out.append (attributeIndent, ' ');
        lineLength = 0;
    }
    // Marks the start before the space, so finish() counts the whole attribute, name and quotes
    // included.
    valueStart = out.size();
    out += ' ';
    out += name;
    out += "=\"";
}

void XmlWriter::finish()
{
    out += '"';
    lineLength += (int) (out.size() - valueStart);
}

void XmlWriter::appendDouble (double value)
{
    if (! std::isfinite (value))
        value = 0.0;

    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    const std::string_view text (buffer, (size_t) (result.ptr - buffer));
    out += text;

    // 3.0 converts to "3" and becomes "3.0", while "0.5" and "1e+30" stay as they are.
    if (text.find_first_of (".e") == std::string_view::npos)
        out += ".0";
}

void XmlWriter::appendFixed (double value, int decimals)
{
    if (! std::isfinite (value))
        value = 0.0;

    // The largest double has 309 digits before the point, so up to 89 decimals fit with sign and
    // point.
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    out.append (buffer, (size_t) (result.ptr - buffer));
}

void XmlWriter::appendInt (int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    out.append (buffer, (size_t) (result.ptr - buffer));
}

void XmlWriter::end (std::string_view tag, int indent)
{
    out += "\r\n";
    out.append ((size_t) indent, ' ');
    out += "</";
    out += tag;
    out += '>';
}

std::string XmlWriter::take()
{
    out += "\r\n";
    return std::move (out);
}

void XmlWriter::escape (const juce::String& value)
{
    for (auto p = value.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (uint32_t) p.getAndAdvance();
        if (isPlainXmlChar (c))
        {
            out += (char) c;
            continue;
        }

        switch (c)
        {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '<':
                out += "&lt;";
                break;
            default:
                out += "&#";
                // The number is the decimal code point: é becomes "&#233;" and a line feed
                // "&#10;".
                appendInt ((int64_t) c);
                out += ';';
        }
    }
}
} // namespace zuv
