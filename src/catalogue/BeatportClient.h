#pragma once

#include "catalogue/Credentials.h"
#include "catalogue/Http.h"
#include "catalogue/PreviewDownload.h"
#include "catalogue/StreamRegistry.h"
#include "catalogue/Track.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zuv::beatport
{
/** The catalogue API's base address (version 4); request paths are appended to it. */
inline constexpr const char* kApiBaseUrl = "https://api.beatport.com/v4";

/** The catalogue client: sign-in with the client-credentials grant and its token cache,
    searches, and the preview clip cache, run on the client's own pool "Beatport" of two threads.

    Threads: the message thread constructs and destroys the client and calls setCredentials,
    search and fetchPreview; the pool threads run searchNow and the downloads and take `mutex`
    only to copy or store the credentials, the token and the downloads in flight, never across a
    request. Results reach the message thread by asynchronous calls that are dropped once the
    destructor has begun (`alive`) and, for a search, once a newer search has started
    (`generation`). The destructor cancels every open request, so it returns at once rather than
    waiting for a slow server. */
class Client
{
public:
    struct Options
    {
        juce::String baseUrl { kApiBaseUrl };
        juce::File previewsDir;             ///< empty: defaultPreviewsFolder()
        std::function<juce::int64()> nowMs; ///< the wall clock in ms since 1970 when empty
        int connectTimeoutMs = 15000;
        int requestDeadlineMs = 30000;                 ///< one request from start to end, redirects included
        bool allowPlainHttpToLoopbackForTests = false; ///< see Transport; never in the app
        PreviewLimits previewLimits;                   ///< size cap and deadline of one clip download
    };

    struct SearchResult
    {
        std::vector<Track> tracks; ///< in the order of the reply
        juce::String error;        ///< empty on success, also when nothing was found
    };

    Client();
    explicit Client (Options options);
    ~Client();

    /** Qorvex/Quibe/Beatport Previews under the user's support folder. */
    static juce::File defaultPreviewsFolder();

    /** A copy of the previews folder, taken under the client's mutex. [any thread] */
    juce::File getPreviewsFolder() const;

    /** A copy of the credentials, taken under the client's mutex. [any thread] */
    Credentials getCredentials() const;

    /** Replaces the credentials and drops the cached token, so the next search signs in with
        them, also when they are the same as before. [message thread] */
    void setCredentials (const Credentials& newCredentials);

    /** Starts a search and returns at once. The callback runs later on the message thread with
        the result, unless a newer search has started or the client is gone by then.
        [message thread] */
    void search (const juce::String& query, std::function<void (SearchResult)> callback);

    /** The whole search, blocking: the token step, the request, one fresh sign-in after a
        refused cached token, and the reading of the reply. [pool threads; never the message
        thread] */
    SearchResult searchNow (const juce::String& query);

    /** The answer to a preview request: the clip file and an empty error, or an empty file and
        the error text. */
    using PreviewCallback = std::function<void (juce::File clip, juce::String error)>;

    /** Asks for a track's preview clip and returns at once. A finished clip in the cache is the
        answer without a request; otherwise the clip is downloaded once into the cache, and
        requests for a clip whose download is running share it. The callback runs later on the
        message thread, unless the client is gone by then; every request is answered, however
        many came since. [message thread] */
    void fetchPreview (const Track& track, PreviewCallback callback);

    /** How long before its stated expiry a token is no longer used, and the lifetime assumed
        when the reply states none. */
    static constexpr juce::int64 kTokenMarginMs = 60'000;
    static constexpr juce::int64 kDefaultTokenLifetimeMs = 3'600'000;
    /** The longest lifetime a token reply may claim ("expires_in" is clamped to it). */
    static constexpr double kMaxTokenLifetimeSeconds = 1.0e7;

private:
    struct Bearer
    {
        juce::String token; ///< empty when the search cannot go on
        juce::String error; ///< why, when token is empty
    };

    /** The token step: the user's token, the cached one, or a fresh sign-in. Adds every secret
        it handles to `secrets`, so no server text shows one. */
    Bearer bearerToken (bool forced, juce::StringArray& secrets);

    /** The preview request on a pool thread: the cache, or joining or running the download. */
    void previewJob (const Track& track, PreviewCallback callback);
    /** Posts one answer to every callback, dropped once the client is gone. */
    void answer (std::vector<PreviewCallback> callbacks, const juce::File& clip, const juce::String& error) const;

    mutable std::mutex mutex;
    Credentials credentials;
    const juce::String baseUrl;
    const juce::File previewsDir;
    juce::String cachedToken;
    juce::int64 tokenExpiryMs = 0;
    std::atomic<int> generation { 0 };
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    /** The downloads running, by clip path, with the requests waiting for each. [under mutex] */
    std::map<juce::String, std::vector<PreviewCallback>> downloads;

    const std::function<juce::int64()> nowMs;
    const PreviewLimits previewLimits;
    StreamRegistry streams;
    const Transport transport;
    juce::ThreadPool pool { 2 };

    JUCE_DECLARE_NON_COPYABLE (Client)
};
} // namespace zuv::beatport
