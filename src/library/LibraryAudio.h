#pragma once

#include <juce_core/juce_core.h>

// Path checks the collection makes without opening files.
namespace zuv::library
{
/** True when the path's extension is one of the accepted audio extensions, compared ignoring
    case (Song.MP3 counts). Looks at the name only. */
bool hasAudioExtension (const juce::String& path);

/** True when path names a regular file (symbolic links followed): not a folder, FIFO or device. */
bool isRegularFile (const juce::String& path);
} // namespace zuv::library
