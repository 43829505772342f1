#include "catalogue/Http.h"

#include <juce_events/juce_events.h>

namespace zuv::beatport
{
namespace
{
bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

juce::URL nextHop (const juce::String& target, const juce::URL& current, bool post)
{
    // Exactly the address the server named: parsing it again would re-escape a signed query.
    auto next = juce::URL::createWithoutParsing (target);

    // A repeated POST carries the same form.
    if (post)
        for (int i = 0; i < current.getParameterNames().size(); ++i)
            next = next.withParameter (current.getParameterNames()[i], current.getParameterValues()[i]);

    return next;
}

enum class BodyRead
{
    complete,
    overCap,
    broken
};

BodyRead readBody (juce::WebInputStream& stream, const StreamRegistry::Registration& registration, size_t cap,
                   juce::MemoryBlock& out)
{
    const auto announced = stream.getTotalLength();
    if (announced > (juce::int64) cap)
        return BodyRead::overCap;

    char buffer[8192];
    for (;;)
    {
        const auto n = stream.read (buffer, (int) sizeof (buffer));
        if (n <= 0)
            break;

        if (out.getSize() + (size_t) n > cap)
            return BodyRead::overCap;

        out.append (buffer, (size_t) n);
    }

    if (registration.wasCancelled() || stream.isError() || (announced >= 0 && (juce::int64) out.getSize() < announced))
        return BodyRead::broken;

    return BodyRead::complete;
}
} // namespace

OpenResponse open (const Transport& transport, const juce::URL& url, bool post, const juce::String& headerLines,
                   const address::RedirectRule& rule, StreamRegistry::Clock::time_point deadline)
{
    jassert (transport.streams != nullptr);
    auto current = url;

    for (int hops = 0;; ++hops)
    {
        const auto addressText = current.toString (! post);
        if (! address::isAllowed (addressText, transport.allowPlainHttpToLoopbackForTests))
            return {};

        OpenResponse response;
        response.stream = std::make_unique<juce::WebInputStream> (current, post);
        response.stream->withExtraHeaders (headerLines)
            .withConnectionTimeout (transport.connectTimeoutMs)
            .withNumRedirectsToFollow (0);

        response.registration = transport.streams->add (*response.stream, deadline);
        if (response.registration.wasCancelled())
            return {};

        const bool connected = response.stream->connect (nullptr);
        const auto status = response.stream->getStatusCode();

        // A reply whose body broke off while connecting still has its status (and the bytes that
        // came); the caller reads the stream's error after the body, as for any other break.
        if (! connected || response.registration.wasCancelled() || status < 100 || status > 999)
            return {};

        response.status = status;
        if (! isRedirect (status) || hops >= rule.maxRedirects)
            return response;

        // The framework's libcurl reader drops the first header after the status line; a
        // redirect whose Location came first is answered as it is, not followed.
        const auto target = address::resolve (addressText, response.stream->getResponseHeaders()["Location"]);
        if (target.isEmpty()
            || ! address::mayFollow (status, post, addressText, target, rule, transport.allowPlainHttpToLoopbackForTests))
            return response;

        current = nextHop (target, current, post);
    }
}

int http (const Transport& transport, const juce::URL& url, bool post, const juce::String& extraHeaders, juce::String& body,
          const address::RedirectRule& rule)
{
    // A blocking request here would freeze the interface for up to the deadline.
    jassert (! juce::MessageManager::existsAndIsCurrentThread());

    const auto deadline = StreamRegistry::Clock::now() + std::chrono::milliseconds (transport.deadlineMs);
    auto response = open (transport, url, post, extraHeaders + kFixedHeaderLines, rule, deadline);
    if (response.stream == nullptr)
        return 0;

    juce::MemoryBlock data;
    switch (readBody (*response.stream, response.registration, transport.maxBodyBytes, data))
    {
        case BodyRead::broken:
            return 0;
        case BodyRead::overCap:
            return response.status;
        case BodyRead::complete:
            break;
    }

    const auto* bytes = static_cast<const char*> (data.getData());
    if (data.isEmpty())
        body.clear();
    else if (juce::CharPointer_UTF8::isValidString (bytes, (int) data.getSize()))
        body = juce::String::fromUTF8 (bytes, (int) data.getSize());

    return response.status;
}
} // namespace zuv::beatport
