// Feeds arbitrary bytes to every tag parser: the ID3v2 reader, the ID3v1 reader, the Vorbis
// comment reader and the stream readers for MP3 and FLAC files. The first byte picks the
// parser, so one corpus covers them all.
#include "library/TagReading.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const auto which = data[0] % 5;
    // An exact-size copy, so the sanitizer sees any read past the end.
    const std::vector<uint8_t> bytes (data + 1, data + size);
    zuv::TrackTags tags;

    switch (which)
    {
        case 0:
        {
            juce::MemoryBlock block (bytes.data(), bytes.size());
            zuv::parseId3v2 (block, tags);
            break;
        }
        case 1:
            zuv::tags::parseVorbisComment (bytes.data(), bytes.size(), tags);
            break;
        case 2:
            zuv::tags::parseId3v1 (bytes.data(), bytes.size(), tags);
            break;
        case 3:
        {
            juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
            zuv::tags::readMp3Tags (stream, tags);
            break;
        }
        default:
        {
            juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
            zuv::tags::readFlacTags (stream, tags);
            break;
        }
    }

    // Whatever was found must be valid text.
    for (const auto* field : { &tags.title, &tags.artist, &tags.album, &tags.genre })
        if (! juce::CharPointer_UTF8::isValidString (field->toRawUTF8(), (int) field->getNumBytesAsUTF8()))
            __builtin_trap();
    return 0;
}
