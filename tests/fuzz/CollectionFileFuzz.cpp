// Feeds arbitrary bytes to the collection file reader. Whatever it accepts must survive a round
// trip: written again and read back, it gives the same collection.
#include "library/CollectionFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The vector holds exactly size bytes, so a read past the end leaves its allocation, where a
    // memory checker can see it.
    const std::vector<uint8_t> bytes (data, data + size);
    zuv::collectionfile::Contents first;
    // Refusing the input is a valid result and ends the run; only accepted input goes on to be
    // compared.
    if (! zuv::collectionfile::fromXmlBytes (bytes.data(), bytes.size(), first))
        return 0;

    const auto text = zuv::collectionfile::toXml (first.folders, first.tracks, first.playlists);
    zuv::collectionfile::Contents second;
    // Here a refusal is a failure, because this text came from toXml and not from the fuzzer.
    if (! zuv::collectionfile::fromXmlBytes (text.data(), text.size(), second))
        __builtin_trap();

    // The counts must match before the loops below, which index second with positions counted from
    // first.
    if (second.folders != first.folders || second.tracks.size() != first.tracks.size()
        || second.playlists.size() != first.playlists.size())
        __builtin_trap();

    for (size_t i = 0; i < first.tracks.size(); ++i)
    {
        const auto& a = first.tracks[i];
        const auto& b = second.tracks[i];
        // Values must match exactly, with no tolerance, so a number that lost digits when written
        // would trap here.
        if (a.path != b.path || a.title != b.title || a.artist != b.artist || a.album != b.album || a.genre != b.genre
            || a.analyzed != b.analyzed || a.bpm != b.bpm || a.duration != b.duration || a.key != b.key || a.energy != b.energy
            || a.playCount != b.playCount || a.added != b.added || a.cue != b.cue || a.sections.size() != b.sections.size())
            __builtin_trap();
    }

    for (size_t i = 0; i < first.playlists.size(); ++i)
        if (first.playlists[i].name != second.playlists[i].name || first.playlists[i].paths != second.playlists[i].paths)
            __builtin_trap();
    return 0;
}
