#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Replacing a file whole, so that a crash at any moment leaves the old or the new contents on
    disk, never a partial file. Renames go through rename(2): the framework's move deletes the
    target first, which leaves a moment with no file at all. */
namespace zuv::atomicfile
{
/** The sibling that replace() writes before it renames it over the target: name + ".tmp". */
juce::File tempFileFor (const juce::File& target);

/** Writes bytes to the temporary sibling, flushes it to the disk and renames it over target
    in one step, creating target's folder when missing. False (and target untouched) on any
    failure. */
bool replace (const juce::File& target, const std::string& bytes);

/** Renames from to to in one step (replacing to), then flushes the folder so that the rename
    survives a power cut. False when the rename failed. */
bool rename (const juce::File& from, const juce::File& to);
} // namespace zuv::atomicfile
