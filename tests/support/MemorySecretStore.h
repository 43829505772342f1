#pragma once

#include "catalogue/SecretStore.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace zuv::test
{
/** A secret store in memory, with switches for the failures of a real keyring, and a record of
    the services read, so a test can tell which items were looked at. */
class MemorySecretStore : public beatport::SecretStore
{
public:
    struct Item
    {
        juce::String label, value;
    };

    juce::String read (const juce::String& service, const juce::String& account) override
    {
        ++calls;
        reads.push_back (service);
        if (refuseReads)
            return {};

        const auto found = items.find ({ service, account });
        return found == items.end() ? juce::String() : found->second.value;
    }

    bool store (const juce::String& service, const juce::String& account, const juce::String& label,
                const juce::String& value) override
    {
        ++calls;
        if (failStores)
            return false;

        items[{ service, account }] = { label, value };
        return true;
    }

    bool remove (const juce::String& service, const juce::String& account) override
    {
        ++calls;
        items.erase ({ service, account });
        return true;
    }

    /** The value of the item of this service and the account "api", if there is one. */
    std::optional<juce::String> valueOf (const juce::String& service) const
    {
        const auto found = items.find ({ service, "api" });
        if (found == items.end())
            return std::nullopt;
        return found->second.value;
    }

    std::map<std::pair<juce::String, juce::String>, Item> items;
    bool failStores = false;  ///< every store fails; the items keep their values
    bool refuseReads = false; ///< every read gives nothing, as a locked keyring does
    int calls = 0;
    std::vector<juce::String> reads;
};
} // namespace zuv::test
