#pragma once

#include "catalogue/Credentials.h"
#include "ui/Presenter.h"

// The dialog in which the user enters, replaces or removes the catalogue credentials: its model,
// the reading of its answer and the status that reports the outcome. Pure; the view shows the
// dialog through the presenter and carries out what the answer says.
namespace zuv::beatport::credentialsdialog
{
/** The buttons' results. */
enum Result
{
    cancel = 0,
    save = 1,
    remove = 2
};

/** "Beatport API", its two lines of message, the fields "id" (plain), "secret" and "token"
    (masked) filled with the current credentials, and Save (Return), Remove and Cancel (Esc). */
[[nodiscard]] FieldsDialogModel model (const Credentials& current);

/** What an answer asks for. */
struct Change
{
    bool apply = false; ///< false: Cancel (or any result but Save and Remove), nothing changes
    bool removal = false;
    Credentials credentials; ///< Save: the three fields trimmed (a missing one empty); Remove: empty
};

[[nodiscard]] Change read (int result, const FieldValues& values);

/** The report, first match wins: the failed write, the removal, usable credentials saved, or
    the request for both the ID and the secret. */
[[nodiscard]] juce::String statusText (const Change& change, bool stored);

inline constexpr const char* kCantSaveText = "Couldn't save the credentials (they apply until you quit)";
inline constexpr const char* kRemovedText = "Beatport credentials removed";
inline constexpr const char* kSavedText = "Beatport credentials saved";
inline constexpr const char* kIncompleteText = "Enter the client ID and secret";
} // namespace zuv::beatport::credentialsdialog
