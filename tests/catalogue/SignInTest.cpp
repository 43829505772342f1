// Sign-in, the token cache and its expiry on an injected clock, the retry after a refused token,
// and the error texts, all against the in-process fake server.
#include "catalogue/CatalogueRig.h"
#include "catalogue/ErrorText.h"

#include <gtest/gtest.h>

using zuv::beatport::Credentials;
using zuv::test::CatalogueRig;
using zuv::test::FakeCatalogueServer;
using zuv::test::kSearchPath;
using zuv::test::kTokenPath;
using zuv::test::searchOffThread;
using Reply = FakeCatalogueServer::Reply;

TEST (CatalogueSignIn, TokenIsKeptForItsLifetimeLessAMinute)
{
    struct Case
    {
        const char* what;
        // The text is spliced into the reply object straight after the token, so it must begin
        // with a comma.
        std::string expiresIn; // the JSON after the token, if any
        juce::int64 keptMs;
    };
    // The time kept is the lifetime less 60 s, so 3600 s gives 3,540,000 ms. A lifetime that is
    // absent, zero, negative or not a number counts as an hour. 30 s is raised to 60 s and leaves
    // 0 ms: the token serves the search it was fetched for and no later one. 1e30 is cut to 10^7
    // s, which in milliseconds is already too large for a 32-bit int, hence the int64 field.
    const Case cases[] = {
        { "absent", "", 3'540'000 },
        { "0", R"(,"expires_in":0)", 3'540'000 },
        { "negative", R"(,"expires_in":-5)", 3'540'000 },
        { "not a number", R"(,"expires_in":"soon")", 3'540'000 },
        { "30 s is raised to 60 s, less the minute", R"(,"expires_in":30)", 0 },
        { "60 s", R"(,"expires_in":60)", 0 },
        { "an hour", R"(,"expires_in":3600)", 3'540'000 },
        { "as text", R"(,"expires_in":"3600")", 3'540'000 },
        { "1e30 is held to 10^7 s", R"(,"expires_in":1e30)", 10'000'000'000 - 60'000 },
    };

    for (const auto& c : cases)
    {
        // A new rig for each case starts with no cached token and with both request counts at
        // zero, which the exact counts below rely on.
        CatalogueRig rig;
        rig.server.reply (kTokenPath, Reply::json (zuv::test::tokenReply ("dummy-token-1", c.expiresIn)));

        const auto first = searchOffThread (*rig.client);
        EXPECT_EQ (first.error, "") << c.what;
        EXPECT_EQ (first.tracks.size(), 2u) << c.what;
        ASSERT_EQ (rig.signIns(), 1u) << c.what;
        // This must hold before the next line takes the first search request by index.
        ASSERT_EQ (rig.searches(), 1u) << c.what;
        EXPECT_EQ (rig.server.requestsTo (kSearchPath)[0].header ("Authorization"), "Bearer dummy-token-1") << c.what;

        // With nothing kept there is no moment inside the lifetime to try, so those cases go
        // straight to the search that must sign in again.
        if (c.keptMs > 0)
        {
            // The clock is set 1 ms before the end, where the cached token must still serve, and
            // then moved to the end itself, where it must not. The pair catches an error of a
            // single millisecond in the expiry check.
            rig.nowMs += c.keptMs - 1;
            searchOffThread (*rig.client);
            EXPECT_EQ (rig.signIns(), 1u) << c.what << ": still within the lifetime";
            rig.nowMs += 1;
        }

        searchOffThread (*rig.client);
        EXPECT_EQ (rig.signIns(), 2u) << c.what << ": expired";
        // A kept token takes three searches: the first, the one just before expiry and the one at
        // expiry. Without the middle one there are two.
        EXPECT_EQ (rig.searches(), c.keptMs > 0 ? 3u : 2u) << c.what;
    }
}

TEST (CatalogueSignIn, UserTokenNeverSignsInAndItsRefusalIsReportedAtOnce)
{
    CatalogueRig rig (zuv::test::userToken());

    EXPECT_EQ (searchOffThread (*rig.client).tracks.size(), 2u);
    EXPECT_EQ (rig.server.requestsTo (kSearchPath)[0].header ("Authorization"), "Bearer dummy-user-token");

    // This reply stays in place for later requests too, so a client that tried again would get the
    // same error text; only the count of two searches shows that it didn't.
    rig.server.reply (kSearchPath, Reply::json (R"({"detail":"Token revoked"})", 401));
    const auto refused = searchOffThread (*rig.client);
    EXPECT_EQ (refused.error, "Beatport didn't accept the API credentials: Token revoked");
    EXPECT_TRUE (refused.tracks.empty());
    EXPECT_EQ (rig.searches(), 2u) << "no repeat";
    EXPECT_EQ (rig.signIns(), 0u);

    // The user's token wins over an ID and secret given beside it.
    rig.client->setCredentials ({ "dummy-client-id", "dummy-secret-0000", "dummy-user-token" });
    // The search path still answers 401 here, so the result is ignored. What matters is that the
    // client doesn't turn to the ID and secret after the refusal, which would show as a sign-in.
    searchOffThread (*rig.client);
    EXPECT_EQ (rig.signIns(), 0u);
}

TEST (CatalogueSignIn, WithoutAUsableSecretNothingIsSent)
{
    // An ID alone, a secret alone and nothing at all: the two are usable only together, or
    // replaced by a user token.
    const Credentials cases[] = { { "dummy-client-id", {}, {} }, { {}, "dummy-secret-0000", {} }, {} };

    for (const auto& credentials : cases)
    {
        CatalogueRig rig (credentials);
        const auto result = searchOffThread (*rig.client);
        EXPECT_EQ (result.error, zuv::beatport::kSetUpText) << credentials.clientId;
        // Counting connections is stricter than counting requests, since one that was opened and
        // never used would fail as well.
        EXPECT_EQ (rig.server.connections(), 0) << credentials.clientId;
    }
}

TEST (CatalogueSignIn, SetCredentialsDropsTheCachedTokenEvenWhenUnchanged)
{
    CatalogueRig rig;
    searchOffThread (*rig.client);
    // The second search is there to prove that a token was cached; without it, the new sign-in
    // below would say nothing about dropping one.
    searchOffThread (*rig.client);
    EXPECT_EQ (rig.signIns(), 1u);

    // The client is given back exactly what it holds, so a shortcut in setCredentials for equal
    // values would keep the old token and fail the count below.
    rig.client->setCredentials (rig.client->getCredentials());
    searchOffThread (*rig.client);
    EXPECT_EQ (rig.signIns(), 2u);
}

TEST (CatalogueSignIn, RequestsCarryTheirFieldsInOrderAndTheFixedHeaders)
{
    // A secret with characters that mean something in a form arrives as it was typed.
    CatalogueRig rig ({ "dummy-client-id", "dummy s&cret=+%/0000", {} });
    // Both texts hold characters with a meaning of their own. Unescaped, the & would end the
    // search text or the secret early, a + in the form would be read as a space, and % would start
    // an escape.
    searchOffThread (*rig.client, "deep house & more");

    const auto posts = rig.server.requestsTo (kTokenPath);
    ASSERT_EQ (posts.size(), 1u);
    EXPECT_EQ (posts[0].method, "POST");
    const FakeCatalogueServer::Fields form { { "grant_type", "client_credentials" },
                                             { "client_id", "dummy-client-id" },
                                             { "client_secret", "dummy s&cret=+%/0000" } };
    // The fields are a list of name and value pairs, so comparing them also checks their order and
    // fails on an extra or repeated one.
    EXPECT_EQ (posts[0].formFields, form);
    // The count is checked beside the value because a header sent twice could still show the right
    // text.
    EXPECT_EQ (posts[0].headerCount ("Content-Type"), 1);
    EXPECT_EQ (posts[0].header ("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ (posts[0].query, "") << "the form never goes into the address";

    const auto searches = rig.server.requestsTo (kSearchPath);
    ASSERT_EQ (searches.size(), 1u);
    EXPECT_EQ (searches[0].method, "GET");
    const FakeCatalogueServer::Fields query { { "q", "deep house & more" }, { "type", "tracks" }, { "per_page", "50" } };
    EXPECT_EQ (searches[0].queryFields, query);
    EXPECT_EQ (searches[0].header ("Authorization"), "Bearer dummy-token-1");

    // Both kinds of request must carry these headers, and the method in the message, POST or GET,
    // tells which of them failed.
    for (const auto& request : { posts[0], searches[0] })
    {
        EXPECT_EQ (request.header ("Accept"), "application/json") << request.method;
        EXPECT_EQ (request.headerCount ("User-Agent"), 1) << request.method;
        EXPECT_EQ (request.header ("User-Agent"), "Quibe/0.1") << request.method;
    }
}

TEST (CatalogueSignIn, RefusedCachedTokenEarnsOneFreshSignIn)
{
    CatalogueRig rig;
    searchOffThread (*rig.client);
    ASSERT_EQ (rig.signIns(), 1u);

    // The cached token is refused once: one new sign-in and one repeated search.
    rig.server.replyOnce (kSearchPath, Reply::json (R"({"detail":"expired"})", 401));
    // The second sign-in hands out a different token, so the header checked below proves that the
    // repeated search used the new one and not the refused one.
    rig.server.reply (kTokenPath, Reply::json (zuv::test::tokenReply ("dummy-token-2")));
    const auto retried = searchOffThread (*rig.client);
    EXPECT_EQ (retried.error, "");
    EXPECT_EQ (retried.tracks.size(), 2u);
    EXPECT_EQ (rig.signIns(), 2u);
    // The first search, the refused one and its repeat make three.
    ASSERT_EQ (rig.searches(), 3u);
    EXPECT_EQ (rig.server.requestsTo (kSearchPath)[2].header ("Authorization"), "Bearer dummy-token-2");

    // Refused again after the fresh sign-in: the 401 text with its detail, no third attempt.
    rig.server.reply (kSearchPath, Reply::json (R"({"detail":"Not for you"})", 401));
    const auto refused = searchOffThread (*rig.client);
    EXPECT_EQ (refused.error, "Beatport didn't accept the API credentials: Not for you");
    // The client starts this search with dummy-token-2 in its cache. That is refused, a third
    // sign-in follows, and the repeat is refused as well, which ends it: one more sign-in and two
    // more searches, 3 + 2 = 5.
    EXPECT_EQ (rig.signIns(), 3u);
    EXPECT_EQ (rig.searches(), 5u);

    // Without a cached token: at most two sign-ins and two searches.
    CatalogueRig fresh;
    // Even a token fetched moments ago earns one more sign-in when it is refused, so the limit is
    // on the attempts within a search and not on the token's age. The empty object has no detail,
    // so the error text ends without a colon.
    fresh.server.reply (kSearchPath, Reply::json ("{}", 401));
    EXPECT_EQ (searchOffThread (*fresh.client).error, "Beatport didn't accept the API credentials");
    EXPECT_EQ (fresh.signIns(), 2u);
    EXPECT_EQ (fresh.searches(), 2u);
}

TEST (CatalogueErrors, TextsForEveryFailure)
{
    // 300 characters are well past the limit of 200 that the error texts keep, so the cut must
    // show.
    const std::string longDetail (300, 'x');
    // JSON arrays opened 100,000 deep could exhaust the stack of a parser that recurses without a
    // limit. The client must get through this and still report the 401.
    const std::string deep (100'000, '[');

    struct Case
    {
        const char* what;
        std::string path; // where the failing reply is scripted
        Reply reply;
        juce::String error;
        // The default lets a row leave the credentials out; only the last row gives its own.
        Credentials credentials = zuv::test::dummyCredentials();
    };
    // The status picks the opening words and a usable server text follows after a colon. The order
    // of preference differs: for an error status detail comes first, for a 200 without a token
    // error_description does. Each control character turns into one space, so CR LF leaves two,
    // and the ends are trimmed. The rows about echoes rely on the exact secret and token that the
    // rig uses, so changing either means changing these texts.
    const Case cases[] = {
        { "400", kTokenPath, Reply::json (R"({"error":"invalid_request"})", 400),
          "Beatport rejected the request: invalid_request" },
        { "401 with a detail", kTokenPath, Reply::json (R"({"detail":"Invalid client"})", 401),
          "Beatport didn't accept the API credentials: Invalid client" },
        { "detail goes before the others", kTokenPath,
          Reply::json (R"({"message":"m","error":"e","error_description":"d","detail":"first"})", 401),
          "Beatport didn't accept the API credentials: first" },
        { "403 without a body", kTokenPath, Reply::json ("", 403), "These API credentials aren't allowed to do this" },
        { "404", kSearchPath, Reply::json (R"({"message":"gone"})", 404), "Not found on Beatport: gone" },
        { "429 with a JSON detail", kTokenPath, Reply::json (R"({"detail":"Slow down"})", 429),
          "Too many requests to Beatport; try again in a moment: Slow down" },
        { "500 with HTML", kTokenPath, Reply::json ("<html><body>Oops</body></html>", 500), "Beatport error 500" },
        { "other statuses by number", kSearchPath, Reply::json (R"({"message":"Bad gateway"})", 502),
          "Beatport error 502: Bad gateway" },
        { "200 without a token, with an error", kTokenPath, Reply::json (R"({"error":"invalid_client"})"),
          "Beatport sign-in failed: invalid_client" },
        { "the description goes first", kTokenPath,
          Reply::json (R"({"detail":"c","error":"invalid_client","error_description":"Client unknown"})"),
          "Beatport sign-in failed: Client unknown" },
        { "200 without a token or a reason", kTokenPath, Reply::json (R"({"token_type":"Bearer"})"),
          "Beatport sign-in failed: no access token in the reply" },
        { "200 that is not JSON", kTokenPath, Reply::json ("OK"), "Beatport sign-in failed: no access token in the reply" },

        // Server texts are cleaned before they are shown.
        { "control characters become spaces", kTokenPath, Reply::json (R"({"detail":"\tline one\r\nline\u0007two\n"})", 401),
          "Beatport didn't accept the API credentials: line one  line two" },
        { "at most 200 characters", kTokenPath, Reply::json (R"({"detail":")" + longDetail + "\"}", 401),
          "Beatport didn't accept the API credentials: " + juce::String (std::string (200, 'x')) },
        { "a detail that echoes the secret is dropped", kTokenPath,
          Reply::json (R"({"detail":"no client dummy-secret-0000"})", 401), "Beatport didn't accept the API credentials" },
        { "a reason that echoes the secret gives way to the next", kTokenPath,
          Reply::json (R"({"error_description":"bad dummy-secret-0000","error":"invalid_client"})"),
          "Beatport sign-in failed: invalid_client" },
        { "a detail that echoes the bearer token is dropped", kSearchPath,
          Reply::json (R"({"detail":"token dummy-token-1 is unknown"})", 403),
          "These API credentials aren't allowed to do this" },
        { "an error body nested too deep loses only its detail", kTokenPath, Reply::json (deep, 401),
          "Beatport didn't accept the API credentials" },

        // A token that would split a header line never goes into one.
        { "token reply with CR LF", kTokenPath, Reply::json (R"({"access_token":"dummy\r\nX-Injected: 1"})"),
          "Beatport sign-in failed: the access token in the reply holds control characters" },
        { "user token with a tab", kSearchPath, Reply::json ("{}"), zuv::beatport::kBadUserTokenText,
          zuv::test::userToken ("dummy\ttoken") },
    };

    for (const auto& c : cases)
    {
        // Each failure gets its own rig, so a token or a scripted reply from one row can't affect
        // the next.
        CatalogueRig rig (c.credentials);
        rig.server.reply (c.path, c.reply);
        const auto result = searchOffThread (*rig.client);
        EXPECT_EQ (result.error, c.error) << c.what;
        EXPECT_TRUE (result.tracks.empty()) << c.what;

        // Only rows that fail at sign-in must send no search; those scripted on the search path
        // need one to get their error.
        if (c.path == kTokenPath)
            EXPECT_EQ (rig.searches(), 0u) << c.what << ": no search after a failed sign-in";
    }

    // Nothing answers: status 0.
    zuv::test::CatalogueRig rig;
    // This client points at a loopback port where nothing listens, so its sign-in can't connect.
    // The rig lends it the other options, and its own client is used further down.
    zuv::beatport::Client unreachable (
        rig.options ("http://127.0.0.1:" + std::to_string (zuv::test::closedLoopbackPort()) + "/v4"));
    // Without credentials the client would stop at the set-up text before it tried to connect.
    unreachable.setCredentials (zuv::test::dummyCredentials());
    EXPECT_EQ (searchOffThread (unreachable).error, "Can't reach Beatport (check the internet connection)");

    // A failed sign-in keeps nothing: the next search signs in afresh.
    rig.server.replyOnce (kTokenPath, Reply::json ("{}", 500));
    // The 500 is used up by this search, so the next one meets the usual token reply and succeeds.
    // Both attempts count as sign-ins, which gives two.
    EXPECT_EQ (searchOffThread (*rig.client).error, "Beatport error 500");
    EXPECT_EQ (searchOffThread (*rig.client).error, "");
    EXPECT_EQ (rig.signIns(), 2u);
}
