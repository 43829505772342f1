/*
 * Judges paths by their text or by one stat call.
 */
#include "library/LibraryAudio.h"

#include "engine/TrackDecoding.h"

#include <sys/stat.h>

namespace zuv::library
{
bool hasAudioExtension (const juce::String& path)
{
    const auto slash = path.lastIndexOfChar ('/');
    const auto dot = path.lastIndexOfChar ('.');
    // In "/a.b/song" the last dot belongs to a folder; without dot or slash both are -1, which
    // also fails.
    if (dot <= slash)
        return false;

    return audioExtensions().contains (path.substring (dot).toLowerCase());
}

bool isRegularFile (const juce::String& path)
{
    struct stat info
    {
    };
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace zuv::library
