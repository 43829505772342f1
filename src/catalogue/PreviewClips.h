#pragma once

#include "catalogue/Track.h"

#include <juce_core/juce_core.h>

namespace zuv::beatport
{
/** Where the preview clip of a catalogue track lies in the cache: the previews folder, a folder
    named by the track's id in decimal, and the clip name. Pure functions, any thread. */

/** The longest clip name base, in UTF-8 bytes: the extension and a part file's suffix still fit
    in the 255 bytes a file name may have. */
inline constexpr int kMaxClipBaseBytes = 200;

/** The extension of a clip address's file: the last path part's text from its last "." on,
    lower-cased, when it is 3 to 5 characters of ".", a-z and 0-9; ".mp3" otherwise, also when
    the last path part holds no ".". The query and the fragment play no part. */
juce::String clipExtension (const juce::String& sampleUrl);

/** The clip's file name: "artists - title" (the title alone without artists), its first 150
    characters without control characters, made a legal file name, cut on a character boundary
    to kMaxClipBaseBytes; the id when nothing is left; then the extension. */
juce::String clipName (const Track& track);

/** The clip's file in the cache below previewsDir (which must not be empty). */
juce::File previewClipFile (const juce::File& previewsDir, const Track& track);

/** The file of this name directly inside the folder. Unlike File::getChildFile, a name that
    begins with "~" or dots stays a name in that folder (the framework would read "~x" as the
    home folder of a user x). */
juce::File fileIn (const juce::File& folder, const juce::String& name);

/** A clip that is there to use: a file (not a folder) of at least one byte. */
bool isFinishedClip (const juce::File& clip);

/** Whether a file name belongs to a download of this clip: the clip name followed by ".part",
    alone or with a download's unique suffix ("-" and hexadecimal digits). */
bool isPartFileName (const juce::String& fileName, const juce::String& clipFileName);
} // namespace zuv::beatport
