/*
 * Keeps lower-cased search text and sort keys lined up, index by index, with a list of tracks,
 * redoing work only for records whose text changed. sync() compares each record with held copies
 * of its strings, first by buffer address and then by content. When a path is out of place it
 * carries entries over to their new positions, then has fill() rebuild the ones that still differ.
 * sortKey() makes its keys later, from slices of the text fill() stored.
 */
#include "browser/TrackTextCache.h"

#include "browser/CellTexts.h"
#include "browser/NaturalOrder.h"

namespace zuv
{
namespace
{
const void* bufferOf (const juce::String& s) noexcept
{
    return s.getCharPointer().getAddress();
}
} // namespace

bool TrackTextCache::sameText (juce::String& held, const void*& heldBuffer, const juce::String& current) noexcept
{
    if (heldBuffer == bufferOf (current))
        return true;

    // Equal text in another buffer (a tag written again unchanged): adopt that buffer, so the
    // next sync finds it by address.
    if (held == current)
    {
        held = current;
        heldBuffer = bufferOf (current);
        return true;
    }
    return false;
}

void TrackTextCache::fill (Entry& e, Buffers& b, const TrackEntry& t)
{
    e.path = t.path;
    e.title = t.title;
    e.artist = t.artist;
    e.album = t.album;
    e.genre = t.genre;
    b = { bufferOf (t.path), bufferOf (t.title), bufferOf (t.artist), bufferOf (t.album), bufferOf (t.genre) };

    // If the title is stored as "abc" and the artist as "de", search begins "abc de " and ends
    // starts with 3, 6. Each end is noted before the space is added, so the separator belongs to
    // no field.
    e.search.clear();
    const juce::String* fields[] = { &t.title, &t.artist, &t.album, &t.genre };
    for (size_t f = 0; f < 4; ++f)
    {
        natural::appendLowerCase (e.search, *fields[f]);
        e.ends[f] = (uint32_t) e.search.size();
        e.search.push_back (' ');
    }
    natural::appendLowerCase (e.search, cells::fileName (t.path));

    // Marks all four keys stale; their old strings stay until sortKey() clears and refills them.
    e.keysMade = 0;
}

void TrackTextCache::followMovedRecords (const std::vector<TrackEntry>& tracks)
{
    PathIndex previous;
    previous.reserve (entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        previous.emplace (entries[i].path, (int) i);

    std::vector<Entry> moved (tracks.size());
    std::vector<Buffers> movedBuffers (tracks.size(), Buffers {});
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto it = previous.find (tracks[i].path);
        if (it != previous.end())
        {
            moved[i] = std::move (entries[(size_t) it->second]);
            movedBuffers[i] = buffers[(size_t) it->second];
        }
    }
    entries = std::move (moved);
    buffers = std::move (movedBuffers);
}

void TrackTextCache::sync (const std::vector<TrackEntry>& tracks)
{
    // Taken before anything below resizes the entries.
    previousSize = entries.size();
    followedMoves = false;

    // Records are only ever appended, edited in place or erased (the rest keeping their order),
    // so a path out of place means records moved.
    const auto common = std::min (entries.size(), tracks.size());
    for (size_t i = 0; i < common; ++i)
    {
        if (! sameText (entries[i].path, buffers[i][0], tracks[i].path))
        {
            // With paths a, b, c held and b removed, slot 1 now wants c. Its entry moves there
            // from slot 2, keys included, and is not made again.
            followMovedRecords (tracks);
            followedMoves = true;
            break;
        }
    }
    // Without a move this only extends or trims the end: erasing the last record puts no path out
    // of place.
    entries.resize (tracks.size());
    buffers.resize (tracks.size(), Buffers {});

    changed.assign (tracks.size(), 0);
    refreshed = 0;
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        auto& e = entries[i];
        auto& b = buffers[i];
        const auto& t = tracks[i];
        if (sameText (e.path, b[0], t.path) && sameText (e.title, b[1], t.title) && sameText (e.artist, b[2], t.artist)
            && sameText (e.album, b[3], t.album) && sameText (e.genre, b[4], t.genre))
            continue;

        fill (e, b, t);
        changed[i] = 1;
        ++refreshed;
    }
}

const std::string& TrackTextCache::sortKey (int record, Field field) const
{
    const auto& e = entries[(size_t) record];
    const auto bit = (uint8_t) (1u << field);
    auto& key = e.keys[(size_t) field];

    if ((e.keysMade & bit) == 0)
    {
        // With ends 3 and 6, the artist starts at 4, just past the separator, and is 2 long.
        const size_t start = field == titleField ? 0 : e.ends[(size_t) field - 1] + 1;
        key.clear();
        natural::appendSortKey (key, std::string_view (e.search).substr (start, e.ends[(size_t) field] - start));
        e.keysMade |= bit;
    }
    return key;
}
} // namespace zuv
