/*
 * Gathers one file's tags from several sources into a single TrackTags. Every source stores
 * through setTag, which leaves a filled field alone, so the order of the calls in readTags decides
 * which source wins. The byte parsers compare each length with what is left before using it, and
 * return at the first that does not fit, keeping what they have stored. Text is decoded to code
 * points first and becomes a string in fromCodePoints. The file name comes last and only supplies
 * a missing title, and with it perhaps the artist.
 */
#include "library/TagReading.h"

#include "common/AudioFiles.h"
#include "common/Utf8.h"
#include "engine/TrackDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <memory>
#include <vector>

namespace zuv
{
namespace
{
constexpr juce::juce_wchar kReplacement = 0xfffd;
// Limits the memory one tag can claim. A longer tag is read up to here, and parseId3v2 works with
// the part it gets.
constexpr uint64_t kMaxId3Bytes = 4 * 1024 * 1024;
constexpr int kMaxFlacBlocks = 64;

juce::String fromCodePoints (const std::vector<juce::juce_wchar>& chars)
{
    if (chars.empty())
        return {};

    // CharPointer_UTF32 reads up to a zero, so one is added to a copy. A zero inside chars would
    // cut the text short; the decoders stop before storing one.
    std::vector<juce::juce_wchar> terminated (chars);
    terminated.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (terminated.data()));
}

// Each byte carries seven bits, so 00 00 02 01 is 2 * 128 + 1 = 257. The top bits are masked off
// rather than checked.
uint64_t synchsafe (const uint8_t* p) noexcept
{
    return ((uint64_t) (p[0] & 0x7f) << 21) | ((uint64_t) (p[1] & 0x7f) << 14) | ((uint64_t) (p[2] & 0x7f) << 7)
           | (uint64_t) (p[3] & 0x7f);
}

uint64_t bigEndian32 (const uint8_t* p) noexcept
{
    return ((uint64_t) p[0] << 24) | ((uint64_t) p[1] << 16) | ((uint64_t) p[2] << 8) | (uint64_t) p[3];
}

uint64_t bigEndian24 (const uint8_t* p) noexcept
{
    return ((uint64_t) p[0] << 16) | ((uint64_t) p[1] << 8) | (uint64_t) p[2];
}

uint64_t littleEndian32 (const uint8_t* p) noexcept
{
    return (uint64_t) p[0] | ((uint64_t) p[1] << 8) | ((uint64_t) p[2] << 16) | ((uint64_t) p[3] << 24);
}

/** Undoes the unsynchronisation scheme: every FF 00 pair stands for a plain FF. */
std::vector<uint8_t> resynchronise (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    out.reserve (size);
    for (size_t i = 0; i < size; ++i)
    {
        out.push_back (data[i]);
        // FF 00 00 becomes FF 00: only the zero directly after FF is dropped. An FF in the last
        // position is kept.
        if (data[i] == 0xff && i + 1 < size && data[i + 1] == 0x00)
            ++i;
    }
    return out;
}

// Latin-1 byte values equal their code points, so no table is needed. Reading stops at a zero byte
// or at size.
juce::String latin1 (const uint8_t* data, size_t size)
{
    std::vector<juce::juce_wchar> chars;
    for (size_t i = 0; i < size && data[i] != 0; ++i)
        chars.push_back ((juce::juce_wchar) data[i]);
    return fromCodePoints (chars);
}

juce::String utf16 (const uint8_t* data, size_t size, bool bigEndianUnits)
{
    std::vector<juce::juce_wchar> chars;
    size_t i = 0;

    const auto unitAt = [&] (size_t at) -> uint32_t
    { return bigEndianUnits ? (((uint32_t) data[at] << 8) | data[at + 1]) : (((uint32_t) data[at + 1] << 8) | data[at]); };

    // Takes whole units only, so an odd last byte is ignored.
    while (i + 2 <= size)
    {
        const auto unit = unitAt (i);
        i += 2;
        if (unit == 0)
            break;

        if (unit >= 0xd800 && unit <= 0xdbff)
        {
            if (i + 2 <= size)
            {
                // The second unit is consumed only if it completes the pair. Otherwise the first
                // becomes U+FFFD and the second is read again as a unit of its own.
                const auto low = unitAt (i);
                if (low >= 0xdc00 && low <= 0xdfff)
                {
                    i += 2;
                    // D83C DFB5: 0x3c << 10 is 0xf000, plus 0x3b5 and 0x10000 gives U+1F3B5.
                    chars.push_back ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
                    continue;
                }
            }
            chars.push_back (kReplacement);
            continue;
        }

        if (unit >= 0xdc00 && unit <= 0xdfff)
        {
            chars.push_back (kReplacement);
            continue;
        }

        chars.push_back ((juce::juce_wchar) unit);
    }

    return fromCodePoints (chars);
}

// The first byte names the encoding and the rest is text. Every decoder stops at the first zero,
// so of several zero-separated values only the first is returned.
juce::String id3Text (const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};

    const auto encoding = data[0];
    const auto* text = data + 1;
    const auto length = size - 1;

    if (length == 0)
        return {};

    switch (encoding)
    {
        case 0:
            return latin1 (text, length);
        case 3:
        {
            size_t n = 0;
            while (n < length && text[n] != 0)
                ++n;
            return tags::fromUtf8 (text, n);
        }
        // The byte-order mark selects the order and is left out of the text; without one,
        // little-endian is assumed.
        case 1:
            if (length >= 2 && text[0] == 0xff && text[1] == 0xfe)
                return utf16 (text + 2, length - 2, false);
            if (length >= 2 && text[0] == 0xfe && text[1] == 0xff)
                return utf16 (text + 2, length - 2, true);
            return utf16 (text, length, false);
        case 2:
            return utf16 (text, length, true);
        default:
            return utf16 (text, length, false);
    }
}

void setTagFromName (TrackTags& tags, const juce::File& file)
{
    if (tags.title.isNotEmpty())
        return;

    const auto name = file.getFileNameWithoutExtension();
    // The name is split only while the artist is unknown; otherwise all of it becomes the title.
    if (tags.artist.isNotEmpty() || ! name.contains (" - "))
    {
        tags.title = name;
        return;
    }

    // Splits at the first separator: "A - B - C" gives artist "A" and title "B - C". The 3 below
    // is the separator's length.
    const auto split = name.indexOf (" - ");
    tags.artist = name.substring (0, split).trim();
    tags.title = name.substring (split + 3).trim();
}
} // namespace

namespace tags
{
juce::String fromUtf8 (const uint8_t* data, size_t size)
{
    std::vector<juce::juce_wchar> chars;
    chars.reserve (size);
    size_t i = 0;

    while (i < size)
    {
        uint32_t c = 0;
        const auto length = utf8::decode (data + i, size - i, c);
        // A negative length ends the text with one U+FFFD. A length of zero costs a single byte,
        // so decoding resumes at the next one.
        if (length < 0)
        {
            chars.push_back (kReplacement);
            break;
        }
        if (length == 0)
        {
            chars.push_back (kReplacement);
            ++i;
            continue;
        }
        if (c == 0)
            break;

        chars.push_back ((juce::juce_wchar) c);
        i += (size_t) length;
    }

    return fromCodePoints (chars);
}

void parseVorbisComment (const uint8_t* data, size_t size, TrackTags& tags)
{
    // The sums below are done in 64 bits, so a 32-bit length from the file, even 0xffffffff plus
    // 8, cannot wrap and pass a check.
    const uint64_t length = size;
    if (data == nullptr || length < 8)
        return;

    const auto vendorLength = littleEndian32 (data);
    if (vendorLength + 8 > length)
        return;

    const auto count = littleEndian32 (data + 4 + vendorLength);
    uint64_t at = 8 + vendorLength;

    // A huge count does no harm to the running time: each round needs at least four more bytes, so
    // the loop ends with the data.
    for (uint64_t i = 0; i < count; ++i)
    {
        if (at + 4 > length)
            return;

        const auto n = littleEndian32 (data + at);
        const auto textStart = at + 4;
        if (n > length - textStart)
            return;

        const auto comment = fromUtf8 (data + textStart, (size_t) n);
        const auto equals = comment.indexOfChar ('=');
        // Needs a key of at least one character. The split is at the first '=', so the value may
        // contain more of them.
        if (equals > 0)
            setTag (tags, comment.substring (0, equals), comment.substring (equals + 1).trim());

        at = textStart + n;
    }
}

void parseId3v1 (const uint8_t* data, size_t size, TrackTags& tags)
{
    if (data == nullptr || size < 128 || std::memcmp (data, "TAG", 3) != 0)
        return;

    // Fields are 30 bytes wide and a full one has no terminating zero, hence the limit. Bytes that
    // are valid UTF-8 are read as such, the others as Latin-1.
    const auto field = [data] (size_t offset)
    {
        size_t n = 0;
        while (n < 30 && data[offset + n] != 0)
            ++n;
        const auto* bytes = data + offset;
        return (utf8::isValid (bytes, n) ? fromUtf8 (bytes, n) : latin1 (bytes, n)).trim();
    };

    setTag (tags, "title", field (3));
    setTag (tags, "artist", field (33));
    setTag (tags, "album", field (63));
}

void readMp3Tags (juce::InputStream& stream, TrackTags& tags)
{
    uint8_t header[10] {};
    if (stream.read (header, 10) == 10 && std::memcmp (header, "ID3", 3) == 0)
    {
        // Never more than the stream still holds, so a damaged size allocates nothing large.
        auto size = std::min (synchsafe (header + 6), kMaxId3Bytes);
        if (const auto left = stream.getNumBytesRemaining(); left >= 0)
            size = std::min (size, (uint64_t) left);
        juce::MemoryBlock block (header, 10);
        block.setSize (10 + (size_t) size, false);
        const auto got = stream.read (static_cast<char*> (block.getData()) + 10, (int) size);
        // Cuts the block to the bytes that arrived; a failed read may return a negative count,
        // which leaves just the header.
        block.setSize (10 + (size_t) std::max (0, got), false);
        parseId3v2 (block, tags);
    }

    const auto total = stream.getTotalLength();
    // Needs a known length, and seeks from the start of the stream, so it does not matter where
    // the ID3v2 reading stopped. Artist and album are filled here too if still empty.
    if (tags.title.isEmpty() && total > 128 && stream.setPosition (total - 128))
    {
        uint8_t tail[128] {};
        if (stream.read (tail, 128) == 128)
            parseId3v1 (tail, sizeof (tail), tags);
    }
}

void readFlacTags (juce::InputStream& stream, TrackTags& tags)
{
    char magic[4] {};
    if (stream.read (magic, 4) != 4 || std::memcmp (magic, "fLaC", 4) != 0)
        return;

    const auto total = stream.getTotalLength();

    for (int blockIndex = 0; blockIndex < kMaxFlacBlocks; ++blockIndex)
    {
        uint8_t header[4] {};
        if (stream.read (header, 4) != 4)
            return;

        // The top bit marks the last block, the other seven bits give the type, and the next three
        // bytes the payload length.
        const bool last = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7f;
        const auto length = bigEndian24 (header + 1);

        // Tested before the last flag, because the comment block may itself be the last one.
        if (type == 4)
        {
            // Compared with the rest of the stream before the buffer is allocated; a negative
            // total means the length is unknown.
            if (length < 4 || (total >= 0 && (juce::int64) length > total - stream.getPosition()))
                return;

            std::vector<uint8_t> payload ((size_t) length);
            if ((uint64_t) stream.read (payload.data(), (int) length) != length)
                return;

            parseVorbisComment (payload.data(), payload.size(), tags);
            return;
        }

        if (last)
            return;

        const auto next = stream.getPosition() + (juce::int64) length;
        if ((total >= 0 && next > total) || ! stream.setPosition (next))
            return;
    }
}
} // namespace tags

void setTag (TrackTags& tags, const juce::String& key, const juce::String& value)
{
    if (value.isEmpty())
        return;

    const auto k = key.toLowerCase();
    juce::String* field = nullptr;

    // Each field answers to its plain name, a RIFF INFO id, and the four- and three-letter ID3v2
    // frame ids. Other keys leave field null and are ignored.
    if (k == "title" || k == "inam" || k == "id3title" || k == "tit2" || k == "tt2")
        field = &tags.title;
    else if (k == "artist" || k == "iart" || k == "id3artist" || k == "tpe1" || k == "tp1")
        field = &tags.artist;
    else if (k == "album" || k == "iprd" || k == "id3album" || k == "talb" || k == "tal")
        field = &tags.album;
    else if (k == "genre" || k == "ignr" || k == "id3genre" || k == "tcon" || k == "tco")
        field = &tags.genre;

    if (field != nullptr && field->isEmpty())
        *field = value;
}

void parseId3v2 (const juce::MemoryBlock& block, TrackTags& tags)
{
    const auto* raw = static_cast<const uint8_t*> (block.getData());
    const uint64_t blockSize = block.getSize();

    if (raw == nullptr || blockSize < 10 || std::memcmp (raw, "ID3", 3) != 0)
        return;

    const int version = raw[3];
    const int flags = raw[5];
    const bool tagUnsynchronised = (flags & 0x80) != 0;

    // One past the tag's last byte. The stored size leaves out the 10-byte header, and a truncated
    // block ends sooner.
    uint64_t end = std::min (synchsafe (raw + 6) + 10, blockSize);

    // Before version 4 the unsynchronisation covers the whole tag and the frame sizes count the
    // restored bytes, so the tag is restored first.
    std::vector<uint8_t> restored;
    const uint8_t* d = raw;
    if (tagUnsynchronised && version < 4)
    {
        // The header is copied unchanged, so the body starts at offset 10 in either buffer. From
        // here on, d and end must be used together.
        restored.assign (raw, raw + 10);
        const auto body = resynchronise (raw + 10, (size_t) (end - 10));
        restored.insert (restored.end(), body.begin(), body.end());
        d = restored.data();
        end = restored.size();
    }

    uint64_t at = 10;
    // The extended header's size counts its own four bytes in version 4 but not before: a size of
    // 6 puts the first frame at 16 in version 4 and at 20 in version 3.
    if ((flags & 0x40) != 0 && version >= 3 && end >= 14)
        at = version == 4 ? 10 + synchsafe (d + 10) : 10 + bigEndian32 (d + 10) + 4;

    const uint64_t headerSize = version == 2 ? 6 : 10;
    const size_t idLength = version == 2 ? 3 : 4;

    // The extended header may have moved at past end, so that is tested first; end - at would wrap
    // otherwise.
    while (at <= end && headerSize <= end - at)
    {
        const auto* frame = d + at;
        // A zero where an id should start means padding, so no frames follow.
        if (frame[0] == 0)
            return;

        juce::String id;
        for (size_t i = 0; i < idLength && frame[i] != 0; ++i)
            id += juce::String::charToString ((juce::juce_wchar) frame[i]);

        // The version matters: 00 00 01 01 is 257 as a plain number but 129 as a synchsafe one.
        const uint64_t size = version == 2   ? bigEndian24 (frame + 3)
                              : version == 4 ? synchsafe (frame + 4)
                                             : bigEndian32 (frame + 4);

        if (size == 0 || size > end - at - headerSize)
            return;

        const auto* data = frame + headerSize;
        size_t dataSize = (size_t) size;

        if (id.startsWithChar ('T'))
        {
            // Declared outside the version test because data may point into it until id3Text has
            // run.
            std::vector<uint8_t> frameBytes;
            if (version == 4)
            {
                const int formatFlags = frame[9];
                size_t skip = 0;
                if ((formatFlags & 0x40) != 0)
                    skip += 1; // group identifier
                if ((formatFlags & 0x04) != 0)
                    skip += 1; // encryption method
                if ((formatFlags & 0x01) != 0)
                    skip += 4; // data length indicator
                // The extra fields stand before the text. The limit keeps dataSize from wrapping
                // when the frame is shorter than its flags claim.
                skip = std::min (skip, dataSize);
                data += skip;
                dataSize -= skip;

                if (tagUnsynchronised || (formatFlags & 0x02) != 0)
                {
                    frameBytes = resynchronise (data, dataSize);
                    data = frameBytes.data();
                    dataSize = frameBytes.size();
                }
            }

            auto text = id3Text (data, dataSize).trim();

            if (id == "TCON" || id == "TCO")
            {
                // "(17)Rock" becomes "Rock", while "(17)" alone has nothing after the parenthesis
                // and is kept.
                const auto afterParen = text.fromLastOccurrenceOf (")", false, false).trim();
                if (text.containsChar (')') && afterParen.isNotEmpty())
                    text = afterParen;
            }

            setTag (tags, id, text);
        }

        at += headerSize + size;
    }
}

TrackTags readTags (const juce::File& file)
{
    TrackTags tags;
    const auto path = file.getFullPathName();

    // Opening a FIFO could block until something writes to it, so the type is checked before any
    // open.
    if (isRegularFile (path))
    {
        const auto extension = file.getFileExtension().toLowerCase();

        if (extension == ".mp3" || extension == ".flac")
        {
            juce::FileInputStream stream (file);
            if (stream.openedOk())
            {
                if (extension == ".mp3")
                    tags::readMp3Tags (stream, tags);
                else
                    tags::readFlacTags (stream, tags);
            }
        }

        // Also made for .mp3 and .flac: duration is set only from this reader, and its metadata
        // can fill fields still empty.
        std::unique_ptr<juce::AudioFormatReader> reader (audioFormats().createReaderFor (file));
        if (reader != nullptr)
        {
            // Without a positive rate and length the duration stays 0, and the division by zero is
            // avoided.
            if (reader->sampleRate > 0.0 && reader->lengthInSamples > 0)
            {
                const auto seconds = (double) reader->lengthInSamples / reader->sampleRate;
                if (std::isfinite (seconds))
                    tags.duration = seconds;
            }

            const auto& keys = reader->metadataValues.getAllKeys();
            const auto& values = reader->metadataValues.getAllValues();
            for (int i = 0; i < keys.size() && i < values.size(); ++i)
                setTag (tags, keys[i], values[i].trim());
        }
    }

    // Runs even when the path is not a regular file, so the title can still come from the name.
    setTagFromName (tags, file);
    return tags;
}
} // namespace zuv
