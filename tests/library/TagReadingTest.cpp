/*
 * Builds ID3v2, ID3v1 and FLAC tags byte by byte and checks what the tag readers make of them.
 * Small helpers encode integers and text, id3 joins them into a whole tag, and parse hands that
 * tag to the ID3v2 reader in memory. The table tests cover versions, encodings and damaged input.
 * The TagFiles tests write real files to a temporary folder and go through readTags, which also
 * takes a title and artist from the file name when there are no tags.
 */
#include "library/TagReading.h"
#include "common/Utf8.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes bytesOf (const std::string& s)
{
    return Bytes (s.begin(), s.end());
}

void append (Bytes& out, const Bytes& more)
{
    out.insert (out.end(), more.begin(), more.end());
}

// Spreads the low 28 bits over four bytes of seven bits, highest first, so no byte has its top bit
// set. For example 300 = 2 * 128 + 44 becomes 00 00 02 2c. Bits above the 28th are dropped.
Bytes synchsafe (uint32_t v)
{
    return { (uint8_t) ((v >> 21) & 0x7f), (uint8_t) ((v >> 14) & 0x7f), (uint8_t) ((v >> 7) & 0x7f), (uint8_t) (v & 0x7f) };
}
// Writes the low n bytes of v, highest first: bigEndian (5, 3) gives 00 00 05. n may be at most 4,
// since a larger shift of a 32-bit value is undefined.
Bytes bigEndian (uint32_t v, int n)
{
    Bytes b;
    for (int i = n - 1; i >= 0; --i)
        b.push_back ((uint8_t) (v >> (8 * i)));
    return b;
}

/** The unsynchronisation scheme: a zero byte after every FF. */
Bytes unsynchronise (const Bytes& in)
{
    // FF FE becomes FF 00 FE, and FF 00 becomes FF 00 00. The zero is added whatever follows, so a
    // reader can drop one zero after every FF without looking further.
    Bytes out;
    for (auto b : in)
    {
        out.push_back (b);
        if (b == 0xff)
            out.push_back (0);
    }
    return out;
}

/** UTF-16 text in the given byte order, with or without a byte-order mark. */
Bytes utf16 (const juce::String& text, bool bigEndianUnits, bool mark)
{
    Bytes out;
    const auto unit = [&] (uint16_t u)
    {
        if (bigEndianUnits)
            out.insert (out.end(), { (uint8_t) (u >> 8), (uint8_t) u });
        else
            out.insert (out.end(), { (uint8_t) u, (uint8_t) (u >> 8) });
    };
    // The mark goes through the same lambda as the text, so it comes out as FE FF for big-endian
    // units and FF FE for little-endian ones.
    if (mark)
        unit (0xfeff);
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (uint32_t) p.getAndAdvance();
        // Code points past FFFF need two units. For U+1F3B5 the offset is F3B5: its upper bits 3C
        // give D83C and its lower ten bits 3B5 give DFB5.
        if (c >= 0x10000)
        {
            unit ((uint16_t) (0xd800 + ((c - 0x10000) >> 10)));
            unit ((uint16_t) (0xdc00 + ((c - 0x10000) & 0x3ff)));
        }
        else
            unit ((uint16_t) c);
    }
    return out;
}

// A text frame starts with one byte that names its encoding: 0 Latin-1, 1 UTF-16 with a mark, 2
// UTF-16BE, 3 UTF-8. The value isn't checked against the text, so tests can pair them wrongly on
// purpose.
Bytes textFrameData (uint8_t encoding, const Bytes& text)
{
    Bytes d { encoding };
    append (d, text);
    return d;
}

// No conversion takes place: the caller's bytes must already be Latin-1, as in "\xff\xfe LP".
Bytes latin1 (const std::string& s)
{
    return textFrameData (0, bytesOf (s));
}

// The id is written as it stands, so it must have three characters for version 2 tags and four for
// versions 3 and 4.
struct Frame
{
    std::string id;
    Bytes data;
    bool unsynchronised = false; // version 4 only: the frame's own flag, with a data length indicator
};

/** An ID3v2 tag of the given major version. */
Bytes id3 (int version, const std::vector<Frame>& frames, bool extendedHeader = false, bool unsynchronisedTag = false)
{
    Bytes body;
    if (extendedHeader)
    {
        if (version == 4)
            append (body, { 0, 0, 0, 6, 1, 0 }); // size 6 counts itself
        else
            append (body, { 0, 0, 0, 6, 0, 0, 0, 0, 0, 0 }); // size 6 excludes its own 4 bytes
    }

    for (const auto& f : frames)
    {
        auto data = f.data;
        uint8_t formatFlags = 0;
        if (version == 4 && f.unsynchronised)
        {
            // The length is taken before the zero bytes go in and is put in front afterwards. It
            // therefore holds the original data size, while the frame size written below counts
            // the escaped data plus these four bytes.
            const auto length = synchsafe ((uint32_t) data.size());
            data = unsynchronise (data);
            data.insert (data.begin(), length.begin(), length.end());
            // Bit 0x02 marks the frame as unsynchronised, bit 0x01 announces the data length
            // indicator.
            formatFlags = 0x03;
        }
        else if (version == 4 && unsynchronisedTag)
        {
            data = unsynchronise (data); // the tag's flag covers every frame, sizes count the result
        }

        append (body, bytesOf (f.id));
        // Version 2 frame headers are 6 bytes: a 3-byte id and a 3-byte size, with no flags. Later
        // versions use 10 bytes: id, 4-byte size and two flag bytes.
        if (version == 2)
            append (body, bigEndian ((uint32_t) data.size(), 3));
        else
        {
            // Version 4 sizes are synchsafe, version 3 sizes plain big-endian. The two forms agree
            // below 128 and differ from there on: 128 is 00 00 01 00 in the first and 00 00 00 80
            // in the second.
            append (body, version == 4 ? synchsafe ((uint32_t) data.size()) : bigEndian ((uint32_t) data.size(), 4));
            append (body, { 0, formatFlags });
        }
        append (body, data);
    }
    // A zero byte where a frame id should begin tells a reader that the frames are over.
    append (body, Bytes (16, 0)); // padding

    if (unsynchronisedTag && version < 4)
        body = unsynchronise (body); // before version 4 the whole tag, headers included

    Bytes tag = bytesOf ("ID3");
    // 0x80 announces unsynchronisation, 0x40 an extended header.
    const uint8_t flags = (uint8_t) ((unsynchronisedTag ? 0x80 : 0) | (extendedHeader ? 0x40 : 0));
    append (tag, { (uint8_t) version, 0, flags });
    // The size is measured after any unsynchronisation, so it counts the bytes really stored. It
    // leaves out the 10-byte tag header.
    append (tag, synchsafe ((uint32_t) body.size()));
    append (tag, body);
    return tag;
}

// The MemoryBlock holds a copy of exactly tag.size() bytes, so a read past its end leaves the heap
// block and shows up under ASan. Fields the parser doesn't set keep their defaults.
zuv::TrackTags parse (const Bytes& tag)
{
    zuv::TrackTags t;
    zuv::parseId3v2 (juce::MemoryBlock (tag.data(), tag.size()), t);
    return t;
}

// Chosen to trip weak decoders: U+00FF is FF 00 in little-endian UTF-16, which gives
// unsynchronisation something to escape, and U+1F3B5 needs a surrogate pair.
const juce::String kTricky = juce::String::fromUTF8 ("Caf\xc3\xa9 \xc3\xbf\xc3\xbf \xf0\x9f\x8e\xb5 Na\xc3\xafve");

Bytes id3v1 (const std::string& title, const std::string& artist, const std::string& album)
{
    Bytes t = bytesOf ("TAG");
    for (const auto* field : { &title, &artist, &album })
    {
        auto b = bytesOf (*field);
        // Each field is exactly 30 bytes: shorter text is filled with zeros, longer text is cut.
        b.resize (30, 0);
        append (t, b);
    }
    // The marker and three fields take 3 + 3 * 30 = 93 bytes; the other 35, for year, comment and
    // genre, are zero.
    t.resize (128, 0);
    return t;
}

/** A FLAC stream header with a STREAMINFO block and a Vorbis comment block. */
Bytes flacWithComments (const std::vector<std::string>& comments, const std::string& vendor = "test")
{
    Bytes out = bytesOf ("fLaC");
    // Block type 0 without the last-block bit, followed by a three-byte length of 34.
    append (out, { 0x00, 0, 0, 34 });
    append (out, Bytes (34, 0));

    // Lengths inside a Vorbis comment are little-endian, unlike the FLAC block length, which is
    // big-endian.
    const auto le = [] (uint32_t v) {
        return Bytes { (uint8_t) v, (uint8_t) (v >> 8), (uint8_t) (v >> 16), (uint8_t) (v >> 24) };
    };
    Bytes block = le ((uint32_t) vendor.size());
    append (block, bytesOf (vendor));
    append (block, le ((uint32_t) comments.size()));
    for (const auto& c : comments)
    {
        append (block, le ((uint32_t) c.size()));
        append (block, bytesOf (c));
    }
    // 0x80 marks the last metadata block and type 4 is a Vorbis comment.
    append (out, { 0x84 });
    append (out, bigEndian ((uint32_t) block.size(), 3));
    append (out, block);
    return out;
}

// gtest makes a new fixture object for each test, so every test starts with its own folder and
// file names can't clash between tests.
class TagFiles : public ::testing::Test
{
protected:
    zuv::test::TempFolder folder;

    juce::File write (const juce::String& name, const Bytes& bytes)
    {
        const juce::File f (juce::String (folder.path().string()) + "/" + name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    // Writes silence as 8 kHz mono 16-bit audio: 1.5 seconds are 12000 samples.
    juce::File writeWav (const juce::String& name, double seconds)
    {
        const juce::File f (juce::String (folder.path().string()) + "/" + name);
        juce::WavAudioFormat wav;
        auto stream = f.createOutputStream();
        // The writer takes over the stream, hence release(). Its destructor completes the WAV
        // header and closes the file before the caller gets f, so the file is ready to be read.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), 8000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, (int) (8000 * seconds));
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return f;
    }
};
} // namespace

TEST (Id3v2, TextFramesOfEveryVersionAndEncoding)
{
    struct Case
    {
        const char* name;
        Bytes tag;
        juce::String title, artist, album, genre;
    };
    // Fields a row doesn't supply are expected to be empty. The genre "(17)Rock" loses its number
    // and gives "Rock", while a bare "(17)" stays as it is. In the unsynchronised 2.3 row the
    // album begins with FF FE in Latin-1, which must come out as two letters and not be taken for
    // a byte-order mark.
    const Case cases[] = {
        { "2.2 Latin-1",
          id3 (2, { { "TT2", latin1 ("Song") },
                    { "TP1", latin1 ("Band") },
                    { "TAL", latin1 ("LP") },
                    { "TCO", latin1 ("(17)Rock") } }),
          "Song", "Band", "LP", "Rock" },
        { "2.3 UTF-16 with marks, both byte orders",
          id3 (3, { { "TIT2", textFrameData (1, utf16 (kTricky, false, true)) },
                    { "TPE1", textFrameData (1, utf16 ("Big", true, true)) } }),
          kTricky, "Big", "", "" },
        { "2.3 UTF-16 without a mark reads little-endian",
          id3 (3, { { "TIT2", textFrameData (1, utf16 ("Plain", false, false)) } }), "Plain", "", "", "" },
        { "2.3 extended header", id3 (3, { { "TIT2", latin1 ("After extended") } }, true), "After extended", "", "", "" },
        { "2.3 unsynchronised tag",
          id3 (3, { { "TIT2", textFrameData (1, utf16 (kTricky, false, true)) }, { "TALB", latin1 ("\xff\xfe LP") } }, true,
               true),
          kTricky, "", juce::String::fromUTF8 ("\xc3\xbf\xc3\xbe LP"), "" },
        { "2.4 UTF-8 and UTF-16BE",
          id3 (4, { { "TIT2", textFrameData (3, bytesOf (kTricky.toStdString())) },
                    { "TPE1", textFrameData (2, utf16 ("BE", true, false)) } }),
          kTricky, "BE", "", "" },
        { "2.4 extended header and unsynchronised frames",
          id3 (4, { { "TIT2", textFrameData (1, utf16 (kTricky, false, true)), true }, { "TCON", latin1 ("(17)"), true } }, true),
          kTricky, "", "", "(17)" },
        { "2.4 whole tag unsynchronised", id3 (4, { { "TIT2", textFrameData (1, utf16 (kTricky, false, true)) } }, false, true),
          kTricky, "", "", "" },
        { "first frame wins, others ignored",
          id3 (3, { { "TXXX", latin1 ("user") },
                    { "TIT2", latin1 ("  One ") },
                    { "TIT2", latin1 ("Two") },
                    { "COMM", latin1 ("c") } }),
          "One", "", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto t = parse (c.tag);
        EXPECT_EQ (t.title, c.title);
        EXPECT_EQ (t.artist, c.artist);
        EXPECT_EQ (t.album, c.album);
        EXPECT_EQ (t.genre, c.genre);
    }
}

TEST (Id3v2, MalformedTagsGiveWhatCameBeforeAndNeverReadPastTheBuffer)
{
    const auto good = id3 (3, { { "TIT2", latin1 ("Kept") }, { "TPE1", latin1 ("Lost") } });

    // A frame whose size runs past the tag's end stops the reading; the title before stays.
    auto overlong = good;
    // Tag header, first frame header, then five data bytes: the encoding byte and "Kept". The
    // second frame starts at 25, and its size field four bytes later.
    const size_t secondFrame = 10 + 10 + 5;
    overlong[secondFrame + 4] = 0x7f;
    EXPECT_EQ (parse (overlong).title, "Kept");
    EXPECT_EQ (parse (overlong).artist, "");

    // Every truncation of a tag (the buffer ends early, the header still claims the full size)
    // is read safely; ASan reports any read past the copied bytes.
    const auto tricky = id3 (4, { { "TIT2", textFrameData (1, utf16 (kTricky, false, true)), true }, { "TPE1", latin1 ("x") } },
                             true, true);
    // Runs from an empty buffer up to the whole tag. The parsed values are ignored, because a cut
    // may fall before, inside or after the title.
    for (size_t n = 0; n <= tricky.size(); ++n)
    {
        Bytes cut (tricky.begin(), tricky.begin() + (long) n);
        cut.shrink_to_fit();
        parse (cut);
    }

    struct Case
    {
        const char* name;
        Bytes tag;
    };
    // The edited offsets follow the layout id3 writes. Bytes 6 to 9 hold the tag size, 10 to 13
    // the extended header's size when there is one, and 14 to 17 the first frame's size when there
    // is none.
    const Case bad[] = {
        { "extended header larger than the tag", [] { auto t = id3 (3, { { "TIT2", latin1 ("x") } }, true); t[10] = 0xff; t[11] = 0xff; return t; }() },
        { "extended header size at the 32-bit limit", [] { auto t = id3 (3, { { "TIT2", latin1 ("x") } }, true); for (int i = 10; i < 14; ++i) t[(size_t) i] = 0xff; return t; }() },
        { "frame size at the 32-bit limit", [] { auto t = id3 (3, { { "TIT2", latin1 ("x") } }); for (int i = 14; i < 18; ++i) t[(size_t) i] = 0xff; return t; }() },
        { "lone and reversed surrogates, odd byte", id3 (3, { { "TIT2", textFrameData (1, { 0xff, 0xfe, 0x00, 0xdc, 0x00, 0xd8, 0x41, 0x00, 0x42 }) } }) },
        { "only an encoding byte", id3 (3, { { "TIT2", { 1 } } }) },
        { "unknown encoding", id3 (3, { { "TIT2", textFrameData (9, utf16 ("LE", false, false)) } }) },
        { "tag size beyond the buffer", [] { auto t = id3 (2, { { "TT2", latin1 ("x") } }); t[6] = 0x7f; return t; }() },
    };
    for (const auto& c : bad)
    {
        SCOPED_TRACE (c.name);
        const auto t = parse (c.tag);
        // Several outcomes are acceptable here; the bound only rules out a title filled with stray
        // bytes.
        EXPECT_LE (t.title.length(), 4);
    }
    // The rows are addressed by position, so a new row must go at the end or these indexes must
    // change. After the FF FE mark come DC00, D800 and 0041: neither surrogate has a partner, so
    // each gives one replacement character, then "A" follows. The odd last byte is dropped.
    EXPECT_EQ (parse (bad[3].tag).title, juce::String::fromUTF8 ("\xef\xbf\xbd\xef\xbf\xbd"
                                                                 "A"));
    // Encoding byte 9 is read like UTF-16, and without a mark that means little-endian.
    EXPECT_EQ (parse (bad[5].tag).title, "LE");
}

TEST (Tags, StrictUtf8MarksEachBrokenSequenceAndStopsAtTheEnd)
{
    const juce::String bad = juce::String::charToString (0xfffd);
    struct Case
    {
        std::string bytes;
        juce::String decoded;
        bool valid;
    };
    // After a broken sequence the decoder goes on at the next byte. E2 82 before "!" therefore
    // gives two marks, one per byte, and the "!" survives. The last row passes its length
    // explicitly, since a plain literal would end at the zero byte.
    const Case cases[] = {
        { "", "", true },
        { "Caf\xc3\xa9", juce::String::fromUTF8 ("Caf\xc3\xa9"), true },
        { "\xf0\x9f\x8e\xb5", juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5"), true },
        { "\xef\xbf\xbd", bad, true },                        // a replacement character written on purpose
        { "A\xc3", "A" + bad, false },                        // cut off: one mark, then the end
        { "\xe2\x82!", bad + bad + "!", false },              // broken continuation
        { "\xc0\xaf", bad + bad, false },                     // overlong
        { "\xed\xa0\x80", bad + bad + bad, false },           // surrogate
        { "\xf4\x90\x80\x80", bad + bad + bad + bad, false }, // above U+10FFFF
        { "\xffx", bad + "x", false },
        { std::string ("ab\0cd", 5), "ab", false }, // a zero byte ends the text
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (c.bytes));
        const auto* p = reinterpret_cast<const uint8_t*> (c.bytes.data());
        EXPECT_EQ (zuv::tags::fromUtf8 (p, c.bytes.size()), c.decoded);
        // Validity is checked apart from the decoded text, because a replacement character may be
        // there legitimately, as in the EF BF BD row.
        EXPECT_EQ (zuv::utf8::isValid (p, c.bytes.size()), c.valid);
    }

    // ID3v1 fields are read as UTF-8 when they are valid UTF-8, else as Latin-1.
    zuv::TrackTags tags;
    // The title is valid UTF-8 that contains a replacement character, so it must not fall back to
    // Latin-1. F6 can't start a UTF-8 sequence, so the artist in the same tag does fall back, and
    // F6 becomes U+00F6.
    const auto v1 = id3v1 ("x\xef\xbf\xbd", "Bj\xf6rk", "");
    zuv::tags::parseId3v1 (v1.data(), v1.size(), tags);
    EXPECT_EQ (tags.title, "x" + bad);
    EXPECT_EQ (tags.artist, juce::String::fromUTF8 ("Bj\xc3\xb6rk"));
}

// Keys from RIFF, ID3v2.2 and plain names lead to the same four fields, and "iprd" and "title"
// show that case is ignored.
TEST (Tags, SetTagKeepsTheFirstValueAndKnowsTheKeyTable)
{
    zuv::TrackTags t;
    zuv::setTag (t, "INAM", "riff title");
    zuv::setTag (t, "title", "later");
    // An empty value doesn't claim the field, so the next artist is still accepted.
    zuv::setTag (t, "ID3Artist", "");
    zuv::setTag (t, "ID3Artist", "artist");
    zuv::setTag (t, "iprd", "album");
    zuv::setTag (t, "TCO", "genre");
    zuv::setTag (t, "comment", "ignored");
    EXPECT_EQ (t.title, "riff title");
    EXPECT_EQ (t.artist, "artist");
    EXPECT_EQ (t.album, "album");
    EXPECT_EQ (t.genre, "genre");
}

TEST (Tags, VorbisCommentBoundsAreChecked)
{
    const auto flac = flacWithComments ({ "TITLE=A", "title=B", "ARTIST= spaced ", "novalue", "=x", "ALBUM=" });
    // Skips the 4-byte stream marker, the STREAMINFO block with its header (4 + 34) and the
    // comment block's own 4-byte header. What is left begins with the vendor length.
    const Bytes block (flac.begin() + 4 + 4 + 34 + 4, flac.end());

    zuv::TrackTags t;
    zuv::tags::parseVorbisComment (block.data(), block.size(), t);
    EXPECT_EQ (t.title, "A");
    EXPECT_EQ (t.artist, "spaced");
    EXPECT_EQ (t.album, "");

    // Truncated at every length, and with counts and lengths pointing far outside.
    for (size_t n = 0; n <= block.size(); ++n)
    {
        Bytes cut (block.begin(), block.begin() + (long) n);
        zuv::TrackTags u;
        zuv::tags::parseVorbisComment (cut.data(), cut.size(), u);
    }
    // Vendor length, comment count and first comment length at their largest: the count only
    // bounds the loop, the lengths end it.
    for (size_t at : { (size_t) 0, (size_t) 8, (size_t) 12 })
    {
        auto broken = block;
        for (size_t i = 0; i < 4; ++i)
            broken[at + i] = 0xff;
        zuv::TrackTags u;
        zuv::tags::parseVorbisComment (broken.data(), broken.size(), u);
        // A huge count still lets the real comments be read before the data runs out, so the
        // artist is found. A huge length at 0 or 12 stops the reading before the artist is
        // reached.
        EXPECT_EQ (u.artist, at == 8 ? "spaced" : "") << at;
    }
}

TEST_F (TagFiles, Mp3WithId3v2ThenId3v1)
{
    // ID3v2 title found: the ID3v1 tag is not read, not even for the other fields.
    auto bytes = id3 (3, { { "TIT2", textFrameData (1, utf16 ("From v2", false, true)) } });
    // The filler stands in for audio and contains no FF, so it can't look like an MP3 frame
    // header.
    append (bytes, Bytes (500, 0x55));
    append (bytes, id3v1 ("From v1", "v1 artist", "v1 album"));
    const auto both = zuv::readTags (write ("both.mp3", bytes));
    EXPECT_EQ (both.title, "From v2");
    EXPECT_EQ (both.artist, "");

    Bytes onlyV1 (300, 0x55);
    append (onlyV1, id3v1 ("Intro", "Band", "Album"));
    // The upper-case extension must not keep the tag from being read.
    const auto v1 = zuv::readTags (write ("only v1.MP3", onlyV1));
    EXPECT_EQ (v1.title, "Intro");
    EXPECT_EQ (v1.artist, "Band");
    EXPECT_EQ (v1.album, "Album");

    // A tag header claiming far more than the file holds.
    auto huge = id3 (4, { { "TIT2", latin1 ("Short file") } });
    // Four bytes of 7f claim 2^28 - 1 bytes, about 268 million, while the file has 47.
    huge[6] = 0x7f, huge[7] = 0x7f, huge[8] = 0x7f, huge[9] = 0x7f;
    EXPECT_EQ (zuv::readTags (write ("huge.mp3", huge)).title, "Short file");
}

TEST_F (TagFiles, FlacVorbisComments)
{
    auto bytes = flacWithComments ({ "TITLE=A", "title=B", "Artist=Who", "GENRE=House" });
    const auto t = zuv::readTags (write ("x.flac", bytes));
    EXPECT_EQ (t.title, "A");
    EXPECT_EQ (t.artist, "Who");
    EXPECT_EQ (t.genre, "House");

    // A first block of huge length, and a stream that ends inside a block header.
    Bytes skipped = bytesOf ("fLaC");
    // Block type 1 with a length of ffffff, over 16 million bytes, followed by just two. No
    // comment is reached, so the title comes from the file name.
    append (skipped, { 0x01, 0xff, 0xff, 0xff, 0, 0 });
    EXPECT_EQ (zuv::readTags (write ("Artist - Name.flac", skipped)).title, "Name");
    // The block header should be four bytes, but the stream ends after two.
    EXPECT_EQ (zuv::readTags (write ("bad.flac", { 'f', 'L', 'a', 'C', 0x84, 0 })).title, "bad");
}

TEST_F (TagFiles, FileNameAndDurationFallbacks)
{
    struct Case
    {
        const char* name;
        const char* title;
        const char* artist;
    };
    // The name is split at the first " - ", so further dashes stay in the title. Without one, the
    // whole name is the title and the artist is empty.
    const Case cases[] = {
        { "Artist - Title.wav", "Title", "Artist" },
        { "Artist - Title - Remix.wav", "Title - Remix", "Artist" },
        { "NoDash.wav", "NoDash", "" },
    };
    for (const auto& c : cases)
    {
        const auto t = zuv::readTags (writeWav (c.name, 1.5));
        EXPECT_EQ (t.title, c.title) << c.name;
        EXPECT_EQ (t.artist, c.artist) << c.name;
        EXPECT_NEAR (t.duration, 1.5, 1e-9) << c.name;
    }

    // A path that doesn't exist still yields the fields found in its name.
    EXPECT_EQ (zuv::readTags (juce::File ("/no/such/Some - Thing.mp3")).artist, "Some");

    // A FIFO is never opened (that would block for ever); its name still gives a title.
    const auto fifo = juce::String (folder.path().string()) + "/pipe - song.mp3";
    // Without the FIFO the checks below would pass for a missing file too, so the test stops here
    // if it can't be made.
    ASSERT_EQ (::mkfifo (fifo.toRawUTF8(), 0600), 0);
    const auto t = zuv::readTags (juce::File (fifo));
    EXPECT_EQ (t.title, "song");
    EXPECT_EQ (t.duration, 0.0);
}

TEST_F (TagFiles, RealMp3FromFfmpeg)
{
    // The shell returns a non-zero status when the program isn't found, and the test is then
    // skipped instead of failing.
    if (std::system ("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg not installed";

    for (int version : { 3, 4 })
    {
        const auto out = juce::String (folder.path().string()) + "/real" + juce::String (version) + ".mp3";
        // The title and the path stand in single quotes for the shell, so neither may contain one.
        // kTricky has spaces and non-ASCII letters but no quote.
        const auto command = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=2 -id3v2_version "
                             + juce::String (version) + " -metadata title='" + kTricky
                             + "' -metadata artist=Someone -metadata genre=Techno '" + out + "'";
        ASSERT_EQ (std::system (command.toRawUTF8()), 0);
        const auto t = zuv::readTags (juce::File (out));
        EXPECT_EQ (t.title, kTricky) << version;
        EXPECT_EQ (t.artist, "Someone");
        EXPECT_EQ (t.genre, "Techno");
        // An MP3 consists of whole frames of 1152 samples, about 26 ms at 44.1 kHz, so its length
        // is seldom exactly two seconds. The tolerance is a little over two frames.
        EXPECT_NEAR (t.duration, 2.0, 0.06);
    }
}
