#include "browser/TrackRows.h"

#include "analysis/KeyNames.h"
#include "autodj/Match.h"
#include "browser/NaturalOrder.h"
#include "browser/RowSelection.h"
#include "browser/SearchTerms.h"
#include "browser/TrackDrag.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zuv
{
namespace
{
bool sameText (const juce::String& a, const juce::String& b) noexcept
{
    return a.getCharPointer().getAddress() == b.getCharPointer().getAddress() || a == b;
}

/** Bits of a number whose unsigned order is the number's order; NaN counts as 0 and -0 as +0,
    so that equal numbers give equal bits and the order stays strict weak. */
uint64_t orderedBits (double v) noexcept
{
    if (std::isnan (v))
        v = 0.0;
    v += 0.0;
    const auto bits = std::bit_cast<uint64_t> (v);
    constexpr uint64_t sign = 1ull << 63;
    return (bits & sign) != 0 ? ~bits : bits | sign;
}

/** Eight bytes of a key from start, big-endian, zero-padded. Where two keys' padded prefixes
    differ they order the keys as the whole keys do; where they agree the keys decide. */
uint64_t bytesOf (const std::string& key, size_t start) noexcept
{
    uint64_t p = 0;
    for (size_t i = start; i < start + 8; ++i)
        p = (p << 8) | (i < key.size() ? (uint8_t) key[i] : 0u);
    return p;
}

/** The Key column's keys: the Open Key name padded with "0" to three characters, "zzz" for no
    key (index 24), so tracks without a key come last in ascending order. */
const std::string& keyColumnKey (int key)
{
    static const auto table = []
    {
        std::array<std::string, 25> keys;
        for (int k = 0; k < 24; ++k)
            keys[(size_t) k] = natural::sortKey (analysis::openKeyName (k).paddedLeft ('0', 3).toStdString());
        keys[24] = natural::sortKey ("zzz");
        return keys;
    }();
    return table[(size_t) (key >= 0 && key < 24 ? key : 24)];
}

TrackTextCache::Field fieldOf (int column) noexcept
{
    switch (column)
    {
        case trackcolumn::artist:
            return TrackTextCache::artistField;
        case trackcolumn::album:
            return TrackTextCache::albumField;
        case trackcolumn::genre:
            return TrackTextCache::genreField;
        default:
            return TrackTextCache::titleField;
    }
}
} // namespace

TrackRows::TrackRows (const Collection& c, Clock clockMs)
    : collection (c)
    , clock (clockMs ? std::move (clockMs) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); }))
{
}

//==============================================================================
TrackRows::Update TrackRows::setView (View v, const juce::SparseSet<int>& selected)
{
    const bool changed = ! (v == currentView);
    currentView = v;
    return build (selected, changed, false);
}

TrackRows::Update TrackRows::setSearchText (const juce::String& text, const juce::SparseSet<int>& selected)
{
    search = text;
    auto next = search::terms (text);
    const bool changed = next != terms;
    terms = std::move (next);
    return build (selected, false, changed);
}

TrackRows::Update TrackRows::setSort (int columnId, bool sortForwards, const juce::SparseSet<int>& selected)
{
    sortColumnId = columnId;
    forwards = sortForwards;
    return build (selected, false, false);
}

TrackRows::Update TrackRows::setMatchReference (const MatchReference& next, const juce::SparseSet<int>& selected)
{
    if (! matchReferenceMoved (reference, next))
        return {};

    reference = next;
    if (sortColumnId == trackcolumn::match)
        return build (selected, false, false);
    return { Change::repaint, {} };
}

TrackRows::Update TrackRows::rebuild (const juce::SparseSet<int>& selected)
{
    itemsSorted.reset();
    return build (selected, true, true);
}

TrackRows::Update TrackRows::refresh (const juce::SparseSet<int>& selected)
{
    if (! changePending())
        return {};

    // A costly rebuild lets the next one wait three times as long, so rebuilding after the
    // collection's changes takes at most a quarter of the message thread.
    if (built && clock() < nextCollectionRebuildMs)
        return {};

    return build (selected, false, false);
}

bool TrackRows::changePending() const noexcept
{
    return ! built || collection.getChangeCounter() != builtCounter;
}

//==============================================================================
TrackRows::Update TrackRows::build (const juce::SparseSet<int>& selected, bool viewChanged, bool searchChanged)
{
    const double start = clock();
    const int counter = collection.getChangeCounter();
    const bool collectionMoved = ! built || counter != builtCounter;
    viewChanged = viewChanged || ! built;

    rememberSelection (selected);

    if (collectionMoved)
        texts.sync (collection.tracks);

    if (collectionMoved || viewChanged)
        refill (viewChanged);
    else
        fresh.assign (sources.size(), 0);

    if (collectionMoved || viewChanged || searchChanged)
        refilter (viewChanged || searchChanged);

    if (viewChanged)
        itemsSorted.reset();
    reorder (collectionMoved);

    built = true;
    builtCounter = counter;

    Update update { Change::rows, restoreSelection() };

    const double end = clock();
    nextCollectionRebuildMs = end + 3.0 * std::max (0.0, end - start);
    return update;
}

void TrackRows::setUnheldName (Source& s) const
{
    auto name = std::make_unique<FileName>();
    name->lower = natural::lowerCase (cells::fileName (s.row.path));
    name->key = natural::sortKey (name->lower);
    name->number = juce::String::fromUTF8 (name->lower.data(), (int) name->lower.size()).getDoubleValue();
    s.name = std::move (name);
}

void TrackRows::refill (bool viewChanged)
{
    const auto& tracks = collection.tracks;
    const auto oldCount = sources.size();
    const auto& changedTexts = texts.changedMarks();
    size_t count = 0;

    // Each position is compared with what it held before and only rewritten where it differs, so
    // an unchanged row costs a pointer comparison and a position whose path, record or texts
    // changed is marked fresh (its sort key and search hit are worked out again).
    fresh.clear();
    const auto place = [&] (const juce::String& path, int record)
    {
        if (count == sources.size())
            sources.emplace_back();

        auto& s = sources[count];
        const bool samePath = count < oldCount && sameText (s.row.path, path);
        const bool same = ! viewChanged && samePath && s.row.record == record
                          && (record < 0 || changedTexts[(size_t) record] == 0);

        if (! samePath)
            s.row.path = path;
        if (record < 0 && (! samePath || s.name == nullptr))
            setUnheldName (s);
        else if (record >= 0)
            s.name.reset();
        s.row.record = record;

        fresh.push_back (same ? 0 : 1);
        ++count;
    };

    // A playlist or the history names paths; the record a position had is reused while that
    // position still holds the path and the record there still has it.
    const auto recordOf = [&] (const juce::String& path, size_t position)
    {
        if (position < oldCount)
        {
            const auto& before = sources[position].row;
            if (before.record >= 0 && before.record < (int) tracks.size() && sameText (before.path, path)
                && sameText (tracks[(size_t) before.record].path, path))
                return before.record;
        }
        return collection.indexOf (path);
    };

    const auto& v = currentView;
    if (v.kind == View::collectionView)
    {
        // While no record moved, the positions the rows had still hold their paths (the text
        // cache has just compared them all): only the new records and the changed texts count.
        if (! viewChanged && ! texts.recordsMovedAtLastSync() && oldCount == texts.sizeBeforeLastSync()
            && oldCount <= tracks.size())
        {
            fresh.assign (changedTexts.begin(), changedTexts.begin() + (std::ptrdiff_t) oldCount);
            count = oldCount;
        }
        for (size_t i = count; i < tracks.size(); ++i)
            place (tracks[i].path, (int) i);
    }
    else if (v.kind == View::musicFolderView)
    {
        if (v.index >= 0 && v.index < collection.musicFolders.size())
        {
            const auto folder = collection.musicFolders[v.index];
            for (size_t i = 0; i < tracks.size(); ++i)
                if (isUnder (tracks[i].path, folder))
                    place (tracks[i].path, (int) i);
        }
    }
    else if (v.kind == View::playlistView || v.kind == View::historyView)
    {
        const juce::StringArray* list = nullptr;
        if (v.kind == View::historyView)
            list = &collection.history;
        else if (v.index >= 0 && v.index < (int) collection.playlists.size())
            list = &collection.playlists[(size_t) v.index].paths;

        if (list != nullptr)
            for (int j = 0; j < list->size(); ++j)
                place ((*list)[j], recordOf ((*list)[j], (size_t) j));
    }

    sources.resize (count);
}

void TrackRows::refilter (bool everyRow)
{
    const auto oldCount = passes.size();
    passes.resize (sources.size());

    for (size_t i = 0; i < sources.size(); ++i)
    {
        if (terms.empty())
        {
            passes[i] = 1;
            continue;
        }
        if (! everyRow && ! fresh[i] && i < oldCount)
            continue;

        const auto& s = sources[i];
        const auto text = s.row.record >= 0 ? texts.searchText (s.row.record) : std::string_view (s.name->lower);
        passes[i] = search::matchesAll (text, terms) ? 1 : 0;
    }

    filtered.clear();
    for (size_t i = 0; i < sources.size(); ++i)
        if (passes[i])
            filtered.push_back ((int32_t) i);
}

//==============================================================================
bool TrackRows::isSorted() const noexcept
{
    return sortColumnId >= trackcolumn::title && sortColumnId <= trackcolumn::energy;
}

bool TrackRows::isTextColumn() const noexcept
{
    switch (sortColumnId)
    {
        case trackcolumn::title:
        case trackcolumn::artist:
        case trackcolumn::key:
        case trackcolumn::album:
        case trackcolumn::genre:
            return true;
        default:
            return false;
    }
}

const std::string& TrackRows::textKey (int source) const
{
    const auto& s = sources[(size_t) source];
    if (s.row.record < 0)
        return s.name->key;
    if (sortColumnId == trackcolumn::key)
        return keyColumnKey (collection.tracks[(size_t) s.row.record].key);
    return texts.sortKey (s.row.record, fieldOf (sortColumnId));
}

TrackRows::SortItem TrackRows::makeItem (int source) const
{
    SortItem item;
    item.source = source;

    if (isTextColumn())
    {
        const auto& key = textKey (source);
        item.high = bytesOf (key, 0);
        item.low = bytesOf (key, 8);
        item.key = key.data();
        item.keySize = (uint32_t) key.size();
        return item;
    }

    const auto& s = sources[(size_t) source];
    double value = 0.0;
    if (s.row.record < 0)
        value = s.name->number;
    else
    {
        const auto& t = collection.tracks[(size_t) s.row.record];
        switch (sortColumnId)
        {
            case trackcolumn::bpm:
                value = t.bpm;
                break;
            case trackcolumn::time:
                value = t.duration;
                break;
            case trackcolumn::energy:
                value = t.energy;
                break;
            case trackcolumn::match:
                // Negative, so that ascending puts the best matches first and unrated rows last.
                value = reference.valid && t.analyzed ? -match::score (reference.key, reference.bpm, t.key, t.bpm) : 1.0;
                break;
            default:
                break;
        }
    }
    item.high = orderedBits (value);
    return item;
}

int TrackRows::compareItemKeys (const SortItem& a, const SortItem& b) const
{
    if (a.high != b.high)
        return a.high < b.high ? -1 : 1;
    if (a.low != b.low)
        return a.low < b.low ? -1 : 1;
    if (a.keySize == b.keySize && a.keySize <= 16)
        return 0;

    const int c = std::string_view (a.key, a.keySize).compare (std::string_view (b.key, b.keySize));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool TrackRows::before (const SortItem& a, const SortItem& b) const
{
    const int c = compareItemKeys (a, b);
    if (c != 0)
        return forwards ? c < 0 : c > 0;
    return a.source < b.source;
}

void TrackRows::sortAll()
{
    items.clear();
    items.reserve (filtered.size());
    for (const auto s : filtered)
        items.push_back (makeItem (s));

    if (isTextColumn())
    {
        // Equal keys fall back on the view's order, so this is the stable sort of the view's rows.
        std::sort (items.begin(), items.end(), [this] (const SortItem& a, const SortItem& b) { return before (a, b); });
        return;
    }

    // A number's key is its 64 bits alone: a stable radix sort of the rows in the view's order,
    // a byte at a time from the lowest, gives the same order without comparing.
    const auto n = items.size();
    radixKeys.resize (n);
    radixScratch.resize (n);
    for (size_t i = 0; i < n; ++i)
        radixKeys[i] = { forwards ? items[i].high : ~items[i].high, (uint32_t) i };

    for (int shift = 0; shift < 64; shift += 8)
    {
        std::array<uint32_t, 257> starts {};
        for (const auto& k : radixKeys)
            ++starts[((k.first >> shift) & 0xffu) + 1];
        if (std::any_of (starts.begin(), starts.end(), [n] (uint32_t count) { return count == n; }))
            continue; // every row has the same byte here
        for (size_t b = 1; b < starts.size(); ++b)
            starts[b] += starts[b - 1];
        for (const auto& k : radixKeys)
            radixScratch[starts[(k.first >> shift) & 0xffu]++] = k;
        radixKeys.swap (radixScratch);
    }

    merged.resize (n);
    for (size_t i = 0; i < n; ++i)
        merged[i] = items[radixKeys[i].second];
    items.swap (merged);
}

bool TrackRows::sortIncrementally (bool keysMayHaveMoved)
{
    // A row keeps its place among the others when it still passes, its position holds the same
    // path, record and texts, and (for keys read from a record's numbers) its key is unchanged:
    // those rows are still in order. The rest are sorted alone and merged in.
    const bool recheckNumbers = keysMayHaveMoved
                                && ! (sortColumnId == trackcolumn::title || sortColumnId == trackcolumn::artist
                                      || sortColumnId == trackcolumn::album || sortColumnId == trackcolumn::genre);

    kept.assign (sources.size(), 0);
    keptItems.clear();
    for (const auto& item : items)
    {
        const auto s = (size_t) item.source;
        if (s >= sources.size() || ! passes[s] || fresh[s])
            continue;
        if (recheckNumbers && sources[s].row.record >= 0 && makeItem ((int) s).high != item.high)
            continue;
        keptItems.push_back (item);
        kept[s] = 1;
    }

    // Growing the text cache may have moved the keys the kept items point at.
    if (isTextColumn() && texts.storage() != itemsTextStorage)
        for (auto& item : keptItems)
            item.key = textKey (item.source).data();

    changedItems.clear();
    for (const auto s : filtered)
    {
        if (kept[(size_t) s])
            continue;
        changedItems.push_back (makeItem (s));
        if (changedItems.size() > filtered.size() / 4 + 64)
            return false;
    }

    const auto less = [this] (const SortItem& a, const SortItem& b) { return before (a, b); };
    std::sort (changedItems.begin(), changedItems.end(), less);

    merged.clear();
    merged.reserve (filtered.size());
    auto from = keptItems.begin();
    for (const auto& c : changedItems)
    {
        const auto at = std::lower_bound (from, keptItems.end(), c, less);
        merged.insert (merged.end(), from, at);
        merged.push_back (c);
        from = at;
    }
    merged.insert (merged.end(), from, keptItems.end());
    items.swap (merged);
    return true;
}

void TrackRows::reorder (bool keysMayHaveMoved)
{
    if (! isSorted())
    {
        items.clear();
        itemsSorted.reset();
        order = filtered;
        if (! forwards)
            std::reverse (order.begin(), order.end());
        return;
    }

    const SortSetting setting { sortColumnId, forwards, sortColumnId == trackcolumn::match ? reference : MatchReference {} };
    if (! (itemsSorted == setting) || ! sortIncrementally (keysMayHaveMoved))
        sortAll();
    itemsSorted = setting;
    itemsTextStorage = texts.storage();

    order.resize (items.size());
    for (size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].source;
}

//==============================================================================
int TrackRows::currentRecordOf (const Row& r) const
{
    const auto& tracks = collection.tracks;
    const bool inRange = r.record >= 0 && r.record < (int) tracks.size();

    if (built && collection.getChangeCounter() == builtCounter)
        return inRange ? r.record : -1;

    if (inRange && sameText (tracks[(size_t) r.record].path, r.path))
        return r.record;
    return collection.indexOf (r.path);
}

const TrackEntry* TrackRows::record (int r) const
{
    if (r < 0 || r >= size())
        return nullptr;
    const int i = currentRecordOf (row (r));
    return i >= 0 ? &collection.tracks[(size_t) i] : nullptr;
}

std::optional<juce::File> TrackRows::file (int r) const
{
    if (r < 0 || r >= size())
        return std::nullopt;
    return fileForTrackPath (row (r).path);
}

juce::String TrackRows::cellText (int r, int columnId) const
{
    if (r < 0 || r >= size())
        return {};
    return cells::cellText (record (r), row (r).path, r, columnId);
}

juce::StringArray TrackRows::pathsOf (const juce::SparseSet<int>& selected) const
{
    juce::StringArray paths;
    selection::forEachRow (selected, size(), [&] (int r) { paths.add (row (r).path); });
    return paths;
}

juce::var TrackRows::dragDescription (const juce::SparseSet<int>& selected) const
{
    return trackDragDescription (pathsOf (selected));
}

int TrackRows::compareKeys (int rowA, int rowB) const
{
    if (! isSorted())
        return 0;
    return compareItemKeys (makeItem (order[(size_t) rowA]), makeItem (order[(size_t) rowB]));
}

//==============================================================================
void TrackRows::rememberSelection (const juce::SparseSet<int>& selected)
{
    // By record where the collection holds the path (one mark per record, so every row of the
    // path finds it), by path otherwise; the rows' record positions are checked first, since
    // the collection may have changed since they were built.
    selectedRecords.clear();
    selectedAbsent.clear();
    if (selected.isEmpty() || size() == 0)
        return;

    selectedRecords.assign (collection.tracks.size(), 0);
    selection::forEachRow (selected, size(),
                           [this] (int r)
                           {
                               const auto& rowAt = row (r);
                               const int i = currentRecordOf (rowAt);
                               if (i >= 0)
                                   selectedRecords[(size_t) i] = 1;
                               else
                                   selectedAbsent.insert (rowAt.path);
                           });
}

juce::SparseSet<int> TrackRows::restoreSelection()
{
    if (selectedRecords.empty() && selectedAbsent.empty())
        return {};

    std::vector<int> rows;
    for (int i = 0; i < size(); ++i)
    {
        const auto& r = row (i);
        const bool held = r.record >= 0 && (size_t) r.record < selectedRecords.size() && selectedRecords[(size_t) r.record] != 0;
        if (held || (! selectedAbsent.empty() && selectedAbsent.count (r.path) > 0))
            rows.push_back (i);
    }

    selectedRecords.clear();
    selectedAbsent.clear();
    return selection::fromSortedRows (rows);
}
} // namespace zuv
