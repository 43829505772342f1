#pragma once

#include "catalogue/BeatportClient.h"
#include "support/FakeCatalogueServer.h"

#include <juce_events/juce_events.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>

namespace zuv::test
{
inline const std::string kTokenPath = "/v4/auth/o/token/";
inline const std::string kSearchPath = "/v4/catalog/search/";

/** Dummy credentials: nothing here was ever issued by the catalogue. */
inline beatport::Credentials dummyCredentials()
{
    return { "dummy-client-id", "dummy-secret-0000", {} };
}

inline beatport::Credentials userToken (const juce::String& token = "dummy-user-token")
{
    return { {}, {}, token };
}

/** A search reply of `count` tracks with ids from 1. */
inline std::string tracksReply (int count)
{
    std::string json = R"({"results":[)";
    for (int i = 1; i <= count; ++i)
        json += (i > 1 ? "," : "") + std::string (R"({"id":)") + std::to_string (i) + R"(,"name":"Track )" + std::to_string (i)
                + "\"}";
    return json + "]}";
}

inline std::string tokenReply (const std::string& token, const std::string& extra = {})
{
    return R"({"access_token":")" + token + "\"" + extra + "}";
}

/** A fake catalogue server and a client pointed at its "/v4" over plain http to loopback, with a
    clock the test moves. The server answers sign-ins with "dummy-token-1" and searches with two
    tracks until a test scripts otherwise. */
struct CatalogueRig
{
    explicit CatalogueRig (const beatport::Credentials& credentials = dummyCredentials(), int deadlineMs = 30000)
    {
        server.reply (kTokenPath, FakeCatalogueServer::Reply::json (tokenReply ("dummy-token-1", R"(,"expires_in":3600)")));
        server.reply (kSearchPath, FakeCatalogueServer::Reply::json (tracksReply (2)));
        client = std::make_unique<beatport::Client> (options (server.url ("/v4"), deadlineMs));
        client->setCredentials (credentials);
    }

    beatport::Client::Options options (const std::string& baseUrl, int deadlineMs = 30000)
    {
        beatport::Client::Options o;
        o.baseUrl = baseUrl;
        o.nowMs = [this] { return nowMs.load(); };
        o.requestDeadlineMs = deadlineMs;
        o.allowPlainHttpToLoopbackForTests = true;
        return o;
    }

    size_t signIns() const { return server.requestsTo (kTokenPath).size(); }
    size_t searches() const { return server.requestsTo (kSearchPath).size(); }

    FakeCatalogueServer server;
    std::atomic<juce::int64> nowMs { 1'700'000'000'000 };
    std::unique_ptr<beatport::Client> client;
};

/** searchNow on a thread of its own: requests refuse the message thread, which runs the tests. */
inline beatport::Client::SearchResult searchOffThread (beatport::Client& client, const juce::String& query = "techno")
{
    return std::async (std::launch::async, [&] { return client.searchNow (query); }).get();
}

/** A loopback port on which nothing listens. */
inline int closedLoopbackPort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    ::bind (fd, (sockaddr*) &address, sizeof (address));
    ::getsockname (fd, (sockaddr*) &address, &length);
    ::close (fd);
    return ntohs (address.sin_port);
}
} // namespace zuv::test
