// Requests against a server that misbehaves: redirects that lead too far or elsewhere, replies
// too large or too deep, replies that never end, and a client destroyed in the middle. Every
// refused address here is on loopback, so a broken guard reaches nothing outside the machine.
#include "catalogue/CatalogueRig.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <chrono>

using zuv::test::CatalogueRig;
using zuv::test::FakeCatalogueServer;
using zuv::test::kSearchPath;
using zuv::test::kTokenPath;
using zuv::test::searchOffThread;
using Reply = FakeCatalogueServer::Reply;

namespace
{
// Expected where no usable HTTP answer arrives: a cut reply, a passed deadline or a refused base
// address. A reply with a refused status reads "Beatport error" and its number instead, so the
// tests can tell the two kinds of failure apart.
constexpr const char* kNoConnection = "Can't reach Beatport (check the internet connection)";

// The steady clock doesn't jump when the system time is set, so the time limits below hold.
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST (CatalogueHttpHardening, RedirectsAreFollowedOnlyWithinTheirRules)
{
    struct Case
    {
        const char* what;
        std::string path; // the request that is redirected
        int count, status;
        // Where the last redirect of the chain points. Each of the other targets differs from
        // samePath in host, port or scheme, so a refusal can be put down to that difference.
        enum Target
        {
            samePath,
            otherServer,
            otherLoopbackHost,
            otherScheme,
            file
        } target;
        bool succeeds;
    };
    // A refused redirect is reported with its own status: four 302 replies to a search give
    // "Beatport error 302", while three still reach the final page. The token rows succeed with
    // 307 and 308 only, since those statuses make a client repeat the POST and its form.
    const Case cases[] = {
        { "search: three redirects", kSearchPath, 3, 302, Case::samePath, true },
        { "search: 301, 303, 307 and 308 as well", kSearchPath, 2, 308, Case::samePath, true },
        { "search: a fourth is refused", kSearchPath, 4, 302, Case::samePath, false },
        { "search: the bearer token stays on its server", kSearchPath, 1, 302, Case::otherServer, false },
        { "search: another loopback address is another origin", kSearchPath, 1, 307, Case::otherLoopbackHost, false },
        { "search: https on the same host and port is another origin", kSearchPath, 1, 302, Case::otherScheme, false },
        { "search: never to a file", kSearchPath, 1, 302, Case::file, false },
        { "token: 307 repeats the form within the origin", kTokenPath, 1, 307, Case::samePath, true },
        { "token: 308 across three hops", kTokenPath, 3, 308, Case::samePath, true },
        { "token: 302 would turn the POST into a GET", kTokenPath, 1, 302, Case::samePath, false },
        { "token: the form never goes to another server", kTokenPath, 1, 307, Case::otherServer, false },
    };

    for (const auto& c : cases)
    {
        // A fresh rig for each case starts the request and connection counts at zero.
        CatalogueRig rig;
        FakeCatalogueServer other;
        // The last hop has a path of its own, so its requests can be counted apart from the
        // redirected ones.
        const auto finalPath = c.path + "final/";

        std::string location;
        switch (c.target)
        {
            case Case::samePath:
                location = finalPath;
                break;
            case Case::otherServer:
                location = other.url (c.path);
                break;
            case Case::otherLoopbackHost:
                // The port stays the same and only the host differs, so a check that compares
                // ports alone would let this through.
                location = "http://127.0.0.2:" + std::to_string (rig.server.port()) + finalPath;
                break;
            case Case::otherScheme:
                location = "https://127.0.0.1:" + std::to_string (rig.server.port()) + finalPath;
                break;
            case Case::file:
                location = "file:///etc/hostname";
                break;
        }

        rig.server.redirectChain (c.path, c.count, c.status, location);
        // The final page answers with what the redirected request asked for, a token or tracks, so
        // a followed redirect ends in a normal search result.
        rig.server.reply (finalPath, c.path == kTokenPath ? Reply::json (zuv::test::tokenReply ("dummy-token-1"))
                                                          : Reply::json (zuv::test::tracksReply (2)));
        // In the token cases the client has no credentials and must sign in before it searches, so
        // the search needs a reply too. In the search cases a ready user token keeps the sign-in
        // out of the picture.
        if (c.path == kTokenPath)
            rig.server.reply (kSearchPath, Reply::json (zuv::test::tracksReply (2)));
        else
            rig.client->setCredentials (zuv::test::userToken());

        const auto result = searchOffThread (*rig.client);
        EXPECT_EQ (result.error, c.succeeds ? "" : "Beatport error " + juce::String (c.status)) << c.what;
        EXPECT_EQ (result.tracks.size(), c.succeeds ? 2u : 0u) << c.what;
        EXPECT_EQ (other.connections(), 0) << c.what << ": the other server saw nothing";

        // One request at the final path proves the redirect was followed once and not repeated. A
        // refused case must leave none.
        const auto finals = rig.server.requestsTo (finalPath);
        EXPECT_EQ (finals.size(), c.succeeds && c.target == Case::samePath ? 1u : 0u) << c.what;

        // The refused token cases have no final request, so the list is checked before its first
        // element is read. The field count is asserted for the same reason, before index 2 is
        // used.
        if (c.path == kTokenPath && ! finals.empty())
        {
            EXPECT_EQ (finals[0].method, "POST") << c.what;
            ASSERT_EQ (finals[0].formFields.size(), 3u) << c.what;
            EXPECT_EQ (finals[0].formFields[2].second, "dummy-secret-0000") << c.what;
        }
    }
}

TEST (CatalogueHttpHardening, OversizedDeepOrBrokenRepliesCrashNothing)
{
    // JSON allows spaces after the value, so the padded reply is valid and only its size can cause
    // the refusal. If it were read, its one track would show up in the result.
    const std::string sixMegabytes (6 * 1024 * 1024, ' ');
    const auto bigTracks = zuv::test::tracksReply (1) + sixMegabytes;
    const std::string deep (100'000, '[');
    std::string deepObjects;
    for (int i = 0; i < 100'000; ++i)
        deepObjects += R"({"a":)";

    // The framing decides how the client learns where the body ends: from an announced length,
    // from the last chunk, or from the closed connection.
    const auto framed = [] (std::string body, Reply::Framing framing, int status = 200)
    {
        auto r = Reply::json (std::move (body), status);
        r.framing = framing;
        return r;
    };
    // Sends the first bytes of the body and then breaks off; 0 stops right after the headers.
    const auto cut = [] (std::string body, size_t after, Reply::Framing framing)
    {
        auto r = Reply::json (std::move (body));
        r.framing = framing;
        r.cutAfter = after;
        return r;
    };
    using F = Reply::Framing;

    struct Case
    {
        const char* what;
        Reply reply;
        size_t tracks;
        juce::String error;
    };
    // A complete reply with status 200 and an unusable body counts as a search without results: no
    // tracks and no error. A reply that breaks off is a connection error, and a status of 500 is
    // reported even when its body is over the cap.
    const Case cases[] = {
        { "6 MB announced: refused before reading", framed (bigTracks, F::length), 0, "" },
        { "6 MB chunked: over the cap while reading", framed (bigTracks, F::chunked), 0, "" },
        { "6 MB until the connection closes", framed (bigTracks, F::noLength), 0, "" },
        { "an error of 6 MB keeps its text", framed (R"({"detail":")" + sixMegabytes + "\"}", F::chunked, 500), 0,
          "Beatport error 500" },
        { "a reply under the cap reads whole", framed (zuv::test::tracksReply (5000), F::chunked), 5000, "" },
        { "100,000 arrays deep", framed (deep, F::length), 0, "" },
        { "100,000 objects deep", framed (deepObjects, F::chunked), 0, "" },
        { "an integer of 25 digits", framed (R"({"results":[{"id":1234567890123456789012345,"name":"x"}]})", F::length), 0, "" },
        { "not UTF-8", framed ("{\"results\":[{\"id\":1,\"name\":\"\xff\xfe\"}]}", F::length), 0, "" },
        { "an empty body", framed ("", F::length), 0, "" },
        { "an empty body without a length", framed ("", F::noLength), 0, "" },
        { "without a length", framed (zuv::test::tracksReply (3), F::noLength), 3, "" },
        { "cut after 10 of the announced bytes", cut (zuv::test::tracksReply (3), 10, F::length), 0, kNoConnection },
        { "cut inside a chunk", cut (zuv::test::tracksReply (3), 10, F::chunked), 0, kNoConnection },
        { "cut before the body", cut (zuv::test::tracksReply (3), 0, F::length), 0, kNoConnection },
    };

    for (const auto& c : cases)
    {
        CatalogueRig rig (zuv::test::userToken());
        rig.server.reply (kSearchPath, c.reply);
        const auto result = searchOffThread (*rig.client);
        EXPECT_EQ (result.tracks.size(), c.tracks) << c.what;
        EXPECT_EQ (result.error, c.error) << c.what;
    }
}

TEST (CatalogueHttpHardening, ReplyThatNeverEndsFailsAtTheDeadline)
{
    // At 200 bytes a second data keeps arriving, so a limit on idle time alone would not end this
    // request. It takes a limit on the whole duration.
    auto drip = Reply::json (zuv::test::tracksReply (200));
    drip.dripBytesPerSecond = 200; // fast enough for libcurl's low-speed limit, far too slow to finish
    // Here not even the headers arrive for 20 seconds, which covers the wait before the body
    // begins.
    auto late = Reply::json (zuv::test::tracksReply (2));
    late.delayBeforeHeadersMs = 20'000;

    for (const auto& reply : { drip, late })
    {
        CatalogueRig rig (zuv::test::userToken(), 1000);
        rig.server.reply (kSearchPath, reply);

        const auto start = std::chrono::steady_clock::now();
        const auto result = searchOffThread (*rig.client);
        EXPECT_EQ (result.error, kNoConnection) << reply.dripBytesPerSecond;
        // The bound is far below the 20 seconds of the delayed reply, so meeting it means the
        // client gave up by itself.
        EXPECT_LT (secondsSince (start), 3.0) << reply.dripBytesPerSecond;
    }
}

TEST (CatalogueHttpHardening, DestructorCancelsOpenRequestsAndDropsTheirResults)
{
    auto drip = Reply::json (zuv::test::tracksReply (200));
    drip.dripBytesPerSecond = 200;
    // A held reply stays open until the server releases it, which this test doesn't do. The client
    // therefore has to end the request without any help from the server.
    auto held = Reply::json (zuv::test::tracksReply (2));
    held.hold = true;

    for (const auto& reply : { drip, held })
    {
        CatalogueRig rig;
        rig.server.reply (kSearchPath, reply);

        int callbacks = 0;
        rig.client->search ("one", [&] (auto) { ++callbacks; });
        // Waiting until the server has seen the search makes sure a request is really open when
        // the client is destroyed.
        ASSERT_TRUE (rig.server.waitForRequests (2)) << "sign-in and search";
        rig.client->search ("two", [&] (auto) { ++callbacks; });
        rig.client->search ("three", [&] (auto) { ++callbacks; });
        // The sign-in and two searches make three requests. The remaining search is still waiting
        // in the client at this point.
        ASSERT_TRUE (rig.server.waitForRequests (3));

        const auto start = std::chrono::steady_clock::now();
        // Destruction has to interrupt the open transfers. Waiting for them would take until the
        // slow reply ended, or forever with the held one.
        rig.client.reset();
        EXPECT_LT (secondsSince (start), 2.0) << reply.hold;

        // A callback already posted to the message thread would run during this time. Without the
        // pumping, a count of zero would prove nothing.
        zuv::test::pumpFor (500);
        EXPECT_EQ (callbacks, 0) << reply.hold;
        EXPECT_EQ (rig.searches(), 2u) << "the queued search never ran";
    }
}

TEST (CatalogueHttpHardening, RefusedBaseAddressesConnectNowhere)
{
    CatalogueRig rig (zuv::test::userToken());
    const auto port = std::to_string (rig.server.port());

    struct Case
    {
        std::string baseUrl;
        bool testOption;
    };
    // The first row is an address the test option would allow, with the option off. The others
    // have it on, so each is refused for its scheme, its host name or its user part.
    const Case cases[] = {
        { "http://127.0.0.1:" + port + "/v4", false },  { "ftp://127.0.0.1:" + port + "/v4", true },
        { "gopher://127.0.0.1:" + port + "/v4", true }, { "file:///etc", true },
        { "http://localhost:" + port + "/v4", true },   { "http://user@127.0.0.1:" + port + "/v4", true },
    };

    for (const auto& c : cases)
    {
        auto options = rig.options (c.baseUrl);
        options.allowPlainHttpToLoopbackForTests = c.testOption;
        // Each case builds its own client from the rig's options. The rig's own client isn't asked
        // to search, so it adds nothing to the connection count at the end.
        zuv::beatport::Client client (options);
        client.setCredentials (zuv::test::userToken());
        EXPECT_EQ (searchOffThread (client).error, kNoConnection) << c.baseUrl;
    }

    // Counted once after the loop, so a connection made by any of the cases fails the test.
    EXPECT_EQ (rig.server.connections(), 0);
}
