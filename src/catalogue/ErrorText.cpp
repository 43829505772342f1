/*
 * Builds the user's message for a failed request from a fixed text per status and, where the reply
 * has one, a cleaned detail from the server. The token check for request headers is separate from
 * that path.
 */
#include "catalogue/ErrorText.h"

#include "catalogue/GuardedJson.h"
#include "catalogue/ReplyReading.h"

namespace zuv::beatport
{
namespace
{
juce::String statusText (int status)
{
    switch (status)
    {
        case 0:
            return "Can't reach Beatport (check the internet connection)";
        case 400:
            return "Beatport rejected the request";
        case 401:
            return "Beatport didn't accept the API credentials";
        case 403:
            return "These API credentials aren't allowed to do this";
        case 404:
            return "Not found on Beatport";
        case 429:
            return "Too many requests to Beatport; try again in a moment";
        default:
            return "Beatport error " + juce::String (status);
    }
}
} // namespace

bool isControlCharacter (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

juce::String serverText (const juce::String& raw, const juce::StringArray& secrets)
{
    // The raw text is searched before it is cut to length; searching afterwards could miss a
    // secret split at the limit and show its first part.
    for (const auto& secret : secrets)
        if (secret.isNotEmpty() && raw.contains (secret))
            return {};

    // Leading blanks are skipped before counting, so they use up none of the 200 characters.
    auto p = raw.getCharPointer();
    while (! p.isEmpty() && (isControlCharacter (*p) || juce::CharacterFunctions::isWhitespace (*p)))
        ++p;

    juce::String cleaned;
    for (int n = 0; n < kMaxServerTextLength && ! p.isEmpty(); ++n, ++p)
        cleaned += isControlCharacter (*p) ? (juce::juce_wchar) ' ' : *p;

    return cleaned.trimEnd();
}

juce::String errorMessage (int status, const juce::String& body, const juce::StringArray& secrets)
{
    const auto reply = parseJson (body);
    juce::String detail;

    // The first key whose cleaned text is not empty wins, so a "detail" withheld for holding a
    // secret still lets "error" be tried.
    if (isJsonObject (reply))
        for (const auto* key : { "detail", "error_description", "error", "message" })
            if (detail = serverText (str (reply[key]), secrets); detail.isNotEmpty())
                break;

    const auto text = statusText (status);
    // Status 404 with the detail "No such track" gives "Not found on Beatport: No such track".
    return detail.isEmpty() ? text : text + ": " + detail;
}

bool isHeaderSafe (const juce::String& token)
{
    if (token.isEmpty())
        return false;

    for (auto p = token.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}
} // namespace zuv::beatport
