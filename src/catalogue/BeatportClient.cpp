/*
 * Searches a track catalogue over HTTP and fetches preview clips in pool jobs, handing the outcome
 * back on the message thread. searchNow() gets a token from bearerToken(), sends the query and
 * reads the tracks; search() queues it and drops results that a newer search has overtaken.
 * previewJob() serves finished clips from disk and joins requests for the same clip into one
 * download, which answer() reports to every waiting callback. The mutex guards the credentials,
 * the cached token and the table of downloads, and the alive flag silences callbacks once the
 * client is destroyed.
 */
#include "catalogue/BeatportClient.h"

#include "common/SupportFolder.h"
#include "catalogue/ErrorText.h"
#include "catalogue/GuardedJson.h"
#include "catalogue/PreviewClips.h"
#include "catalogue/ReplyReading.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace zuv::beatport
{
namespace
{
// A running job is told to stop by cancelling its streams, so this wait normally ends within
// a second; it is only the bound before the pool would have to kill a thread inside libcurl.
constexpr int kJobStopWaitMs = 15000;

// The token form must not leave its origin, and neither may a bearer token.
constexpr address::RedirectRule kSameOrigin { 3, true };

// The default can be an empty File as well, which previewJob() checks for before it saves
// anything.
juce::File previewsFolderOr (const juce::File& given)
{
    return given == juce::File() ? Client::defaultPreviewsFolder() : given;
}

std::function<juce::int64()> clockOr (std::function<juce::int64()> given)
{
    if (given)
        return given;

    return [] { return juce::Time::currentTimeMillis(); };
}

// The lifetime a token reply grants, in milliseconds.
juce::int64 tokenLifetimeMs (const juce::var& expiresIn)
{
    // The cap comes before the cast, so a huge number cannot overflow the integer. A lifetime of
    // 0.5 seconds takes the default, and one of 30 seconds is raised to 60, giving 60000 ms.
    const auto seconds = std::min (floatValue (expiresIn), Client::kMaxTokenLifetimeSeconds);
    if (seconds < 1.0)
        return Client::kDefaultTokenLifetimeMs;

    return std::max ((juce::int64) seconds, (juce::int64) 60) * 1000;
}

// One callback in a list, moved rather than copied (a list's braces would copy it).
std::vector<Client::PreviewCallback> only (Client::PreviewCallback callback)
{
    std::vector<Client::PreviewCallback> list;
    list.push_back (std::move (callback));
    return list;
}

juce::String signInReason (const juce::var& reply, const juce::StringArray& secrets)
{
    // The first key that yields any text wins, so a description is preferred to a bare error code.
    for (const auto* key : { "error_description", "error", "detail" })
        if (const auto reason = serverText (str (reply[key]), secrets); reason.isNotEmpty())
            return reason;

    return kNoTokenReason;
}
} // namespace

Client::Client()
    : Client (Options {})
{
}

Client::Client (Options options)
    : baseUrl (options.baseUrl)
    , previewsDir (previewsFolderOr (options.previewsDir))
    , nowMs (clockOr (std::move (options.nowMs)))
    , previewLimits (options.previewLimits)
    , transport { &streams, options.allowPlainHttpToLoopbackForTests, options.connectTimeoutMs, options.requestDeadlineMs,
                  kMaxBodyBytes }
{
}

// The flag goes down first: callbacks still in the message queue test it before they touch the
// client. Closing the streams then ends running requests, and the pool is emptied last, because
// its jobs use this object's members.
Client::~Client()
{
    *alive = false;
    streams.close();
    pool.removeAllJobs (true, kJobStopWaitMs);
}

juce::File Client::defaultPreviewsFolder()
{
    const auto folder = appDataFolderPath();
    if (folder.empty())
        return {};

    return juce::File (juce::String (folder.string())).getChildFile ("Beatport Previews");
}

juce::File Client::getPreviewsFolder() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return previewsDir;
}

Credentials Client::getCredentials() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return credentials;
}

void Client::setCredentials (const Credentials& newCredentials)
{
    const std::lock_guard<std::mutex> lock (mutex);
    credentials = newCredentials;
    // The cached token was earned with the old credentials and would otherwise stay in use until
    // it expired.
    cachedToken.clear();
    tokenExpiryMs = 0;
}

// Tries the user's own token, then a cached one still in date, then a fresh sign-in; forced skips
// only the cached one. Returns either a token or an error text. The values used are added to
// secrets, which goes along when error texts are made from server replies.
Client::Bearer Client::bearerToken (bool forced, juce::StringArray& secrets)
{
    const auto now = nowMs();
    // Copied under the lock so that the sign-in request runs without it; otherwise a slow server
    // would hold up everyone who reads or sets credentials.
    Credentials copy;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (credentials.accessToken.isNotEmpty())
            copy.accessToken = credentials.accessToken;
        else if (! forced && cachedToken.isNotEmpty() && now < tokenExpiryMs)
            return { cachedToken, {} };
        else
            copy = credentials;
    }

    if (copy.accessToken.isNotEmpty())
    {
        secrets.addIfNotAlreadyThere (copy.accessToken);
        // searchNow() joins the token into a raw header line, so an unfit one has to become an
        // error before that.
        if (! isHeaderSafe (copy.accessToken))
            return { {}, kBadUserTokenText };

        return { copy.accessToken, {} };
    }

    if (copy.clientId.isEmpty() || copy.clientSecret.isEmpty())
        return { {}, kSetUpText };

    secrets.addIfNotAlreadyThere (copy.clientSecret);

    const auto url = juce::URL (baseUrl + "/auth/o/token/")
                         .withParameter ("grant_type", "client_credentials")
                         .withParameter ("client_id", copy.clientId)
                         .withParameter ("client_secret", copy.clientSecret);

    juce::String body;
    const auto status = http (transport, url, true, "Content-Type: application/x-www-form-urlencoded\r\n", body, kSameOrigin);
    const auto reply = parseJson (body);
    const auto token = str (reply["access_token"]);

    if (status == 200 && token.isNotEmpty())
    {
        secrets.addIfNotAlreadyThere (token);
        if (! isHeaderSafe (token))
            return { {}, juce::String (kSignInFailedText) + kBadTokenReason };

        // The clock is read again because the request took time. The margin retires the token
        // before its stated end, so a search does not set out with one about to lapse.
        const auto expiry = nowMs() + tokenLifetimeMs (reply["expires_in"]) - kTokenMarginMs;
        const std::lock_guard<std::mutex> lock (mutex);
        cachedToken = token;
        tokenExpiryMs = expiry;
        return { token, {} };
    }

    // A success status without a token still counts as a failed sign-in, and the reply itself may
    // say why.
    if (status == 200)
        return { {}, kSignInFailedText + signInReason (reply, secrets) };

    return { {}, errorMessage (status, body, secrets) };
}

Client::SearchResult Client::searchNow (const juce::String& query)
{
    SearchResult result;
    juce::StringArray secrets;

    // The second pass happens only after a 401 to a token from a client sign-in. It forces a new
    // token, and another 401 then falls through to the error text, so a refusal cannot loop.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto bearer = bearerToken (attempt > 0, secrets);
        if (bearer.token.isEmpty())
        {
            result.error = bearer.error;
            return result;
        }

        secrets.addIfNotAlreadyThere (bearer.token);
        const auto url = juce::URL (baseUrl + "/catalog/search/")
                             .withParameter ("q", query)
                             .withParameter ("type", "tracks")
                             .withParameter ("per_page", "50");

        juce::String body;
        const auto status = http (transport, url, false, "Authorization: Bearer " + bearer.token + "\r\n", body, kSameOrigin);

        if (status == 401 && attempt == 0)
        {
            // A refused cached token earns one fresh sign-in; the user's own token does not.
            bool userToken = false;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                userToken = credentials.accessToken.isNotEmpty();
            }

            if (! userToken)
                continue;
        }

        if (status < 200 || status > 299)
        {
            result.error = errorMessage (status, body, secrets);
            return result;
        }

        result.tracks = readTracks (parseJson (body));

        // A clip address the client would not open is no preview at all, so the row says so
        // rather than failing when it is played.
        for (auto& track : result.tracks)
            if (track.sampleUrl.isNotEmpty()
                && ! address::isAllowed (track.sampleUrl, transport.allowPlainHttpToLoopbackForTests))
                track.sampleUrl.clear();

        return result;
    }

    return result;
}

// Each search takes the next generation number. If search 5 starts while 4 is still running, 4
// finds the number changed and drops its result, so its callback is never called.
void Client::search (const juce::String& query, std::function<void (SearchResult)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int g = ++generation;

    pool.addJob (
        [this, a = alive, g, query, callback = std::move (callback)]
        {
            // A newer search started before this one ran: it sends nothing.
            if (generation.load() != g)
                return;

            auto result = searchNow (query);
            juce::MessageManager::callAsync (
                [this, a, g, result = std::move (result), callback]
                {
                    // The flag must be tested first: generation belongs to the client, which may
                    // be gone by the time this runs.
                    if (! *a || generation.load() != g)
                        return;

                    callback (result);
                });
        });
}

// The job gets its own copy of the track, since the caller's may be gone before a pool thread is
// free.
void Client::fetchPreview (const Track& track, PreviewCallback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    pool.addJob ([this, track, callback = std::move (callback)]() mutable { previewJob (track, std::move (callback)); });
}

void Client::previewJob (const Track& track, PreviewCallback callback)
{
    // Checked again although searchNow() clears such addresses, because the track comes from the
    // caller.
    if (track.sampleUrl.isEmpty() || ! address::isAllowed (track.sampleUrl, transport.allowPlainHttpToLoopbackForTests))
        return answer (only (std::move (callback)), {}, kNoPreviewText);

    // Without a home folder there is no cache, and the clip must not land at the root.
    const auto folder = getPreviewsFolder();
    if (folder == juce::File())
        return answer (only (std::move (callback)), {}, kCantSavePreviewText);

    const auto clip = previewClipFile (folder, track);
    if (isFinishedClip (clip))
        return answer (only (std::move (callback)), clip, {});

    // Keyed by the file, not the track, so tracks that lead to the same clip share one download.
    const auto key = clip.getFullPathName();
    {
        // Joining and collecting use the same lock. A request is either in the list before it is
        // collected below, or finds no entry and becomes the one that downloads.
        const std::lock_guard<std::mutex> lock (mutex);
        auto [running, isNew] = downloads.try_emplace (key);
        running->second.push_back (std::move (callback));
        if (! isNew)
            return; // the running download answers this request too
    }

    // A download that ended between the look above and joining has left its clip.
    juce::String error;
    if (! isFinishedClip (clip))
        error = downloadPreview (transport, track.sampleUrl, clip, previewLimits);

    std::vector<PreviewCallback> waiting;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The entry is sure to be there, since only the job that created it removes it. It is
        // erased after a failure too, so a later request for the clip starts a new attempt.
        const auto running = downloads.find (key);
        waiting = std::move (running->second);
        downloads.erase (running);
    }

    // Callbacks get either a clip with an empty error or an empty File with the reason.
    answer (std::move (waiting), error.isEmpty() ? clip : juce::File(), error);
}

void Client::answer (std::vector<PreviewCallback> callbacks, const juce::File& clip, const juce::String& error) const
{
    // Captures the flag instead of this, so the message can arrive after the client is gone. The
    // flag is tested before each call because a callback may itself destroy the client.
    juce::MessageManager::callAsync (
        [a = alive, callbacks = std::move (callbacks), clip, error]
        {
            for (const auto& callback : callbacks)
                if (*a)
                    callback (clip, error);
        });
}
} // namespace zuv::beatport
