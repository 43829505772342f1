#include "catalogue/Credentials.h"

#include "catalogue/GuardedJson.h"
#include "catalogue/ReplyReading.h"

namespace zuv::beatport
{
namespace
{
constexpr const char* kIdKey = "client_id";
constexpr const char* kSecretKey = "client_secret";
constexpr const char* kTokenKey = "access_token";

bool isHighSurrogate (juce::juce_wchar c) noexcept
{
    return c >= 0xd800 && c <= 0xdbff;
}

bool isLowSurrogate (juce::juce_wchar c) noexcept
{
    return c >= 0xdc00 && c <= 0xdfff;
}

// The framework's writer escapes a character outside the first plane as two \u escapes, and its
// reader turns each into a character of its own: a value written so (by the earlier product)
// would read back as two broken halves. Each pair is joined again; a lone half is dropped.
juce::String joinSurrogates (const juce::String& text)
{
    bool any = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        any = any || isHighSurrogate (*p) || isLowSurrogate (*p);

    if (! any)
        return text;

    juce::String joined;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isHighSurrogate (c) && isLowSurrogate (*p))
            joined += juce::String::charToString (0x10000 + ((c - 0xd800) << 10) + (p.getAndAdvance() - 0xdc00));
        else if (! isHighSurrogate (c) && ! isLowSurrogate (c))
            joined += juce::String::charToString (c);
    }
    return joined;
}

juce::String field (const juce::var& object, const char* key)
{
    return joinSurrogates (str (object[key]));
}

// A JSON string: quotes, backslashes and control characters escaped, everything else as UTF-8.
void appendQuoted (juce::String& out, const juce::String& text)
{
    out << '"';
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\t':
                out << "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f)
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    out << juce::String::charToString (c);
        }
    }
    out << '"';
}
} // namespace

Credentials readCredentialsValue (const juce::String& value)
{
    const auto parsed = parseJson (value);
    if (! isJsonObject (parsed))
        return {};

    return { field (parsed, kIdKey), field (parsed, kSecretKey), field (parsed, kTokenKey) };
}

juce::String writeCredentialsValue (const Credentials& credentials)
{
    const auto id = credentials.clientId.trim();
    const auto secret = credentials.clientSecret.trim();
    const auto token = credentials.accessToken.trim();
    if (token.isEmpty() && id.isEmpty())
        return {};

    // The layout of the framework's one-line writer, which the earlier product used.
    juce::String out;
    out << "{\"" << kIdKey << "\": ";
    appendQuoted (out, id);
    out << ", \"" << kSecretKey << "\": ";
    appendQuoted (out, secret);
    out << ", \"" << kTokenKey << "\": ";
    appendQuoted (out, token);
    out << "}";
    return out;
}
} // namespace zuv::beatport
