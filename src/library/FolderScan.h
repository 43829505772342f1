#pragma once

#include <juce_core/juce_core.h>

namespace zuv::library
{
/** Every regular file with an accepted audio extension (any case) in folder and its
    sub-folders, sorted by path. Symbolic links are followed, but a folder reached twice (a link
    cycle, or two links to one place) is searched only once. [background threads] */
juce::Array<juce::File> findAudioFiles (const juce::File& folder);
} // namespace zuv::library
