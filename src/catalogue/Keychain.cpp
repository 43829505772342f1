/*
 * Carries the credentials between the secret store and the client, taking over an item kept under
 * the earlier service when the current one yields nothing.
 */
#include "catalogue/Keychain.h"

#include "catalogue/BeatportClient.h"
#include "catalogue/Credentials.h"
#include "catalogue/SecretStore.h"

#include <juce_events/juce_events.h>

namespace zuv::beatport
{
juce::String keychainRead (const juce::String& service)
{
    return secretStore().read (service, kKeychainAccount);
}

bool keychainWrite (const juce::String& value)
{
    // Empty means removal here, matching writeCredentialsValue, which returns an empty text when
    // neither token nor ID is set.
    if (value.isEmpty())
        return secretStore().remove (kKeychainService, kKeychainAccount);

    return secretStore().store (kKeychainService, kKeychainAccount, kKeychainLabel, value);
}

void loadStoredCredentials (Client& client)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (client.getCredentials().isUsable())
        return;

    auto value = keychainRead (kKeychainService);
    if (value.isEmpty())
    {
        value = keychainRead (kEarlierKeychainService);

        // After a failed store the earlier item stays, to be taken over at the next launch.
        if (value.isNotEmpty() && keychainWrite (value))
            secretStore().remove (kEarlierKeychainService, kKeychainAccount);
    }

    // The value reaches the client even if storing it under the current service failed.
    client.setCredentials (readCredentialsValue (value));
}
} // namespace zuv::beatport
