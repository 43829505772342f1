#pragma once

#include "ui/Colours.h"

#include <juce_core/juce_core.h>

#include <optional>

// The track drag description: the text that carries dragged rows from the browser's table to the
// decks and the sidebar. "zuv-tracks", a line feed, then one path per line. Message thread.
namespace zuv
{
// The prefix, kTrackDragPrefix, lives with the interface's shared constants (ui/Colours.h).

/** True for a path that can stand for a file: absolute, and not a "~" path (which the framework
    would expand to the home folder). A hand-edited collection may hold other paths; those rows
    show and sort, but nothing loads, reveals or drags them. */
[[nodiscard]] bool isAbsoluteTrackPath (const juce::String& path);

/** The file a row's path names, or nothing for a path that is not absolute: the framework asserts
    on such a path and then resolves it against the working folder. */
[[nodiscard]] std::optional<juce::File> fileForTrackPath (const juce::String& path);

/** True for a path a description can carry: absolute, with no line break in it (which would make
    it come back as two paths). */
[[nodiscard]] bool isCarriableTrackPath (const juce::String& path);

/** The description of the given paths, in the given order; paths it cannot carry are left out.
    No paths give the prefix alone. */
[[nodiscard]] juce::var trackDragDescription (const juce::StringArray& paths);

/** The paths a description carries: the lines after the prefix (ended by LF, CR LF or a lone CR),
    without blank ones, neither trimmed nor checked against the disk. Empty when the text does not
    begin with the prefix exactly. Drops only: it reads the whole text. */
[[nodiscard]] juce::StringArray pathsFromDragDescription (const juce::var& description);

/** True when the description is a track drag carrying at least one path: the prefix, then a line
    that is not blank. Reads no further than that line's first character, so a drag target may ask
    on every mouse move. */
[[nodiscard]] bool isTrackDrag (const juce::var& description);
} // namespace zuv
