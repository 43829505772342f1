/*
 * Builds the cache path of a track's preview clip and judges files found there. Catalogue text
 * passes through clipName, which strips it, limits it by characters and then by bytes, and appends
 * the extension last so that no cut can remove it. previewClipFile puts the result in the id's
 * folder by way of fileIn. The functions share no changing state, and only isFinishedClip looks at
 * the disk.
 */
#include "catalogue/PreviewClips.h"

#include "catalogue/AddressPolicy.h"
#include "catalogue/ErrorText.h"

namespace zuv::beatport
{
namespace
{
// Counts characters, not bytes: 150 characters of four bytes each make 600 bytes, so the byte
// limit is still needed afterwards.
constexpr int kMaxBaseCharacters = 150;
constexpr const char* kDefaultExtension = ".mp3";

juce::String withoutControlCharacters (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (! p.isEmpty() && ! isControlCharacter (*p))
        ++p;
    if (p.isEmpty())
        return text;

    juce::String kept;
    kept.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); ! isControlCharacter (c))
            kept += juce::String::charToString (c);
    return kept;
}

// The longest start of the text that fits in maxBytes of UTF-8, never splitting a character.
juce::String cutToUtf8Bytes (const juce::String& text, int maxBytes)
{
    if (text.getNumBytesAsUTF8() <= (size_t) maxBytes)
        return text;

    int bytes = 0, characters = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++characters)
    {
        // The break skips the loop's increment, so the character that overflows is not counted:
        // with 3-byte characters and a limit of 200, the 67th reaches 201 and 66 are kept.
        bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (p.getAndAdvance());
        if (bytes > maxBytes)
            break;
    }
    return text.substring (0, characters);
}
} // namespace

juce::String clipExtension (const juce::String& sampleUrl)
{
    // The path of a parsed address, so that a host name is never taken for a file name.
    const auto parts = address::parse (sampleUrl);
    const auto rest = parts ? parts->rest : sampleUrl;
    const auto path = rest.upToFirstOccurrenceOf ("#", false, false).upToFirstOccurrenceOf ("?", false, false);
    const auto lastPart = path.fromLastOccurrenceOf ("/", false, false);

    const auto dot = lastPart.lastIndexOfChar ('.');
    if (dot < 0)
        return kDefaultExtension;

    // The text includes the dot, so "a.FLAC" gives ".flac" (5 characters, kept), while "a.b" gives
    // ".b" and falls back to the default.
    const auto extension = lastPart.substring (dot).toLowerCase();
    if (extension.length() < 3 || extension.length() > 5 || ! extension.containsOnly (".abcdefghijklmnopqrstuvwxyz0123456789"))
        return kDefaultExtension;

    return extension;
}

juce::String clipName (const Track& track)
{
    const auto title = track.title();
    const auto base = track.artists.isNotEmpty() ? track.artists + " - " + title : title;

    const auto legal = juce::File::createLegalFileName (withoutControlCharacters (base).substring (0, kMaxBaseCharacters));
    auto name = cutToUtf8Bytes (legal, kMaxClipBaseBytes);
    if (name.isEmpty())
        name = juce::String (track.id);

    return name + clipExtension (track.sampleUrl);
}

juce::File previewClipFile (const juce::File& previewsDir, const Track& track)
{
    jassert (previewsDir != juce::File());
    // Tracks with equal artists and titles get equal clip names; the id's folder keeps them apart.
    return fileIn (fileIn (previewsDir, juce::String (track.id)), clipName (track));
}

juce::File fileIn (const juce::File& folder, const juce::String& name)
{
    jassert (name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/'));
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

bool isFinishedClip (const juce::File& clip)
{
    return clip.existsAsFile() && clip.getSize() > 0;
}

bool isPartFileName (const juce::String& fileName, const juce::String& clipFileName)
{
    const auto prefix = clipFileName + ".part";
    if (! fileName.startsWith (prefix))
        return false;

    // After "a.mp3.part", nothing or "-1f" matches; "-" alone, "2" or upper-case digits do not.
    const auto suffix = fileName.substring (prefix.length());
    return suffix.isEmpty()
           || (suffix.length() > 1 && suffix[0] == '-' && suffix.substring (1).containsOnly ("0123456789abcdef"));
}
} // namespace zuv::beatport
