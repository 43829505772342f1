/*
 * Tests a path in two independent steps, the file type by stat and the extension by text, which
 * isAudioFile() joins.
 */
#include "common/AudioFiles.h"

#include <sys/stat.h>

namespace zuv
{
const juce::StringArray& audioExtensions()
{
    static const juce::StringArray extensions { ".wav", ".wave", ".aif", ".aiff", ".flac", ".ogg",
                                                ".mp3", ".m4a",  ".aac", ".mp4",  ".caf" };
    return extensions;
}

bool hasAudioExtension (const juce::String& path)
{
    const auto slash = path.lastIndexOfChar ('/');
    const auto dot = path.lastIndexOfChar ('.');
    // The dot must lie in the last path component: in "/a.wav/song" it belongs to a folder. With
    // neither character both are -1, which is refused here too.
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

bool isAudioFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return isRegularFile (path) && hasAudioExtension (path);
}
} // namespace zuv
