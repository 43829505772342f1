#pragma once

#include "catalogue/AddressPolicy.h"
#include "catalogue/StreamRegistry.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace zuv::beatport
{
/** The largest reply body read into memory. A search reply of 50 tracks is some 30 KB. */
inline constexpr size_t kMaxBodyBytes = 4 * 1024 * 1024;

/** The two lines every catalogue request ends its headers with. */
inline constexpr const char* kFixedHeaderLines = "Accept: application/json\r\nUser-Agent: Quibe/0.1\r\n";

/** What every request of one client shares. */
struct Transport
{
    StreamRegistry* streams = nullptr; ///< must be set; cancels on deadline and on close
    /** Lets plain http reach loopback literals, for the tests' in-process server. Never set in
        the app: everything else is https only. */
    bool allowPlainHttpToLoopbackForTests = false;
    int connectTimeoutMs = 15000;
    int deadlineMs = 30000; ///< the whole request, redirects included
    size_t maxBodyBytes = kMaxBodyBytes;
};

/** A response whose headers have arrived, after any redirects followed; its body not yet read. */
struct OpenResponse
{
    std::unique_ptr<juce::WebInputStream> stream; ///< null when no response came
    StreamRegistry::Registration registration;    ///< leaves before the stream goes
    int status = 0;                               ///< 0 when no response came

    OpenResponse() = default;
    OpenResponse (OpenResponse&&) noexcept = default;
    ~OpenResponse() = default; // members go in reverse order: the registration first

    OpenResponse& operator= (OpenResponse&& other) noexcept
    {
        // The old stream leaves the registry before it is destroyed.
        registration = std::move (other.registration);
        stream = std::move (other.stream);
        status = other.status;
        return *this;
    }
};

/** Opens a request and follows its redirects by hand (libcurl follows none), each target
    checked by the address policy and the redirect rule before it is connected. A redirect that
    may not be followed is returned as the response. A response whose body may already have
    broken off is returned too: read the stream's isError() after the body. `headerLines` are
    sent as they are, each ending in "\r\n". Blocking; never on the message thread. */
OpenResponse open (const Transport& transport, const juce::URL& url, bool post, const juce::String& headerLines,
                   const address::RedirectRule& rule, StreamRegistry::Clock::time_point deadline);

/** One catalogue request: the URL's parameters go into the address (GET) or, with `post`, into
    a form body; the headers are `extraHeaders` then kFixedHeaderLines. Returns the final status
    and sets `body` to the reply text. The status is 0 when no complete response came: refused
    address, no connection, deadline, cancelled or a body that broke off. A body over the cap
    (announced or read) or not valid UTF-8 leaves `body` as it was, so a 2xx reads as not JSON
    and an error keeps its text without detail. Blocking; never on the message thread. */
int http (const Transport& transport, const juce::URL& url, bool post, const juce::String& extraHeaders, juce::String& body,
          const address::RedirectRule& rule = {});
} // namespace zuv::beatport
