#pragma once

#include <juce_core/juce_core.h>

namespace zuv::beatport
{
/** The catalogue API credentials the user enters: a client ID and secret, or an access token
    (which, while set, is used instead of signing in). None of the three is ever logged, shown or
    written anywhere but the keyring. */
struct Credentials
{
    juce::String clientId;
    juce::String clientSecret;
    juce::String accessToken;

    /** An access token, or both the ID and the secret: enough to search. */
    bool isUsable() const noexcept { return accessToken.isNotEmpty() || (clientId.isNotEmpty() && clientSecret.isNotEmpty()); }
};

/** The credentials in a stored value: the text of "client_id", "client_secret" and
    "access_token", each trimmed; three empty fields for a value that is not a JSON object.
    [any thread] */
Credentials readCredentialsValue (const juce::String& value);

/** The value stored for credentials: one line of JSON with the three trimmed fields, in that
    order; empty (which removes the stored item) unless the access token or the client ID is set.
    Text outside ASCII is written as it is, not escaped, so every character reads back whole.
    [any thread] */
juce::String writeCredentialsValue (const Credentials& credentials);
} // namespace zuv::beatport
