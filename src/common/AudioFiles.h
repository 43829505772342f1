#pragma once

#include <juce_core/juce_core.h>

// Which paths count as audio, decided from the name and one stat call, never by opening the file:
// a FIFO or a device would block the open or never end.
namespace zuv
{
/** The 11 extensions that count as audio, lower case with the dot. */
const juce::StringArray& audioExtensions();

/** True when the path's extension is one of audioExtensions(), compared ignoring case (Song.MP3
    counts). Looks at the name only. */
bool hasAudioExtension (const juce::String& path);

/** True when path names a regular file (symbolic links followed): not a folder, FIFO or device. */
bool isRegularFile (const juce::String& path);

/** True for an existing regular file with an audio extension. Folders, FIFOs and devices are
    never audio files. */
bool isAudioFile (const juce::File& file);
} // namespace zuv
