// The catalogue credentials between the client and the keyring: the stored value's text, the
// item's replacement, and the load of the first activation with the takeover of the earlier
// product's item. All of it against the in-memory store; only the keyring script touches a real one.
#include "catalogue/BeatportClient.h"
#include "catalogue/Keychain.h"
#include "support/MemorySecretStore.h"

#include <gtest/gtest.h>

#include <optional>

using zuv::beatport::Credentials;
using zuv::beatport::kEarlierKeychainService;
using zuv::beatport::kKeychainService;
using zuv::test::MemorySecretStore;

namespace
{
// Dummy values: nothing here was ever issued by the catalogue.
const Credentials kStored { "dummy-id", "dummy-secret", "" };
// Every field differs from kStored, and the token is filled, so a comparison shows which of the
// two items was loaded.
const Credentials kEarlier { "earlier-id", "earlier-secret", "earlier-token" };

// Expected store contents go through the production writer, so the store tests do not depend on
// the text's layout; StoredValueText pins that layout with a literal.
juce::String value (const Credentials& c)
{
    return zuv::beatport::writeCredentialsValue (c);
}

bool same (const Credentials& a, const Credentials& b)
{
    return a.clientId == b.clientId && a.clientSecret == b.clientSecret && a.accessToken == b.accessToken;
}

// Prints the secret and the token in clear, so it is meant for the dummy values here.
std::string describe (const Credentials& c)
{
    return "{" + c.clientId.toStdString() + ", " + c.clientSecret.toStdString() + ", " + c.accessToken.toStdString() + "}";
}
} // namespace

TEST (CatalogueCredentials, StoredValueText)
{
    struct Case
    {
        const char* what;
        juce::String text;
        Credentials read;
    };
    const Case cases[] = {
        { "the three fields", R"({"client_id": "a", "client_secret": "b", "access_token": "c"})", { "a", "b", "c" } },
        { "padded fields are trimmed",
          R"({"client_id": "  a ", "client_secret": "\tb\n", "access_token": " "})",
          { "a", "b", "" } },
        { "a missing field is empty", R"({"access_token": "t"})", { "", "", "t" } },
        { "a number reads as its text", R"({"client_id": 123, "client_secret": "s"})", { "123", "s", "" } },
        { "objects and arrays read as nothing", R"({"client_id": {"x": 1}, "client_secret": ["s"]})", {} },
        { "not JSON", "client_id=a&client_secret=b", {} },
        { "an array", R"(["a", "b", "c"])", {} },
        { "a JSON string", R"("a")", {} },
        { "too deep to read", juce::String::repeatedString ("[", 100'000), {} },
        { "empty", "", {} },
        // The framework's writer (the earlier product's) escapes characters beyond the first
        // plane as two halves, which its reader alone would keep apart.
        { "an escaped pair of halves is one character",
          R"({"client_id": "dj\ud83c\udfa7", "client_secret": "s\ud83c"})",
          { juce::String::fromUTF8 ("dj\xf0\x9f\x8e\xa7"), "s", "" } },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (same (zuv::beatport::readCredentialsValue (c.text), c.read)) << c.what;

    // Written as the framework's one-line writer lays it out, which the earlier product read.
    const Credentials plain { "  id ", "secret", "" };
    // The juce::var below takes a counted reference to the object and frees it. Properties are
    // written in the order they are set, so these three calls fix the field order of the expected
    // text.
    auto* object = new juce::DynamicObject();
    object->setProperty ("client_id", "id");
    object->setProperty ("client_secret", "secret");
    object->setProperty ("access_token", "");
    EXPECT_EQ (value (plain), juce::JSON::toString (juce::var (object), true));
    // The literal holds the layout still even if the framework's writer changes; it also shows "
    // id " trimmed on writing.
    EXPECT_EQ (value (plain), R"({"client_id": "id", "client_secret": "secret", "access_token": ""})");

    // Nothing is stored without an access token or a client ID: the empty value removes the item.
    EXPECT_EQ (value ({ "", "secret only", "" }), "");
    // Fields are trimmed before the check for emptiness, so blanks alone count as nothing to
    // store.
    EXPECT_EQ (value ({ "  ", "", " " }), "");
    EXPECT_NE (value ({ "", "", "token" }), "");
}

TEST (CatalogueCredentials, AwkwardTextRoundTrips)
{
    // No value here starts or ends with white space, because trimming would then break the round
    // trip. The \n in the path is a backslash and a letter, whereas the one in "new line" is a
    // real line break that must come back from its escape.
    const Credentials awkward[] = {
        { R"(quote " and backslash \ and \" both)", R"(C:\path\n)", "\"" },
        { juce::String::fromUTF8 ("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"),
          juce::String::fromUTF8 ("\xf0\x9f\x8e\xa7\xf0\x9f\x94\x8a"),
          juce::String::fromUTF8 ("\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87") },
        { "tab\tinside and\nnew line",
          juce::String ("bell ") + juce::String::charToString (7) + " del " + juce::String::charToString (0x7f), "</script>" },
    };

    for (const auto& c : awkward)
    {
        const auto text = value (c);
        EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "one line: " << text;
        // The framework's parser must accept the text too, not just the reader that belongs to
        // this writer.
        EXPECT_TRUE (juce::JSON::parse (text).isObject()) << text;
        EXPECT_TRUE (same (zuv::beatport::readCredentialsValue (text), c)) << describe (c);
    }
}

TEST (CatalogueCredentials, StoringReplacesTheItemInOneStep)
{
    MemorySecretStore store;
    // keychainWrite and keychainRead take no store argument; this object directs them to the one
    // above while it lives. It is declared after the store so that it is destroyed first.
    const zuv::beatport::ScopedSecretStore scoped (store);

    ASSERT_TRUE (zuv::beatport::keychainWrite (value (kStored)));
    // An assertion that stops the test, since the next line dereferences begin().
    ASSERT_EQ (store.items.size(), 1u);
    EXPECT_EQ (store.items.begin()->second.label, "Quibe: Beatport API");
    EXPECT_EQ (store.valueOf (kKeychainService), value (kStored));
    EXPECT_EQ (zuv::beatport::keychainRead (kKeychainService), value (kStored));

    // A failed save reports it and leaves the credentials stored before.
    store.failStores = true;
    EXPECT_FALSE (zuv::beatport::keychainWrite (value ({ "new-id", "new-secret", "" })));
    // The old value survives only if the item is replaced in place: deleting it first and then
    // failing to store would lose both.
    EXPECT_EQ (store.valueOf (kKeychainService), value (kStored));

    // The empty value removes the item, and removing nothing is no failure.
    EXPECT_TRUE (zuv::beatport::keychainWrite ({}));
    // failStores is still set here, so the write above can only have succeeded by removing the
    // item, not by storing an empty value.
    EXPECT_TRUE (store.items.empty());
    EXPECT_TRUE (zuv::beatport::keychainWrite ({}));
    EXPECT_EQ (zuv::beatport::keychainRead (kKeychainService), "");

    // A refusing keyring reads as no item.
    store.failStores = false;
    // The item has to exist before reads are refused, otherwise the empty result would prove
    // nothing. Callers of keychainRead cannot tell a refusal from a missing item.
    ASSERT_TRUE (zuv::beatport::keychainWrite (value (kStored)));
    store.refuseReads = true;
    EXPECT_EQ (zuv::beatport::keychainRead (kKeychainService), "");
}

TEST (CatalogueCredentials, BuildWithoutAKeyringKeepsNothing)
{
    zuv::beatport::NullSecretStore none;
    const zuv::beatport::ScopedSecretStore scoped (none);
    EXPECT_FALSE (zuv::beatport::keychainWrite (value (kStored)));
    EXPECT_EQ (zuv::beatport::keychainRead (kKeychainService), "");
    EXPECT_TRUE (zuv::beatport::keychainWrite ({}));

    zuv::beatport::Client client;
    // With nothing to read and nowhere to save, loading still completes and leaves the client with
    // empty credentials.
    zuv::beatport::loadStoredCredentials (client);
    EXPECT_TRUE (same (client.getCredentials(), {}));
}

TEST (CatalogueCredentials, FirstActivationLoadsAndTakesOverTheEarlierItem)
{
    struct Case
    {
        const char* what;
        // No value means no item at all, which is distinct from an item holding an empty text.
        std::optional<juce::String> current, earlier; // stored before
        Credentials before;                           // the client's
        bool failStores, refuseReads;
        Credentials after;
        std::optional<juce::String> currentAfter, earlierAfter;
        std::vector<juce::String> reads;
        // Counts reads, stores and deletions together.
        int calls; // of the store
    };
    const auto v = value (kStored), e = value (kEarlier);
    const std::vector<juce::String> both { kKeychainService, kEarlierKeychainService }, currentOnly { kKeychainService };
    // The takeover runs in a fixed order: read the current item, read the earlier one, store it
    // under the current service, delete the earlier one, hence 4 calls. When the store fails the
    // deletion is skipped, giving 3, and the client still gets the credentials. An ID without a
    // secret is not usable and is overwritten, whereas a token alone is usable and spares the
    // keyring any call. A refused first read looks like a missing item, so the second is tried as
    // well.
    const Case cases[] = {
        { "only the earlier item: stored again, then deleted", {}, e, {}, false, false, kEarlier, e, {}, both, 4 },
        { "both items: the current one only", v, e, {}, false, false, kStored, v, e, currentOnly, 1 },
        { "a failed store during the takeover keeps the earlier item", {}, e, {}, true, false, kEarlier, {}, e, both, 3 },
        { "neither: empty credentials", {}, {}, { "half-typed-id", "", "" }, false, false, {}, {}, {}, both, 2 },
        { "the client already holds usable credentials",
          v,
          e,
          { "", "", "user-token" },
          false,
          false,
          { "", "", "user-token" },
          v,
          e,
          {},
          0 },
        { "a refusing keyring: empty credentials, nothing moved", v, e, {}, false, true, {}, v, e, both, 2 },
    };

    for (const auto& c : cases)
    {
        MemorySecretStore store;
        const zuv::beatport::ScopedSecretStore scoped (store);
        // Items are put straight into the map, so seeding adds nothing to the recorded reads and
        // calls and is not affected by the failure flags.
        if (c.current)
            store.items[{ kKeychainService, "api" }] = { "Quibe: Beatport API", *c.current };
        if (c.earlier)
            store.items[{ kEarlierKeychainService, "api" }] = { "Glimmora", *c.earlier };
        store.failStores = c.failStores;
        store.refuseReads = c.refuseReads;

        zuv::beatport::Client client;
        client.setCredentials (c.before);
        zuv::beatport::loadStoredCredentials (client);

        EXPECT_TRUE (same (client.getCredentials(), c.after)) << c.what << ": " << describe (client.getCredentials());
        EXPECT_EQ (store.valueOf (kKeychainService), c.currentAfter) << c.what;
        EXPECT_EQ (store.valueOf (kEarlierKeychainService), c.earlierAfter) << c.what;
        EXPECT_EQ (store.reads, c.reads) << c.what;
        EXPECT_EQ (store.calls, c.calls) << c.what;

        // The next launch reads the current item alone once it exists.
        store.reads.clear();
        // A fresh client on the same store, with the failure flags still in force. After a failed
        // takeover the current item is still absent, so both services are read again and the
        // takeover gets another try.
        zuv::beatport::Client next;
        zuv::beatport::loadStoredCredentials (next);
        const bool readable = store.valueOf (kKeychainService) && ! c.refuseReads;
        EXPECT_EQ (store.reads, readable ? currentOnly : both) << c.what << " (next launch)";
    }
}
