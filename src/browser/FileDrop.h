#pragma once

#include "library/Collection.h"

#include <juce_core/juce_core.h>

// Files and folders dropped on the browser from the desktop: folders become music folders,
// audio files join the collection and, while a playlist is shown, the end of that playlist.
namespace zuv
{
/** What a drop does, decided before the collection is touched. */
struct FileDropPlan
{
    juce::Array<juce::File> musicFolders; ///< each added as a music folder, in the dropped order
    juce::Array<juce::File> files;        ///< everything else, for the collection's addFiles (called once, also when empty)
    juce::StringArray playlistPaths;      ///< the audio files, as their records will spell them
    int playlist = -1;                    ///< the playlist they join; -1 none
};

/** Sorts the dropped paths: an existing folder is a music folder, anything else a file to add,
    and an audio file (zuv::isAudioFile) also joins playlistInView (-1 when no playlist is
    shown). Playlist entries take the text the collection's records get (the framework's full
    path), so the entries find their records. A path that is not absolute is left out. */
[[nodiscard]] FileDropPlan planFileDrop (const juce::StringArray& dropped, int playlistInView);

/** Carries a plan out on the collection [message thread]. */
void applyFileDrop (Collection& collection, const FileDropPlan& plan);
} // namespace zuv
