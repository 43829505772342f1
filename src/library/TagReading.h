#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace zuv
{
/** What tag reading found for a file; empty texts and 0 duration when nothing was found. */
struct TrackTags
{
    juce::String title;
    juce::String artist;
    juce::String album;
    juce::String genre;
    double duration = 0.0; ///< seconds
};

/** Reads a file's tags: ID3v2 (then ID3v1) for .mp3, Vorbis comments for .flac, then the
    framework's metadata and duration, and finally the file name. Never fails; only regular files
    are opened. [background threads] */
TrackTags readTags (const juce::File& file);

/** Reads the text frames of an ID3v2 tag; block holds the 10-byte header and the tag's bytes.
    Malformed input ends the reading early and leaves the fields found so far. */
void parseId3v2 (const juce::MemoryBlock& block, TrackTags& tags);

/** Stores value under the field that key names (compared in lower case), only when that field
    is still empty and value is not. */
void setTag (TrackTags& tags, const juce::String& key, const juce::String& value);

namespace tags
{
/** Reads the ID3v2 tag at the start of stream, then the ID3v1 tag at its end while no title
    was found. */
void readMp3Tags (juce::InputStream& stream, TrackTags& tags);

/** Reads the Vorbis comments of a FLAC stream (at most 64 metadata blocks). */
void readFlacTags (juce::InputStream& stream, TrackTags& tags);

/** Reads the comments of one Vorbis comment block (the block's payload, without its header). */
void parseVorbisComment (const uint8_t* data, size_t size, TrackTags& tags);

/** Reads title, artist and album of a 128-byte ID3v1 tag. */
void parseId3v1 (const uint8_t* data, size_t size, TrackTags& tags);

/** Decodes UTF-8 strictly: malformed sequences become U+FFFD and nothing past size is read. */
juce::String fromUtf8 (const uint8_t* data, size_t size);
} // namespace tags
} // namespace zuv
