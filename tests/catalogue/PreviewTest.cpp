// Preview clips through the cache: downloads from the fake server that fail in every way the
// network allows, answers from the cache without a request, and downloads of one clip that meet.
#include "catalogue/CatalogueRig.h"
#include "catalogue/ErrorText.h"
#include "catalogue/PreviewClips.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

using zuv::beatport::Client;
using zuv::beatport::PreviewLimits;
using zuv::beatport::Track;
using zuv::test::FakeCatalogueServer;
using zuv::test::pumpFor;
using zuv::test::pumpUntil;
using Reply = FakeCatalogueServer::Reply;

namespace
{
const std::string kClipPath = "/clips/42.LOFI.mp3";

/** Bytes that differ from place to place, so a mixed or shifted file shows. */
std::string clipBytes (size_t size, int seed = 1)
{
    std::string bytes (size, '\0');
    // The term i * 7 alone would repeat every 256 bytes. Adding i / 251 shifts the pattern: with
    // seed 1, byte 0 is 13 but byte 256 is 14.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char) ((i * 7 + (size_t) seed * 13 + i / 251) & 0xff);
    return bytes;
}

Reply clipReply (std::string body, Reply::Framing framing = Reply::Framing::length)
{
    Reply r;
    r.body = std::move (body);
    r.headers = { { "Content-Type", "audio/mpeg" } };
    r.framing = framing;
    return r;
}

// An unreadable file and an empty one both give an empty string, so a comparison with a real body
// fails for either.
std::string contentOf (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return {};
    return std::string ((const char*) data.getData(), data.getSize());
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** An answer as the callback got it; shared, so a late callback never writes to a dead frame. */
struct Answer
{
    juce::File clip;
    juce::String error;
    // A count rather than a flag, so a callback that runs twice is noticed.
    int calls = 0;
};

/** A client whose previews folder is a fresh temporary one, pointed at a fake server. */
struct ClipRig
{
    // makeClient reads the server's address and the previews folder, so both must be built before
    // the client. Members are built in the order of their declaration, whatever this list says,
    // which is why client is declared last.
    explicit ClipRig (PreviewLimits limits = {}, bool plainHttp = true)
        : client (makeClient (limits, plainHttp))
    {
    }

    // Can be called again for a second client that shares the folder and the server with the
    // first. The caller owns the result and must destroy it before the rig.
    std::unique_ptr<Client> makeClient (PreviewLimits limits = {}, bool plainHttp = true)
    {
        Client::Options o;
        o.baseUrl = server.url ("/v4");
        o.previewsDir = previews;
        o.allowPlainHttpToLoopbackForTests = plainHttp;
        o.previewLimits = limits;
        return std::make_unique<Client> (o);
    }

    Track track (const std::string& path = kClipPath) const
    {
        Track t;
        t.id = 42;
        t.artists = "Artist";
        t.name = "Clip";
        t.sampleUrl = server.url (path);
        return t;
    }

    // Returns at once; the answer is filled in later, while the caller pumps messages. The
    // callback holds its own share of the answer. A null client means the rig's own.
    std::shared_ptr<Answer> request (const Track& t, Client* through = nullptr)
    {
        auto answer = std::make_shared<Answer>();
        (through != nullptr ? *through : *client)
            .fetchPreview (t,
                           [answer] (juce::File clip, juce::String error)
                           {
                               ++answer->calls;
                               answer->clip = clip;
                               answer->error = error;
                           });
        return answer;
    }

    Answer fetch (const Track& t)
    {
        const auto answer = request (t);
        // The function returns a value, so it can't use ASSERT, which needs a void function. After
        // a timeout the test is marked as failed and the copy returned has calls at 0.
        EXPECT_TRUE (pumpUntil ([&] { return answer->calls > 0; }, 20000)) << "no answer";
        return *answer;
    }

    // Asks the client's own naming function, so the tests don't repeat the rules for the folder
    // and the file name.
    juce::File clipFile (const Track& t) const { return zuv::beatport::previewClipFile (previews, t); }

    /** Every file in the track's folder. */
    juce::StringArray filesOf (const Track& t) const
    {
        juce::StringArray names;
        // Folders are listed too, so a stray one would show. A track folder that doesn't exist
        // gives an empty list, which is what the failure cases expect. The names are sorted
        // because the order of a directory listing isn't fixed.
        for (const auto& f : clipFile (t).getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    // Declared before previews, whose path is built from it.
    zuv::test::TempFolder temp;
    const juce::File previews { juce::File (juce::String (temp.path().string())).getChildFile ("Beatport Previews") };
    FakeCatalogueServer server;
    std::unique_ptr<Client> client; // goes first, so no request outlives the server
};
} // namespace

TEST (CataloguePreview, FailuresLeaveNothingAndTheNextRequestTriesAgain)
{
    const auto fullClip = clipBytes (30'000);

    // The script prepares the server or changes the track before the request is made. The count of
    // requests covers the failing attempt alone, and the retry adds one more.
    struct Case
    {
        const char* what;
        std::function<void (ClipRig&, Track&)> script;
        juce::String error;
        size_t requests;
        PreviewLimits limits = {};
        bool plainHttp = true;
        double maxSeconds = 10.0;
    };
    const auto cut = [] (Reply r, size_t after)
    {
        r.cutAfter = after;
        return r;
    };
    // Announces a length that differs from the body, so the client is promised more bytes than it
    // gets.
    const auto announced = [] (Reply r, int64_t length)
    {
        r.announcedLength = length;
        return r;
    };
    // 200,000 bytes at 4,000 a second would take 50 seconds, far beyond the 1.5 seconds this case
    // allows.
    const auto dripping = []
    {
        auto r = clipReply (clipBytes (200'000));
        r.dripBytesPerSecond = 4000;
        return r;
    }();
    // Nothing releases this reply, so only the client's deadline can end the wait.
    const auto held = []
    {
        auto r = clipReply (clipBytes (1000));
        r.hold = true;
        return r;
    }();
    const juce::String noPreview = zuv::beatport::kNoPreviewText;

    // The scripts that set a reply for the clip's path mostly use replyOnce, so the failure is
    // used up by the first attempt. When a download breaks off, the text names both sizes if a
    // length was announced, and only the received bytes if the reply was chunked. Six redirects
    // give six requests: the first one and five that were followed, and the sixth 302 becomes the
    // error. With 100 MB announced the server holds a body of just 1,000 bytes, so the refusal has
    // to come from the header.
    const Case cases[] = {
        { "404", [] (ClipRig& r, Track&) { r.server.replyOnce (kClipPath, Reply::json ("{}", 404)); },
          "Can't download the preview (HTTP 404)", 1 },
        { "a closed loopback port",
          [] (ClipRig&, Track& t)
          { t.sampleUrl = "http://127.0.0.1:" + juce::String (zuv::test::closedLoopbackPort()) + kClipPath; },
          "Can't download the preview (no connection)", 0 },
        { "100000 announced, 20000 sent",
          [&] (ClipRig& r, Track&) { r.server.replyOnce (kClipPath, announced (clipReply (clipBytes (20'000)), 100'000)); },
          "The preview download broke off (20000 of 100000 bytes)", 1 },
        { "a chunked reply cut short",
          [&] (ClipRig& r, Track&)
          { r.server.replyOnce (kClipPath, cut (clipReply (clipBytes (50'000), Reply::Framing::chunked), 20'000)); },
          "The preview download broke off (20000 bytes)", 1 },
        { "an empty reply", [] (ClipRig& r, Track&) { r.server.replyOnce (kClipPath, clipReply ({})); }, "Can't save the preview",
          1 },
        { "file://", [] (ClipRig&, Track& t) { t.sampleUrl = "file:///etc/hostname"; }, noPreview, 0 },
        { "ftp://", [] (ClipRig& r, Track& t) { t.sampleUrl = "ftp://127.0.0.1:" + juce::String (r.server.port()) + kClipPath; },
          noPreview, 0 },
        { "plain http without the test option", [] (ClipRig&, Track&) {}, noPreview, 0, {}, false },
        { "a redirect to a file",
          [] (ClipRig& r, Track&) { r.server.replyOnce (kClipPath, Reply::redirect (302, "file:///etc/hostname")); },
          "Can't download the preview (HTTP 302)", 1 },
        { "a sixth redirect", [] (ClipRig& r, Track&) { r.server.redirectChain (kClipPath, 6, 302, "/final.mp3"); },
          "Can't download the preview (HTTP 302)", 6 },
        { "100 MB announced",
          [&] (ClipRig& r, Track&) { r.server.replyOnce (kClipPath, announced (clipReply (clipBytes (1000)), 100 << 20)); },
          "Can't download the preview (too large)", 1 },
        { "more than the cap without a length",
          [] (ClipRig& r, Track&) { r.server.replyOnce (kClipPath, clipReply (clipBytes (300'000), Reply::Framing::noLength)); },
          "Can't download the preview (too large)",
          1,
          { 100'000, 120'000 } },
        { "a drip past the deadline",
          [&] (ClipRig& r, Track&) { r.server.replyOnce (kClipPath, dripping); },
          "Can't download the preview (timed out)",
          1,
          { 64 << 20, 1500 },
          true,
          1.5 + 2.0 },
        { "headers held past the deadline",
          [&] (ClipRig& r, Track&) { r.server.replyOnce (kClipPath, held); },
          "Can't download the preview (timed out)",
          1,
          { 64 << 20, 1000 },
          true,
          1.0 + 2.0 },
    };

    for (const auto& c : cases)
    {
        ClipRig rig (c.limits, c.plainHttp);
        // A copy the script may change, for example by giving it another address.
        auto t = rig.track();
        c.script (rig, t);

        const auto start = std::chrono::steady_clock::now();
        const auto answer = rig.fetch (t);
        // Most cases use the general bound of 10 seconds. The two deadline cases allow their own
        // deadline plus 2 seconds, so a limit that is not applied shows up.
        EXPECT_LT (secondsSince (start), c.maxSeconds) << c.what;
        EXPECT_EQ (answer.error, c.error) << c.what;
        EXPECT_EQ (answer.clip, juce::File()) << c.what;
        EXPECT_EQ (rig.server.requests().size(), c.requests) << c.what;
        EXPECT_EQ (rig.filesOf (t), juce::StringArray()) << c.what << ": no clip, no part file";

        // With plain http switched off this client can't reach the test server at all, so there is
        // no retry to check.
        if (! c.plainHttp)
            continue;

        // Nothing of the failure is remembered: the same clip downloads now.
        rig.server.reply (kClipPath, clipReply (fullClip));
        // Uses a new track, since the script may have replaced the address in t. Both must still
        // lead to the same clip file, as the next lines check.
        const auto again = rig.fetch (rig.track());
        EXPECT_EQ (again.error, "") << c.what;
        EXPECT_EQ (again.clip, rig.clipFile (t)) << c.what;
        EXPECT_EQ (contentOf (again.clip), fullClip) << c.what;
        // Exactly one request more: the retry really went to the server and wasn't answered from
        // something the failure left behind.
        EXPECT_EQ (rig.server.requests().size(), c.requests + 1) << c.what;
        EXPECT_EQ (rig.filesOf (t), juce::StringArray (rig.clipFile (t).getFileName())) << c.what;
    }
}

TEST (CataloguePreview, FinishedClipsAreAnsweredFromTheCache)
{
    const auto body = clipBytes (40'000);

    struct Case
    {
        const char* what;
        // Three states: null for no file, an empty string for a file of zero bytes, and other text
        // for a finished clip.
        const char* cached; // the clip file before, or null for none
        Reply::Framing framing;
        std::string content;
        size_t requests;
    };
    // The cached texts differ from the served body, so the content shows where the answer came
    // from. A file of one byte already counts as finished; one of zero bytes doesn't.
    const Case cases[] = {
        { "no clip yet, a reply with a length", nullptr, Reply::Framing::length, body, 1 },
        { "no clip yet, a reply without a length", nullptr, Reply::Framing::noLength, body, 1 },
        { "a chunked reply", nullptr, Reply::Framing::chunked, body, 1 },
        { "a finished clip: no request", "finished clip", Reply::Framing::length, "finished clip", 0 },
        { "a zero-byte clip is fetched again", "", Reply::Framing::length, body, 1 },
        { "one byte is a finished clip, used as it is", "x", Reply::Framing::length, "x", 0 },
    };

    for (const auto& c : cases)
    {
        ClipRig rig;
        const auto t = rig.track();
        // The server can answer in every case, so a needless request succeeds and is caught by the
        // request count and the content.
        rig.server.reply (kClipPath, clipReply (body, c.framing));
        const auto clip = rig.clipFile (t);
        // The empty file is made with create(), the others by writing their text.
        if (c.cached != nullptr)
            ASSERT_TRUE (clip.getParentDirectory().createDirectory()
                         && (*c.cached == 0 ? clip.create().wasOk() : clip.replaceWithText (c.cached)))
                << c.what;

        const auto answer = rig.fetch (t);
        EXPECT_EQ (answer.error, "") << c.what;
        EXPECT_EQ (answer.clip, clip) << c.what;
        EXPECT_EQ (contentOf (clip), c.content) << c.what;
        EXPECT_EQ (rig.server.requests().size(), c.requests) << c.what;

        // Asked again, the clip is answered from the cache.
        EXPECT_EQ (rig.fetch (t).clip, clip) << c.what;
        // The count stays as it was, also for the zero-byte case, whose file holds the whole clip
        // by now.
        EXPECT_EQ (rig.server.requests().size(), c.requests) << c.what;
    }
}

TEST (CataloguePreview, TheAddressIsRequestedAsItWasSigned)
{
    ClipRig rig;
    FakeCatalogueServer cdn;
    // These characters change easily when an address is decoded and encoded again: %2B could
    // become a plus sign and %20 a real space. A signature covers the exact text, so the query has
    // to arrive byte for byte.
    const std::string signedQuery = "Expires=1700000000&Signature=abc%2Bxyz~_-.&Key-Pair-Id=K1&x=%20";
    const auto body = clipBytes (5000);
    cdn.reply ("/files/42.mp3", clipReply (body));

    // Five redirects, the last one to another host as a catalogue's storage would be.
    rig.server.redirectChain (kClipPath, 5, 302, cdn.url ("/files/42.mp3?" + signedQuery));
    auto t = rig.track (kClipPath + "?" + signedQuery);
    const auto answer = rig.fetch (t);
    EXPECT_EQ (answer.error, "");
    EXPECT_EQ (contentOf (answer.clip), body);

    // Requests are looked up by path without the query. The later hops of the chain use other
    // paths, so one request is expected here.
    const auto first = rig.server.requestsTo (kClipPath);
    ASSERT_EQ (first.size(), 1u);
    EXPECT_EQ (first[0].query, signedQuery);
    EXPECT_EQ (first[0].header ("Authorization"), "") << "a clip request carries no credentials";
    ASSERT_EQ (cdn.requests().size(), 1u);
    // The query of a redirect's target must also survive unchanged, not just that of the first
    // address.
    EXPECT_EQ (cdn.requests()[0].query, signedQuery);
}

TEST (CataloguePreview, StalePartFilesAreRemovedBeforeADownload)
{
    ClipRig rig;
    const auto t = rig.track();
    const auto clip = rig.clipFile (t);
    const auto folder = clip.getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());

    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    // Writes a leftover file and, if asked, sets its time back by an hour. The age is what
    // separates an abandoned download from one that may still be running.
    const auto plant = [&] (const juce::String& name, bool isOld)
    {
        const auto f = folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("left over"));
        if (isOld)
            EXPECT_TRUE (f.setLastModificationTime (old));
    };
    plant (clip.getFileName() + ".part", true);
    plant (clip.getFileName() + ".part-0000beef00000001", true);
    plant (clip.getFileName() + ".part-0000beef00000002", false); // another instance may still write it
    plant ("Other - Clip.mp3.part", true);                        // another clip's

    rig.server.reply (kClipPath, clipReply (clipBytes (1000)));
    EXPECT_EQ (rig.fetch (t).error, "");
    // Of the four planted files the two old ones of this clip are gone. The recent one stays, and
    // so does the other clip's file, although it is old. The expected names are listed in sorted
    // order, as filesOf returns them.
    EXPECT_EQ (rig.filesOf (t),
               juce::StringArray (clip.getFileName(), clip.getFileName() + ".part-0000beef00000002", "Other - Clip.mp3.part"));
}

TEST (CataloguePreview, RequestsForOneClipShareItsDownload)
{
    ClipRig rig;
    const auto t = rig.track();
    const auto body = clipBytes (100'000);
    auto heldClip = clipReply (body);
    // Holding the reply keeps the first download open, so the second request is certain to arrive
    // while it runs.
    heldClip.hold = true;
    rig.server.reply (kClipPath, heldClip);

    const auto first = rig.request (t);
    // The second request must not be made before the first has reached the server, or the test
    // wouldn't show a download being joined.
    ASSERT_TRUE (rig.server.waitForRequests (1));
    const auto second = rig.request (t);
    pumpFor (200); // the second request has joined the first by now

    rig.server.release();
    ASSERT_TRUE (pumpUntil ([&] { return first->calls == 1 && second->calls == 1; }, 10000));
    EXPECT_EQ (rig.server.requests().size(), 1u);
    EXPECT_EQ (first->clip, rig.clipFile (t));
    EXPECT_EQ (second->clip, first->clip);
    EXPECT_EQ (contentOf (first->clip), body);
    // The joined text is empty only if both errors are.
    EXPECT_EQ (first->error + second->error, "");
}

TEST (CataloguePreview, DownloadsOfOneClipFromTwoClientsNeverMix)
{
    // Two clients on one cache (two instances of the app): each writes its own part file, and
    // the clip is always one whole download.
    ClipRig rig;
    // Shares the cache folder and the server with the rig's client, but is a separate object. It
    // is declared after the rig and so destroyed before it, while the server still exists.
    auto other = rig.makeClient();
    const auto t = rig.track();
    const auto body = clipBytes (300'000);
    auto slow = clipReply (body);
    // 300,000 bytes at 600,000 a second take about half a second, long enough for the two
    // downloads to overlap.
    slow.dripBytesPerSecond = 600'000;
    rig.server.reply (kClipPath, slow);

    const auto a = rig.request (t);
    const auto b = rig.request (t, other.get());
    ASSERT_TRUE (pumpUntil ([&] { return a->calls == 1 && b->calls == 1; }, 10000));
    // Two requests, unlike within one client: separate clients don't share a running download.
    EXPECT_EQ (rig.server.requests().size(), 2u);
    EXPECT_EQ (a->error + b->error, "");
    EXPECT_EQ (contentOf (rig.clipFile (t)), body);
    // Both downloads end in the same clip file, and neither leaves its part file behind.
    EXPECT_EQ (rig.filesOf (t), juce::StringArray (rig.clipFile (t).getFileName()));
}

TEST (CataloguePreview, DestroyingTheClientDuringADownload)
{
    ClipRig rig;
    const auto t = rig.track();
    auto r = clipReply (clipBytes (500'000));
    // 500,000 bytes at 2,000 a second would take 250 seconds, so the destructor can't pass the
    // time limit by waiting for the end.
    r.dripBytesPerSecond = 2000;
    rig.server.reply (kClipPath, r);

    const auto answer = rig.request (t);
    ASSERT_TRUE (rig.server.waitForRequests (1));
    // Gives the first bytes of the body time to arrive, so the client is destroyed in the middle
    // of the transfer.
    pumpFor (100);

    const auto start = std::chrono::steady_clock::now();
    rig.client.reset();
    EXPECT_LT (secondsSince (start), 2.0);

    // Gives a callback that was already posted the chance to run, so the count of zero means it
    // was dropped. The answer is shared, so it can still be read after the client is gone.
    pumpFor (300);
    EXPECT_EQ (answer->calls, 0);
    EXPECT_EQ (rig.filesOf (t), juce::StringArray()) << "the part file went with the download";
}

TEST (CataloguePreview, WithoutAHomeFolderNothingIsSaved)
{
    zuv::test::ScopedTempHome home;
    ::unsetenv ("HOME");
    ::unsetenv ("XDG_CONFIG_HOME");
    FakeCatalogueServer server;
    // previewsDir is left unset, so the client has to find a folder by itself, and without a home
    // it finds none.
    Client::Options o;
    o.allowPlainHttpToLoopbackForTests = true;
    Client client (o);
    ASSERT_EQ (client.getPreviewsFolder(), juce::File());

    Track t;
    t.id = 42;
    t.name = "Clip";
    t.sampleUrl = server.url (kClipPath);
    auto answer = std::make_shared<Answer>();
    // The old count is read while the new answer is built, before the assignment replaces it, so
    // repeated calls still add up.
    client.fetchPreview (t, [answer] (juce::File clip, juce::String error) { *answer = { clip, error, answer->calls + 1 }; });
    ASSERT_TRUE (pumpUntil ([&] { return answer->calls == 1; }));
    EXPECT_EQ (answer->error, "Can't save the preview");
    EXPECT_EQ (answer->clip, juce::File());
    // With nowhere to save the clip, the client answers without asking the server.
    EXPECT_TRUE (server.requests().empty());
    // A folder named after the track's id, joined to an empty path, could end up at the root of
    // the file system. This checks that none was made there.
    EXPECT_FALSE (juce::File ("/42").exists());
}

TEST (CataloguePreview, AddressesTheClientWouldNotOpenReadAsNoPreview)
{
    // This test goes through a search, not a clip download, because the addresses are filtered
    // when the reply is read.
    zuv::test::CatalogueRig rig (zuv::test::userToken());
    const auto loopback = rig.server.url (kClipPath);
    rig.server.reply (zuv::test::kSearchPath,
                      Reply::json (R"({"results":[)"
                                   R"({"id":1,"name":"a","sample_url":"https://samples.example/1.mp3?Signature=x%2By"},)"
                                   R"({"id":2,"name":"b","sample_url":")"
                                   + loopback
                                   + R"("},)"
                                     R"({"id":3,"name":"c","sample_url":"http://samples.example/3.mp3"},)"
                                     R"({"id":4,"name":"d","sample_url":"file:///etc/passwd"},)"
                                     R"({"id":5,"name":"e","sample_url":"ftp://samples.example/5.mp3"},)"
                                     R"({"id":6,"name":"f","preview_url":"https://user@samples.example/6.mp3"}]})"));

    const auto result = zuv::test::searchOffThread (*rig.client);
    // The loop below reads six tracks by index. A refused address empties the track's sampleUrl
    // but doesn't remove the track.
    ASSERT_EQ (result.tracks.size(), 6u);
    // Two addresses are kept: the https one, with its %2B unchanged, and the loopback one, which
    // the rig's test option allows. Plain http to another host, file, ftp and an https address
    // with a user part all become empty. The last comes from preview_url, so that field is held to
    // the same rule.
    const char* expected[] = { "https://samples.example/1.mp3?Signature=x%2By", loopback.c_str(), "", "", "", "" };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (result.tracks[i].sampleUrl, expected[i]) << "track " << (i + 1);
}
