/*
 * Turns a desktop drop into collection changes in two steps: planFileDrop sorts the paths without
 * touching the collection, and applyFileDrop then carries the plan out.
 */
#include "browser/FileDrop.h"

#include "browser/TrackDrag.h"
#include "common/AudioFiles.h"

namespace zuv
{
FileDropPlan planFileDrop (const juce::StringArray& dropped, int playlistInView)
{
    FileDropPlan plan;
    plan.playlist = playlistInView;

    for (const auto& path : dropped)
    {
        const auto file = fileForTrackPath (path);
        if (! file.has_value())
            continue;

        if (file->isDirectory())
            plan.musicFolders.add (*file);
        else
            plan.files.add (*file);

        // Not an else of the test above: in a playlist view an audio file goes into both files and
        // playlistPaths.
        if (playlistInView >= 0 && isAudioFile (*file))
            plan.playlistPaths.add (file->getFullPathName());
    }

    return plan;
}

void applyFileDrop (Collection& collection, const FileDropPlan& plan)
{
    for (const auto& folder : plan.musicFolders)
        collection.addMusicFolder (folder);

    collection.addFiles (plan.files);

    if (plan.playlist >= 0 && ! plan.playlistPaths.isEmpty())
        collection.addToPlaylist (plan.playlist, plan.playlistPaths);
}
} // namespace zuv
