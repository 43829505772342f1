#pragma once

#include "catalogue/SecretStore.h"

namespace zuv::beatport
{
/** Items of the desktop keyring (the Secret Service, through libsecret): a password item with
    the attributes "service" and "account", stored in the default collection. The schema's name
    is not matched, so items that another program stored with the same two attributes are found.

    Each call waits for the keyring daemon: a missing daemon fails at once, a locked keyring may
    make the daemon ask the user to unlock it first. A GError's text never leaves this file.
    Built only with libsecret (QUIBE_HAS_LIBSECRET). */
class LibsecretStore : public SecretStore
{
public:
    juce::String read (const juce::String& service, const juce::String& account) override;
    bool store (const juce::String& service, const juce::String& account, const juce::String& label,
                const juce::String& value) override;
    bool remove (const juce::String& service, const juce::String& account) override;
};
} // namespace zuv::beatport
