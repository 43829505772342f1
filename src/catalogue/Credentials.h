#pragma once

#include <juce_core/juce_core.h>

namespace zuv::beatport
{
/** The catalogue API credentials the user enters: a client ID and secret, or an access token
    (which, while set, is used instead of signing in). */
struct Credentials
{
    juce::String clientId;
    juce::String clientSecret;
    juce::String accessToken;
};
} // namespace zuv::beatport
