/*
 * Decides from the text alone whether an address may be requested and whether a redirect may be
 * followed; no name is looked up and no state is kept. parse() is the gate: it splits a strict
 * http or https form and refuses the rest, and isAllowed(), resolve() and mayFollow() all build on
 * it. resolve() turns a Location into an absolute address, which mayFollow() can then judge by
 * status, scheme and origin.
 */
#include "catalogue/AddressPolicy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace zuv::beatport::address
{
namespace
{
bool isPrintableAscii (juce::juce_wchar c)
{
    return c > 0x20 && c < 0x7f;
}

bool isHostNameChar (juce::juce_wchar c)
{
    // Capitals are missing because parse() lower-cases the host before it asks.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

int defaultPort (const juce::String& scheme)
{
    return scheme == "https" ? 443 : 80;
}

bool isDecimalOctet (const juce::String& part)
{
    // The length limit keeps the number at 999 or less, so reading it as an int cannot overflow.
    if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789"))
        return false;

    // A leading zero reads as octal to some parsers: refuse it rather than guess.
    if (part.length() > 1 && part[0] == '0')
        return false;

    return part.getIntValue() <= 255;
}

// Expects lower-case hex digits, which parse() provides. A zone suffix is refused because "%" is
// not in the accepted set.
bool isIpv6Literal (const juce::String& bracketed, in6_addr& out)
{
    if (! bracketed.startsWithChar ('[') || ! bracketed.endsWithChar (']'))
        return false;

    const auto inner = bracketed.substring (1, bracketed.length() - 1);
    if (inner.isEmpty() || ! inner.containsOnly ("0123456789abcdef:."))
        return false;

    return inet_pton (AF_INET6, inner.toRawUTF8(), &out) == 1;
}

juce::String stripFragment (const juce::String& s)
{
    const auto hash = s.indexOfChar ('#');
    return hash < 0 ? s : s.substring (0, hash);
}

bool hasScheme (const juce::String& s)
{
    const auto colon = s.indexOfChar (':');
    if (colon <= 0)
        return false;

    const auto scheme = s.substring (0, colon);
    if (! juce::CharacterFunctions::isLetter (scheme[0]))
        return false;

    // A colon alone does not make a scheme: in "a/b:c" the part before it holds a slash, so the
    // reference counts as relative.
    return scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");
}

// The dot-segment removal of a URI path.
juce::String removeDotSegments (juce::String input)
{
    juce::String output;

    const auto dropLastSegment = [&output]
    {
        const auto slash = output.lastIndexOfChar ('/');
        output = slash < 0 ? juce::String() : output.substring (0, slash);
    };

    // Each pass shortens input, so the loop ends. "/a/b/../c" first moves "/a" and "/b" to output,
    // then "/../" drops "/b" again, and "/c" gives "/a/c". With output already empty, a further
    // ".." removes nothing, so a path cannot climb above its root.
    while (input.isNotEmpty())
    {
        if (input.startsWith ("../"))
            input = input.substring (3);
        else if (input.startsWith ("./"))
            input = input.substring (2);
        else if (input.startsWith ("/./"))
            input = input.substring (2);
        else if (input == "/.")
            input = "/";
        else if (input.startsWith ("/../"))
        {
            input = input.substring (3);
            dropLastSegment();
        }
        else if (input == "/..")
        {
            input = "/";
            dropLastSegment();
        }
        else if (input == "." || input == "..")
            input.clear();
        else
        {
            // The search starts at 1 to keep the leading slash with its segment. From 0 it would
            // find that slash, take nothing and loop forever.
            const auto next = input.indexOfChar (1, '/');
            const auto end = next < 0 ? input.length() : next;
            output += input.substring (0, end);
            input = input.substring (end);
        }
    }

    return output;
}

struct PathAndQuery
{
    juce::String path, query; // query keeps its "?"
};

PathAndQuery splitRest (const juce::String& rest)
{
    // The fragment goes first, so a "?" behind a "#" does not start a query.
    const auto noFragment = stripFragment (rest);
    const auto question = noFragment.indexOfChar ('?');
    if (question < 0)
        return { noFragment, {} };

    return { noFragment.substring (0, question), noFragment.substring (question) };
}
} // namespace

std::optional<Parts> parse (const juce::String& address)
{
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isPrintableAscii (*p))
            return std::nullopt;

    const auto schemeEnd = address.indexOf ("://");
    if (schemeEnd <= 0)
        return std::nullopt;

    Parts parts;
    parts.scheme = address.substring (0, schemeEnd).toLowerCase();
    if (parts.scheme != "http" && parts.scheme != "https")
        return std::nullopt;

    const auto afterScheme = address.substring (schemeEnd + 3);
    // A query or fragment may follow the host with no slash between: "h:8443?x=1" gives authority
    // "h:8443" and rest "?x=1".
    const auto authorityEnd = afterScheme.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? afterScheme : afterScheme.substring (0, authorityEnd);
    parts.rest = authorityEnd < 0 ? juce::String() : afterScheme.substring (authorityEnd);
    parts.authority = authority;

    // User info would move the real host behind an '@'; percent signs and backslashes are read
    // differently by different parsers. None of them has a place in the catalogue's addresses.
    if (authority.containsAnyOf ("@%\\"))
        return std::nullopt;

    juce::String portText;
    bool hasPort = false;

    // The colons inside an IPv6 literal are not port separators, so a port is looked for only
    // after the closing bracket.
    if (authority.startsWithChar ('['))
    {
        const auto close = authority.indexOfChar (']');
        if (close < 0)
            return std::nullopt;

        parts.host = authority.substring (0, close + 1).toLowerCase();
        in6_addr ignored {};
        if (! isIpv6Literal (parts.host, ignored))
            return std::nullopt;

        const auto after = authority.substring (close + 1);
        if (after.isNotEmpty())
        {
            if (! after.startsWithChar (':'))
                return std::nullopt;

            // Kept apart from portText so that a colon with nothing after it is refused below
            // instead of getting the default port.
            hasPort = true;
            portText = after.substring (1);
        }
    }
    else
    {
        const auto colon = authority.indexOfChar (':');
        parts.host = (colon < 0 ? authority : authority.substring (0, colon)).toLowerCase();
        if (colon >= 0)
        {
            hasPort = true;
            // A second colon, as in "h:1:2", ends up in the port text and fails the digits test.
            portText = authority.substring (colon + 1);
        }

        if (parts.host.isEmpty())
            return std::nullopt;

        for (auto p = parts.host.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isHostNameChar (*p))
                return std::nullopt;
    }

    if (hasPort)
    {
        // Five digits at most keep the value within an int; 65536 to 99999 are left to the range
        // check.
        if (portText.isEmpty() || portText.length() > 5 || ! portText.containsOnly ("0123456789"))
            return std::nullopt;

        parts.port = portText.getIntValue();
        if (parts.port < 1 || parts.port > 65535)
            return std::nullopt;
    }
    else
    {
        // Filling in the default lets sameOrigin() treat "h" and "h:443" as equal under https.
        parts.port = defaultPort (parts.scheme);
    }

    return parts;
}

bool isLoopbackLiteral (const juce::String& host)
{
    if (host.startsWithChar ('['))
    {
        in6_addr a {};
        // Comparing the 16 parsed bytes accepts any spelling of the address, such as
        // 0:0:0:0:0:0:0:1 in brackets.
        return isIpv6Literal (host, a) && std::memcmp (&a, &in6addr_loopback, sizeof (a)) == 0;
    }

    juce::StringArray octets;
    octets.addTokens (host, ".", {});
    // Short forms such as "127.1" have too few parts and are refused.
    if (octets.size() != 4)
        return false;

    for (const auto& o : octets)
        if (! isDecimalOctet (o))
            return false;

    return octets[0] == "127";
}

bool isAllowed (const juce::String& address, bool allowPlainHttpToLoopback)
{
    const auto parts = parse (address);
    if (! parts)
        return false;

    if (parts->scheme == "https")
        return true;

    return allowPlainHttpToLoopback && isLoopbackLiteral (parts->host);
}

bool sameOrigin (const Parts& a, const Parts& b)
{
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

juce::String resolve (const juce::String& base, const juce::String& location)
{
    // Only the ends are trimmed; a space inside the reference makes the final parse() fail.
    const auto ref = location.trim();
    const auto baseParts = parse (base);
    if (! baseParts)
        return {};

    juce::String target;

    if (hasScheme (ref))
    {
        target = stripFragment (ref);
    }
    else if (ref.startsWith ("//"))
    {
        target = baseParts->scheme + ":" + stripFragment (ref);
    }
    else
    {
        const auto origin = baseParts->scheme + "://" + baseParts->authority;
        const auto basePath = splitRest (baseParts->rest);
        const auto refPath = splitRest (ref);

        // Against a base path "/a/b?q=1": an empty or fragment-only reference repeats it whole,
        // "?d" gives "/a/b?d", "/c" gives "/c", and "c?d" replaces the last segment to give
        // "/a/c?d".
        if (refPath.path.isEmpty() && refPath.query.isEmpty())
            target = origin + basePath.path + basePath.query;
        else if (refPath.path.isEmpty())
            target = origin + basePath.path + refPath.query;
        else if (refPath.path.startsWithChar ('/'))
            target = origin + removeDotSegments (refPath.path) + refPath.query;
        else
        {
            const auto slash = basePath.path.lastIndexOfChar ('/');
            // A base with no path still needs the slash, or the reference would run into the host
            // name.
            const auto directory = slash < 0 ? juce::String ("/") : basePath.path.substring (0, slash + 1);
            target = origin + removeDotSegments (directory + refPath.path) + refPath.query;
        }
    }

    // This also catches references that brought their own scheme, since they were copied into
    // target without a check.
    return parse (target) ? target : juce::String();
}

bool mayFollow (int status, bool post, const juce::String& from, const juce::String& to, const RedirectRule& rule,
                bool allowPlainHttpToLoopback)
{
    const bool keepsMethod = status == 307 || status == 308;
    const bool isRedirect = keepsMethod || status == 301 || status == 302 || status == 303;
    if (! isRedirect || (post && ! keepsMethod))
        return false;

    const auto source = parse (from);
    const auto target = parse (to);
    if (! source || ! target || ! isAllowed (to, allowPlainHttpToLoopback))
        return false;

    // isAllowed() has already refused plain http except to a permitted loopback literal, so this
    // closes that remaining step down from https.
    if (source->scheme == "https" && target->scheme != "https")
        return false;

    // Judges a single hop; rule.maxRedirects is not read here.
    return ! rule.sameOriginOnly || sameOrigin (*source, *target);
}
} // namespace zuv::beatport::address
