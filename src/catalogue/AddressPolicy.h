#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zuv::beatport
{
/** Which addresses the catalogue client may open, and which redirects it may follow.

    Every address is checked here before a connection is made, the first one and every redirect
    target alike: libcurl would otherwise open any scheme it knows (file:// reads straight from
    the disk) and follow redirects anywhere. Pure functions, any thread. */
namespace address
{
/** The parts of an absolute http(s) address that decide where a request goes. */
struct Parts
{
    juce::String scheme;    ///< "http" or "https", lower case
    juce::String host;      ///< lower case; an IPv6 literal keeps its brackets
    int port = 0;           ///< the effective port: the default of the scheme when none is written
    juce::String authority; ///< host and port exactly as written
    juce::String rest;      ///< path, query and fragment, exactly as written (may be empty)
};

/** Splits an absolute http or https address. Refuses (nullopt) anything else and every form
    whose reading could differ between this check and libcurl: other schemes, user info, percent
    signs or backslashes in the host, non-ASCII, white space or control characters anywhere, a
    missing host, a port outside 1..65535. */
std::optional<Parts> parse (const juce::String& address);

/** True for a dotted IPv4 literal in 127.0.0.0/8 (four decimal parts, no leading zeros) or the
    IPv6 literal ::1 in brackets. Host names, "localhost" included, are not loopback here: what
    they resolve to is not ours to decide. */
bool isLoopbackLiteral (const juce::String& host);

/** Whether a request may go to this address: https anywhere; plain http only when
    allowPlainHttpToLoopback is set (tests) and only to a loopback literal; nothing else. */
bool isAllowed (const juce::String& address, bool allowPlainHttpToLoopback);

/** Same scheme, host and effective port. */
bool sameOrigin (const Parts& a, const Parts& b);

/** The absolute address a redirect's Location names, resolved against the address that was
    answered (relative references by the usual merge and dot-segment rules; the fragment is
    dropped). Empty when the result cannot be read as http(s). */
juce::String resolve (const juce::String& base, const juce::String& location);

/** How far a request's redirects may lead. */
struct RedirectRule
{
    int maxRedirects = 3;
    /** The request carries something for this origin only (a form with the secret, a bearer
        token): a redirect must stay on the same scheme, host and port. */
    bool sameOriginOnly = true;
};

/** Whether a redirect with this status from `from` to `to` may be followed. A redirect never
    leads from https to http, and `to` must pass isAllowed. A posted form is repeated only on 307
    and 308 (the statuses that keep the method); a GET follows 301, 302, 303, 307 and 308. */
bool mayFollow (int status, bool post, const juce::String& from, const juce::String& to, const RedirectRule& rule,
                bool allowPlainHttpToLoopback);
} // namespace address
} // namespace zuv::beatport
