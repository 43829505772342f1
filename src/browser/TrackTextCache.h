#pragma once

#include "library/TrackEntry.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zuv
{
/** The browser's lower-cased texts of every collection record: the search text (title, artist,
    album, genre and file name) and, made when first asked for, the natural-order sort keys of the
    four tag columns. Entry i belongs to record i of the collection as of the last sync.

    sync() keeps an entry while its record's strings are the very strings it copied: a held
    juce::String copy shares its text's buffer, so an unchanged record costs five pointer
    comparisons, and because the copy keeps the buffer alive its address cannot come back for a
    new text. Only new or edited records are lower-cased again. When records moved (some were
    removed), entries follow their paths.

    [message thread] Read while the collection is unchanged since the last sync. */
class TrackTextCache
{
public:
    /** The four tag fields, in the order of the search text. */
    enum Field
    {
        titleField,
        artistField,
        albumField,
        genreField
    };

    /** Brings the entries in line with the records. */
    void sync (const std::vector<TrackEntry>& tracks);

    /** One mark per record of the last sync: 1 when its entry was made afresh then (a new record,
        or one whose strings changed); a record that only moved keeps its entry and mark 0. */
    const std::vector<uint8_t>& changedMarks() const noexcept { return changed; }

    /** How many entries the last sync made afresh. */
    int refreshedCount() const noexcept { return refreshed; }

    /** True when at the last sync records had moved (some were removed before them), false when
        every record kept its position; the number of records before that sync. */
    bool recordsMovedAtLastSync() const noexcept { return followedMoves; }
    size_t sizeBeforeLastSync() const noexcept { return previousSize; }

    size_t size() const noexcept { return entries.size(); }

    /** Where the entries are stored: while it stays the same, keys of unchanged entries stay
        where they are. */
    const void* storage() const noexcept { return entries.data(); }

    /** The record's lower-cased search text. */
    std::string_view searchText (int record) const noexcept { return entries[(size_t) record].search; }

    /** The natural-order sort key of one lower-cased tag field. */
    const std::string& sortKey (int record, Field field) const;

private:
    struct Entry
    {
        juce::String path, title, artist, album, genre;
        std::string search;              ///< lower-cased "title artist album genre filename"
        std::array<uint32_t, 4> ends {}; ///< where each field ends in search
        mutable std::array<std::string, 4> keys;
        mutable uint8_t keysMade = 0; ///< one bit per field
    };

    /** The buffers of an entry's five strings, kept apart from the entries so that checking a
        record touches 40 contiguous bytes besides the record. */
    using Buffers = std::array<const void*, 5>;

    static bool sameText (juce::String& held, const void*& heldBuffer, const juce::String& current) noexcept;
    static void fill (Entry& e, Buffers& buffers, const TrackEntry& t);
    void followMovedRecords (const std::vector<TrackEntry>& tracks);

    std::vector<Entry> entries;
    std::vector<Buffers> buffers;
    std::vector<uint8_t> changed;
    int refreshed = 0;
    bool followedMoves = false;
    size_t previousSize = 0;
};
} // namespace zuv
