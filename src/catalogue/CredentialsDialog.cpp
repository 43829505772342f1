/*
 * Describes the credentials dialog as data, turns its answer into a Change and picks the status
 * text for the outcome. The field names "id", "secret" and "token" link model() to read(), so a
 * name changed in one must change in the other.
 */
#include "catalogue/CredentialsDialog.h"

namespace zuv::beatport::credentialsdialog
{
namespace
{
/** Where the secret is kept, named as the user knows it on this system. */
#if JUCE_MAC
constexpr const char* kWhereKept = "The secret is kept in the macOS Keychain.";
#else
constexpr const char* kWhereKept = "The secret is kept in the system keyring.";
#endif

juce::String field (const FieldValues& values, const char* name)
{
    // Looking up with find lets a missing name read as empty, the same as a field left blank.
    const auto found = values.find (name);
    return found == values.end() ? juce::String() : found->second.trim();
}
} // namespace

FieldsDialogModel model (const Credentials& current)
{
    FieldsDialogModel dialog;
    dialog.title = "Beatport API";
    dialog.message = juce::String ("Enter the client ID and secret Beatport issued to you (or an access token).\n") + kWhereKept;
    dialog.fields = { { "id", "Client ID", current.clientId, false },
                      { "secret", "Client secret", current.clientSecret, true },
                      { "token", "Access token (optional)", current.accessToken, true } };
    dialog.buttons = { { "Save", save, juce::KeyPress (juce::KeyPress::returnKey) },
                       { "Remove", remove, {} },
                       { "Cancel", cancel, juce::KeyPress (juce::KeyPress::escapeKey) } };
    return dialog;
}

Change read (int result, const FieldValues& values)
{
    if (result == save)
        return { true, false, { field (values, "id"), field (values, "secret"), field (values, "token") } };
    if (result == remove)
        return { true, true, {} };
    return {};
}

juce::String statusText (const Change& change, bool stored)
{
    // This comes before the removal check, so a removal that failed also gives kCantSaveText.
    if (! stored)
        return kCantSaveText;
    if (change.removal)
        return kRemovedText;
    // A client ID saved without a secret or token is not usable, so it gives kIncompleteText even
    // though it was stored.
    return change.credentials.isUsable() ? kSavedText : kIncompleteText;
}
} // namespace zuv::beatport::credentialsdialog
