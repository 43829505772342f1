#pragma once

#include "library/TrackEntry.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** Reading and writing "collection.xml". The file is only ever replaced whole, through
    atomicfile::replace, so a crash at any moment leaves the old or the new collection on disk,
    never a partial one; load() knows that replacement's temporary file. */
namespace zuv::collectionfile
{
/** Everything the file holds. */
struct Contents
{
    juce::StringArray folders;
    std::vector<TrackEntry> tracks;
    std::vector<Playlist> playlists;
};

/** The whole document as UTF-8 text. Linear in the size of the collection. */
std::string toXml (const juce::StringArray& folders, const std::vector<TrackEntry>& tracks,
                   const std::vector<Playlist>& playlists);

/** Parses a document into out (replacing its contents). False when the text is no XML or its
    root is neither "QuibeCollection" nor the earlier "GlimmoraCollection"; out is then empty.
    Malformed values read as their defaults. */
bool fromXml (const juce::String& text, Contents& out);

/** fromXml over the file's raw bytes: anything but valid UTF-8 (a byte-order mark allowed) is
    refused before parsing. */
bool fromXmlBytes (const void* data, size_t size, Contents& out);

/** What reading found. */
struct LoadResult
{
    bool read = false;             ///< contents came from the file (or its complete temporary sibling)
    bool recovered = false;        ///< the temporary sibling was complete and took the file's place
    juce::File setAside;           ///< an unreadable file was renamed to this, so it is never overwritten
    bool mustNotOverwrite = false; ///< an unreadable file could not be renamed; saving must leave it
};

/** Reads file into out. A missing file with a complete temporary sibling is recovered from it;
    an unreadable file is renamed aside (to a name not yet taken) before anything else. */
LoadResult load (const juce::File& file, Contents& out);
} // namespace zuv::collectionfile
