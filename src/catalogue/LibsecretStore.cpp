#include "catalogue/LibsecretStore.h"

#if QUIBE_HAS_LIBSECRET

    #include <libsecret/secret.h>

    #include <cstring>

namespace zuv::beatport
{
namespace
{
// The name is recorded on new items but not matched, so the two attributes alone find an item.
const SecretSchema& schema()
{
    static const SecretSchema s = []
    {
        SecretSchema built {};
        built.name = "com.qorvex.quibe.Secret";
        built.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        built.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        built.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return built;
    }();
    return s;
}

/** Owns the error of one call; its message is never read, since it may quote our arguments. */
struct Error
{
    GError* error = nullptr;
    ~Error()
    {
        if (error != nullptr)
            g_error_free (error);
    }
    bool failed() const noexcept { return error != nullptr; }
};
} // namespace

juce::String LibsecretStore::read (const juce::String& service, const juce::String& account)
{
    Error e;
    gchar* found = secret_password_lookup_sync (&schema(), nullptr, &e.error, "service", service.toRawUTF8(), "account",
                                                account.toRawUTF8(), nullptr);
    if (found == nullptr)
        return {};

    // A value that is not UTF-8 text is not one of ours; it reads as no value.
    juce::String value;
    if (juce::CharPointer_UTF8::isValidString (found, (int) std::strlen (found)))
        value = juce::String::fromUTF8 (found);

    // Clears the copy the library made before freeing it.
    secret_password_free (found);
    return value;
}

bool LibsecretStore::store (const juce::String& service, const juce::String& account, const juce::String& label,
                            const juce::String& value)
{
    // The library replaces an item with the same attributes in the same call, so a failure
    // leaves the old value in place.
    Error e;
    const auto stored = secret_password_store_sync (&schema(), SECRET_COLLECTION_DEFAULT, label.toRawUTF8(), value.toRawUTF8(),
                                                    nullptr, &e.error, "service", service.toRawUTF8(), "account",
                                                    account.toRawUTF8(), nullptr);
    return stored && ! e.failed();
}

bool LibsecretStore::remove (const juce::String& service, const juce::String& account)
{
    // False without an error means there was nothing to remove.
    Error e;
    secret_password_clear_sync (&schema(), nullptr, &e.error, "service", service.toRawUTF8(), "account", account.toRawUTF8(),
                                nullptr);
    return ! e.failed();
}
} // namespace zuv::beatport

#endif
