// Where a catalogue track's preview clip lies in the cache: its folder and its file name.
#include "catalogue/PreviewClips.h"

#include <gtest/gtest.h>

using zuv::beatport::Track;

namespace
{
// Non-ASCII text is spelled as hex bytes, so the expected names do not depend on the source
// encoding. A plain char literal handed to juce::String is taken as ASCII, hence fromUTF8.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

Track track (juce::int64 id, juce::String artists, juce::String name, juce::String mix, juce::String sampleUrl)
{
    Track t;
    t.id = id;
    t.artists = std::move (artists);
    t.name = std::move (name);
    t.mix = std::move (mix);
    t.sampleUrl = std::move (sampleUrl);
    return t;
}
} // namespace

TEST (CatalogueClipName, FolderAndName)
{
    const auto cjk = utf8 ("\xe9\x9f\xb3");       // 3 bytes in UTF-8
    const auto emoji = utf8 ("\xf0\x9f\x8e\xb5"); // 4 bytes
    // The last path part has two dots and the query holds another, so .mp3 comes out only if the
    // query is cut off first and the last remaining dot is used.
    const juce::String url = "https://samples.example/clips/1.LOFI.mp3?Expires=1&Signature=a.b%2Bc";
    // Control characters from three ranges: below 0x20, DEL, and 0x80 to 0x9f, where 0x85 takes
    // two bytes in UTF-8. charToString keeps codes and letters apart: in a literal, \x7f followed
    // by E would be read as one longer hex escape.
    const auto controls = "A" + juce::String::charToString (1) + "B\tC\nD" + juce::String::charToString (0x7f) + "E"
                          + juce::String::charToString (0x85) + "F";

    struct Case
    {
        const char* what;
        Track track;
        juce::String path; // below the previews folder
    };
    // The byte limit covers the whole base name, artists included. 66 CJK characters take 198
    // bytes and a 67th would make 201. "DJ - " takes 5 bytes, so 48 emoji bring it to 197 and a
    // 49th would again make 201. The long ASCII title meets the 128 character limit first.
    const Case cases[] = {
        { "artists, title and mix", track (17, "Artist", "Name", "Extended Mix", url), "17/Artist - Name (Extended Mix).mp3" },
        { "empty artists: the title alone", track (17, "", "Name", "Original Mix", url), "17/Name (Original Mix).mp3" },
        { "150 characters, then the framework's 128", track (1, "", juce::String::repeatedString ("a", 160), "", url),
          "1/" + juce::String::repeatedString ("a", 128) + ".mp3" },
        { "commas and colons go", track (2, "A, B", "Intro: Part 1", "", url), "2/A B - Intro Part 1.mp3" },
        { "control characters go", track (3, "", controls, "", url), "3/ABCDEF.mp3" },
        { "128 CJK characters: 66 of them fit in 200 bytes", track (4, "", juce::String::repeatedString (cjk, 128), "", url),
          "4/" + juce::String::repeatedString (cjk, 66) + ".mp3" },
        { "emoji are never split", track (5, "DJ", juce::String::repeatedString (emoji, 50), "", url),
          "5/DJ - " + juce::String::repeatedString (emoji, 48) + ".mp3" },
        { "a negative id keeps its sign", track (-5, "", "Name", "", url), "-5/Name.mp3" },
        { "nothing left: named by the id", track (7, "", ",;:?*", "", url), "7/7.mp3" },
        { "no name at all", track (-8, "", "", "", url), "-8/-8.mp3" },
        { "a leading ~ stays a name in its folder", track (9, "~root", "x", "", url), "9/~root - x.mp3" },
    };

    const juce::File previews ("/previews");
    for (const auto& c : cases)
    {
        // The full path is compared because JUCE treats a path starting with ~ as absolute: a
        // plain child lookup of "~root - x.mp3" would leave the id's folder.
        const auto file = zuv::beatport::previewClipFile (previews, c.track);
        EXPECT_EQ (file.getFullPathName(), "/previews/" + c.path) << c.what;
        // The limit is on the name without its extension; the 5 extra bytes leave room for a dot
        // and four letters, as in ".aiff".
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), (size_t) zuv::beatport::kMaxClipBaseBytes + 5) << c.what;
    }
}

TEST (CatalogueClipName, ExtensionFromTheAddress)
{
    struct Case
    {
        const char* sampleUrl;
        const char* extension;
    };
    // Query and fragment have to go before the last slash is looked for, or "?sig=x.wav&p=/b.flac"
    // would yield .flac. The host needs its own check, since ".com" would otherwise pass as a
    // three-letter extension. Whatever does not qualify falls back to .mp3.
    const Case cases[] = {
        { "https://s.example/a/clip.MP3", ".mp3" },
        { "https://s.example/a/clip.aiff", ".aiff" },
        { "https://s.example/a/clip.m4a?sig=x.wav&p=/b.flac", ".m4a" },
        { "https://s.example/a/clip.wav#part.aiff", ".wav" },
        { "https://s.example/a/clip.abcdef", ".mp3" }, // six letters
        { "https://s.example/a/clip.x-y", ".mp3" },    // a hyphen
        { "https://s.example/a/clip.", ".mp3" },       // a dot alone
        { "https://s.example/a/clip.mp", ".mp" },      // three characters with the dot
        { "https://s.example/a/12345", ".mp3" },       // no dot: never a bare "12345"
        { "https://s.example/a/mp3", ".mp3" },         // no dot: never a bare "mp3"
        { "https://s.example.com", ".mp3" },           // no path: the host is no file name
        { "https://s.example.com?f=a.ogg", ".mp3" },   // nor the query
        { "https://s.example/a.ogg/clip", ".mp3" },    // only the last path part counts
    };

    for (const auto& c : cases)
        EXPECT_EQ (zuv::beatport::clipExtension (c.sampleUrl), c.extension) << c.sampleUrl;
}

TEST (CatalogueClipName, PartFilesOfAClip)
{
    struct Case
    {
        const char* name;
        bool isPart;
    };
    // The clip's full name must open the file name, followed by ".part" alone or by ".part-" and a
    // non-empty suffix. "party.mp3" and "part-beef.mp3" show that a finished clip whose title
    // merely continues that way is not taken for a partial one.
    const Case cases[] = {
        { "A - B.mp3.part", true },       { "A - B.mp3.part-1f2e000a", true },  { "A - B.mp3", false },
        { "A - B.mp3.party.mp3", false }, { "A - B.mp3.part-beef.mp3", false }, { "A - B.mp3.part-", false },
        { "x A - B.mp3.part", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (zuv::beatport::isPartFileName (c.name, "A - B.mp3"), c.isPart) << c.name;
}
