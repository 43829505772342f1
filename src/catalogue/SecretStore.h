#pragma once

#include <juce_core/juce_core.h>

namespace zuv::beatport
{
/** Where secrets are kept: items found by a service and an account name, each holding one text
    value. The app has one process-wide store (the desktop keyring where the build has it);
    tests put their own in place with ScopedSecretStore.

    No store logs, shows or returns why it failed: its errors may name what it was given.
    Threads: the message thread only; a keyring call may wait for its daemon. */
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    /** The value of the item, or empty when there is none or the store refuses. */
    virtual juce::String read (const juce::String& service, const juce::String& account) = 0;

    /** Replaces the item's value (and label) in one step, adding the item when there is none.
        False when it could not be stored; the item then keeps what it held before. */
    virtual bool store (const juce::String& service, const juce::String& account, const juce::String& label,
                        const juce::String& value) = 0;

    /** Deletes the item. True when it is gone, also when there was none. */
    virtual bool remove (const juce::String& service, const juce::String& account) = 0;
};

/** The store in use: the innermost ScopedSecretStore, else the build's own (the Secret Service
    keyring when built with libsecret, else a store that keeps nothing). [message thread] */
SecretStore& secretStore();

/** Puts a store in place of the process-wide one for its lifetime (tests). Nest them in stack
    order. [message thread] */
class ScopedSecretStore
{
public:
    explicit ScopedSecretStore (SecretStore& replacement);
    ~ScopedSecretStore();

private:
    SecretStore* previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedSecretStore)
};

/** The store of a build without a keyring: it holds nothing, so reads are empty, every store
    fails and a removal finds nothing to remove. */
class NullSecretStore : public SecretStore
{
public:
    juce::String read (const juce::String&, const juce::String&) override { return {}; }
    bool store (const juce::String&, const juce::String&, const juce::String&, const juce::String&) override { return false; }
    bool remove (const juce::String&, const juce::String&) override { return true; }
};
} // namespace zuv::beatport
