#pragma once

#include <juce_core/juce_core.h>

namespace zuv::beatport
{
class Client;

/** The one stored item of the catalogue credentials, in the process-wide secret store
    (SecretStore.h). Its value is the one-line JSON of Credentials.h; an empty value stands for no
    item. Message thread only, like the store. */

/** The service of the item. */
inline constexpr const char* kKeychainService = "com.qorvex.quibe.beatport";
/** The service under which the earlier product kept the same item. */
inline constexpr const char* kEarlierKeychainService = "com.qorvex.glimmora.beatport";
/** The account of both. */
inline constexpr const char* kKeychainAccount = "api";
/** The label the item gets when it is stored. */
inline constexpr const char* kKeychainLabel = "Quibe: Beatport API";

/** The value of the item of this service, or empty when there is none or the store refuses. */
juce::String keychainRead (const juce::String& service);

/** Replaces the value of the current service's item in one step; an empty value removes the
    item. True when the value (or the removal) took; false leaves the item as it was, so a
    failed save never loses the credentials stored before. */
bool keychainWrite (const juce::String& value);

/** What the catalogue view runs once, on its first activation: unless the client already holds
    usable credentials, reads the stored item into the client (empty credentials when there is
    none). When only the earlier product's item exists, its value is first stored under the
    current service, and the earlier item is deleted only once that store succeeded. */
void loadStoredCredentials (Client& client);
} // namespace zuv::beatport
