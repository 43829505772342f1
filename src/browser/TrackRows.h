#pragma once

#include "app/MatchReference.h"
#include "browser/CellTexts.h"
#include "browser/TrackTextCache.h"
#include "library/Collection.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv
{
/** The rows of the browser's track table: which paths the current view shows, filtered by the
    search text and ordered by the sort column, with the texts of their cells. No component: the
    browser panel is the table's model and hands every call on to this.

    How a panel drives it:
    - getNumRows() is size(); paintCell reads record (row) (or cellText) and row (row).path.
    - The search box, sortOrderChanged, the sidebar's select and the match reference call the
      setters; the periodic refresh calls refresh(). Each takes the table's current selection and
      returns an Update: on Change::rows call table.updateContent() and then
      table.setSelectedRows (update.selection, juce::dontSendNotification) (every row whose path
      was selected before, so a path held by several rows selects them all); on Change::repaint
      repaint the table; on Change::none do nothing.
    - getSelectedPaths is pathsOf (table.getSelectedRows()), getDragSourceDescription is
      dragDescription (rows); a row's file for loading or revealing is file (row), which is
      empty for a path that is not absolute.

    Keeping up with the collection: refresh() rebuilds when the collection's change counter
    moved, incrementally (only records whose strings changed are lower-cased again, only rows
    whose keys changed are sorted again and merged into the rest). Those rebuilds come ten times a
    second while the collection's worker scans or analyses, so one that cost t ms lets the next
    wait 3t ms: rebuilding takes at most a quarter of the message thread. Every other call
    rebuilds at once, bringing in a change still waiting. Between a change and its rebuild the
    rows' record positions may be stale (removing tracks shifts records); record() checks them.

    Order: with no sort column (0) or "#" (1), the view's own order, reversed when not forwards.
    Otherwise by the column's key, equal keys keeping the view's order in both directions. Text
    columns (Title, Artist, Album, Genre, Key) compare lower-cased text in natural order (digit
    runs by value), numeric ones (BPM, Time, Match, Energy) numbers; a path the collection does
    not hold keys by its lower-cased file name, as text in a text column and as the number it
    begins with in a numeric one, so each column's comparison is one strict weak ordering.

    [message thread] The collection must outlive this. */
class TrackRows
{
public:
    /** Which paths become rows: the whole collection, the play history, a playlist or a music
        folder by index (the sidebar's kinds; any other kind shows nothing). */
    struct View
    {
        int kind = collectionView;
        int index = -1;

        static constexpr int collectionView = 0;
        static constexpr int historyView = 1;
        static constexpr int playlistView = 4;
        static constexpr int musicFolderView = 6;

        bool operator== (const View&) const = default;
    };

    /** One row: its path and the position of its record in the collection's tracks when the rows
        were built (-1 when the collection did not hold the path). */
    struct Row
    {
        juce::String path;
        int record = -1;
    };

    /** What the table has to do after a call. */
    enum class Change
    {
        none,    ///< nothing changed
        repaint, ///< the rows stay, what they show changed (the match reference)
        rows     ///< new rows: update the table's content and set the selection below
    };

    struct Update
    {
        Change change = Change::none;
        juce::SparseSet<int> selection; ///< with Change::rows: the rows to select now
    };

    /** A clock in milliseconds that only moves forward; the framework's high-resolution counter
        unless a test or benchmark puts its own in. */
    using Clock = std::function<double()>;

    explicit TrackRows (const Collection& collection, Clock clockMs = {});

    //==============================================================================
    // Changes. Each takes the table's selection as it is before the call.

    /** Shows another view, filtered and sorted as before. */
    Update setView (View view, const juce::SparseSet<int>& selected);
    /** Filters by a new search text. */
    Update setSearchText (const juce::String& text, const juce::SparseSet<int>& selected);
    /** Sorts by a column (an id of trackcolumn) in a direction. */
    Update setSort (int columnId, bool forwards, const juce::SparseSet<int>& selected);
    /** Takes a new match reference when it moved (matchReferenceMoved). Sorted by Match, the
        filtered rows are sorted again and nothing else is redone; otherwise the table repaints. */
    Update setMatchReference (const MatchReference& reference, const juce::SparseSet<int>& selected);
    /** Builds the rows now, whatever changed. */
    Update rebuild (const juce::SparseSet<int>& selected);
    /** The periodic check: rebuilds when the collection changed since the rows were built and
        the last rebuild's cost allows one now; else Change::none. */
    Update refresh (const juce::SparseSet<int>& selected);

    //==============================================================================
    // Rows.

    int size() const noexcept { return (int) order.size(); }
    /** The row at a display position, 0 <= row < size(). */
    const Row& row (int row) const noexcept { return sources[(size_t) order[(size_t) row]].row; }

    /** The record of a row, or null (no such row, or a path the collection does not hold). A
        row's record position is trusted only while the collection is unchanged since the rows
        were built, or when the record there still has the row's path; else the path is looked
        up again. */
    const TrackEntry* record (int row) const;

    /** The file of a row, for loading and revealing; empty for no such row or a path that is not
        absolute. */
    std::optional<juce::File> file (int row) const;

    /** The text of a cell (see cells::cellText); empty for no such row. */
    juce::String cellText (int row, int columnId) const;

    /** The paths of the selected rows in ascending row order, skipping rows past the end. */
    juce::StringArray pathsOf (const juce::SparseSet<int>& selected) const;

    /** The track drag description of the selected rows (paths it cannot carry left out). */
    juce::var dragDescription (const juce::SparseSet<int>& selected) const;

    //==============================================================================
    // State.

    View view() const noexcept { return currentView; }
    const juce::String& searchText() const noexcept { return search; }
    int sortColumn() const noexcept { return sortColumnId; }
    bool sortForwards() const noexcept { return forwards; }
    const MatchReference& matchReference() const noexcept { return reference; }
    /** The collection's change counter the rows were built at. */
    int builtAtChangeCount() const noexcept { return builtCounter; }
    /** True while a change of the collection waits for a rebuild. */
    bool changePending() const noexcept;

    /** How two displayed rows compare by the current sort column's key alone, ascending: -1, 0
        or 1 (the view's order then decides between equal keys). For checking the ordering; only
        while the collection is unchanged since the rows were built. */
    int compareKeys (int rowA, int rowB) const;

private:
    /** What a path the collection does not hold is searched and sorted by: its file name. On
        the heap, so that sort keys pointing into it survive the sources growing. */
    struct FileName
    {
        std::string lower; ///< lower-cased
        std::string key;   ///< its natural-order key
        double number = 0; ///< the number it begins with
    };

    struct Source
    {
        Row row;
        std::unique_ptr<FileName> name; ///< only while the collection does not hold the path
    };

    /** One row as the sort sees it. A text key's first 16 bytes ride along, so most
        comparisons never leave the array; the key itself is reached only on a tie there. */
    struct SortItem
    {
        uint64_t high = 0;         ///< text: key bytes 0..7, big-endian; number: its order-preserving bits
        uint64_t low = 0;          ///< text: key bytes 8..15
        const char* key = nullptr; ///< text: the whole key, held by the text cache, the key table or the source
        uint32_t keySize = 0;
        int32_t source = 0; ///< position in the view's order
    };

    struct SortSetting
    {
        int column = 0;
        bool forwards = true;
        MatchReference reference;
        bool operator== (const SortSetting&) const = default;
    };

    Update build (const juce::SparseSet<int>& selected, bool viewChanged, bool searchChanged);
    void refill (bool viewChanged);
    void refilter (bool searchChanged);
    void reorder (bool keysMayHaveMoved);
    void sortAll();
    bool sortIncrementally (bool keysMayHaveMoved);
    void setUnheldName (Source& source) const;

    bool isSorted() const noexcept;
    bool isTextColumn() const noexcept;
    SortItem makeItem (int source) const;
    const std::string& textKey (int source) const;
    int compareItemKeys (const SortItem& a, const SortItem& b) const;
    bool before (const SortItem& a, const SortItem& b) const;

    int currentRecordOf (const Row& r) const;
    void rememberSelection (const juce::SparseSet<int>& selected);
    juce::SparseSet<int> restoreSelection();

    const Collection& collection;
    Clock clock;
    TrackTextCache texts;

    View currentView;
    juce::String search;
    std::vector<std::string> terms;
    int sortColumnId = 0;
    bool forwards = true;
    MatchReference reference;

    bool built = false;
    int builtCounter = 0;
    double nextCollectionRebuildMs = 0.0;

    std::vector<Source> sources;            ///< the view's rows in its own order
    std::vector<uint8_t> fresh;             ///< per source: new, or its path, record or texts changed since the last build
    std::vector<uint8_t> passes;            ///< per source: passes the search
    std::vector<int32_t> filtered;          ///< sources that pass, in the view's order
    std::vector<int32_t> order;             ///< sources in display order
    std::vector<SortItem> items;            ///< while sorted by a column: the sort items in display order
    std::optional<SortSetting> itemsSorted; ///< what items are sorted by
    const void* itemsTextStorage = nullptr; ///< where the text cache was when items took their key pointers
    std::vector<uint8_t> kept;              ///< scratch for a sort that only places changed rows
    std::vector<SortItem> keptItems, changedItems, merged;
    std::vector<std::pair<uint64_t, uint32_t>> radixKeys, radixScratch; ///< scratch for sorting numbers

    std::vector<uint8_t> selectedRecords; ///< scratch for restoring a selection
    PathSet selectedAbsent;
};
} // namespace zuv
