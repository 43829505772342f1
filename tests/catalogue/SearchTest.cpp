// Searches through the pool: only the newest search reaches its callback, and a search that was
// overtaken before it ran sends nothing.
#include "catalogue/CatalogueRig.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <map>

using zuv::test::CatalogueRig;
using zuv::test::kSearchPath;
using zuv::test::pumpFor;
using zuv::test::pumpUntil;
using Reply = zuv::test::FakeCatalogueServer::Reply;
using SearchResult = zuv::beatport::Client::SearchResult;

namespace
{
/** Counts callbacks per query and keeps the last result of each. */
struct Callbacks
{
    std::function<void (SearchResult)> forQuery (const juce::String& query)
    {
        return [this, query] (SearchResult r)
        {
            ++calls[query];
            results[query] = std::move (r);
        };
    }

    std::map<juce::String, int> calls;
    std::map<juce::String, SearchResult> results;
};
} // namespace

TEST (CatalogueSearch, OnlyTheNewestSearchIsAnswered)
{
    CatalogueRig rig (zuv::test::userToken());
    auto held = Reply::json (zuv::test::tracksReply (1));
    held.hold = true;
    rig.server.replyOnce (kSearchPath, held);

    Callbacks callbacks;
    rig.client->search ("first", callbacks.forQuery ("first"));
    ASSERT_TRUE (rig.server.waitForRequests (1));

    rig.client->search ("second", callbacks.forQuery ("second"));
    ASSERT_TRUE (pumpUntil ([&] { return callbacks.calls["second"] == 1; }));
    EXPECT_EQ (callbacks.results["second"].tracks.size(), 2u);
    EXPECT_EQ (callbacks.results["second"].error, "");

    // The first reply arrives after the second was answered: dropped.
    rig.server.release();
    pumpFor (300);
    EXPECT_EQ (callbacks.calls["first"], 0);
    EXPECT_EQ (callbacks.calls["second"], 1);
}

TEST (CatalogueSearch, OvertakenSearchThatHasNotStartedSendsNothing)
{
    CatalogueRig rig (zuv::test::userToken());
    auto drip = Reply::json (zuv::test::tracksReply (40));
    drip.dripBytesPerSecond = 100;
    rig.server.replyOnce (kSearchPath, drip);
    rig.server.replyOnce (kSearchPath, drip);

    // Both pool threads are held by dripping replies, so the next two searches wait in the queue.
    Callbacks callbacks;
    rig.client->search ("one", callbacks.forQuery ("one"));
    ASSERT_TRUE (rig.server.waitForRequests (1));
    rig.client->search ("two", callbacks.forQuery ("two"));
    ASSERT_TRUE (rig.server.waitForRequests (2));

    for (const char* query : { "three", "four" })
        rig.client->search (query, callbacks.forQuery (query));
    pumpFor (200);
    EXPECT_EQ (rig.searches(), 2u);

    rig.server.release();
    ASSERT_TRUE (pumpUntil ([&] { return callbacks.calls["four"] == 1; }));
    pumpFor (300);

    const auto requests = rig.server.requestsTo (kSearchPath);
    ASSERT_EQ (requests.size(), 3u) << "exactly one search went out after the release";
    EXPECT_EQ (requests[2].queryFields[0].second, "four");
    EXPECT_EQ (callbacks.calls.size(), 1u) << "only the newest search's callback ran";
    EXPECT_EQ (callbacks.results["four"].tracks.size(), 2u);
}
