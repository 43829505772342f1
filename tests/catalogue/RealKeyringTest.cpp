// The Secret Service keyring itself. These cases run only inside tests/catalogue/keyring.test.sh,
// which gives them a private session bus and a throwaway keyring daemon and sets
// QUIBE_REAL_KEYRING_TESTS; every other run skips them, so no test touches a user's keyring.
#include "catalogue/BeatportClient.h"
#include "catalogue/Credentials.h"
#include "catalogue/Keychain.h"
#include "catalogue/SecretStore.h"

#if QUIBE_HAS_LIBSECRET
    #include "catalogue/LibsecretStore.h"

    #include <libsecret/secret.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
bool keyringTestsEnabled()
{
    const auto* flag = std::getenv ("QUIBE_REAL_KEYRING_TESTS");
    return flag != nullptr && std::string (flag) == "1";
}

#if QUIBE_HAS_LIBSECRET
/** The items with the credentials' service and account, as the daemon lists them, and the label
    of the first. */
struct Listed
{
    int count = -1;
    std::string label;
};

Listed listItems()
{
    SecretSchema schema {};
    schema.name = "any";
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
    schema.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };

    GError* error = nullptr;
    GList* found = secret_password_search_sync (&schema, SECRET_SEARCH_ALL, nullptr, &error, "service",
                                                zuv::beatport::kKeychainService, "account", "api", nullptr);
    Listed listed;
    if (error != nullptr)
    {
        g_error_free (error);
        return listed;
    }

    listed.count = (int) g_list_length (found);
    if (found != nullptr)
    {
        gchar* label = secret_retrievable_get_label (SECRET_RETRIEVABLE (found->data));
        listed.label = label != nullptr ? label : "";
        g_free (label);
    }
    g_list_free_full (found, g_object_unref);
    return listed;
}
#endif
} // namespace

TEST (RealKeyring, WriteReadReplaceAndDelete)
{
    if (! keyringTestsEnabled())
        GTEST_SKIP() << "only tests/catalogue/keyring.test.sh runs these, against a throwaway keyring";

#if ! QUIBE_HAS_LIBSECRET
    GTEST_SKIP() << "built without libsecret (QUIBE_WITH_LIBSECRET=OFF)";
#else
    // The build's own store, as the app uses it.
    zuv::beatport::LibsecretStore keyring;
    const zuv::beatport::ScopedSecretStore scoped (keyring);

    // Dummy values: nothing here was ever issued by the catalogue.
    const auto first = zuv::beatport::writeCredentialsValue ({ "dummy-id", "dummy-secret", "" });
    const auto second = zuv::beatport::writeCredentialsValue ({ "dummy-id-2",
                                                                juce::String::fromUTF8 ("s\xc3\xa9"
                                                                                        "cret \"2\""),
                                                                "" });

    ASSERT_EQ (zuv::beatport::keychainRead (zuv::beatport::kKeychainService), "") << "the keyring starts empty";

    ASSERT_TRUE (zuv::beatport::keychainWrite (first));
    EXPECT_EQ (zuv::beatport::keychainRead (zuv::beatport::kKeychainService), first);
    EXPECT_EQ (listItems().count, 1);
    EXPECT_EQ (listItems().label, "Quibe: Beatport API");

    ASSERT_TRUE (zuv::beatport::keychainWrite (second));
    EXPECT_EQ (zuv::beatport::keychainRead (zuv::beatport::kKeychainService), second);
    EXPECT_EQ (listItems().count, 1) << "a store replaces the item";

    // The earlier product's item is another service: found apart, and taken over.
    ASSERT_TRUE (keyring.store (zuv::beatport::kEarlierKeychainService, "api", "Glimmora", first));
    EXPECT_EQ (zuv::beatport::keychainRead (zuv::beatport::kEarlierKeychainService), first);
    EXPECT_EQ (zuv::beatport::keychainRead (zuv::beatport::kKeychainService), second);

    ASSERT_TRUE (zuv::beatport::keychainWrite ({}));
    EXPECT_EQ (zuv::beatport::keychainRead (zuv::beatport::kKeychainService), "");
    EXPECT_EQ (listItems().count, 0);
    EXPECT_TRUE (zuv::beatport::keychainWrite ({})) << "nothing to delete is no failure";

    zuv::beatport::Client client;
    zuv::beatport::loadStoredCredentials (client);
    EXPECT_EQ (client.getCredentials().clientSecret, "dummy-secret");
    EXPECT_EQ (zuv::beatport::keychainRead (zuv::beatport::kKeychainService), first);
    EXPECT_EQ (zuv::beatport::keychainRead (zuv::beatport::kEarlierKeychainService), "");
#endif
}
