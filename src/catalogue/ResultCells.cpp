/*
 * Turns catalogue tracks into what a result table shows: the column set, the text and alignment of
 * a cell, and the row order. The functions share the column ids and keep no state between calls.
 * Sorting takes its text keys from cellText, so a text column sorts by what it shows, while the
 * numeric columns sort by the raw track values and not by their rounded text.
 */
#include "catalogue/ResultCells.h"

#include "common/ClockText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <numeric>

namespace zuv::beatport::results
{
namespace
{
using Header = juce::TableHeaderComponent;
constexpr int kIconFlags = Header::visible | Header::draggable | Header::appearsOnColumnMenu;
constexpr int kDefault = Header::defaultFlags;
} // namespace

const std::array<Column, 8> kColumns { {
    { column::preview, "", 30, 30, 30, kIconFlags },
    { column::title, "Title", 300, 80, 800, kDefault },
    { column::artist, "Artist", 200, 60, 500, kDefault },
    { column::bpm, "BPM", 56, 40, 90, kDefault },
    { column::key, "Key", 90, 40, 140, kDefault },
    { column::genre, "Genre", 130, 50, 300, kDefault },
    { column::label, "Label", 150, 50, 300, kDefault },
    { column::time, "Time", 56, 40, 90, kDefault },
} };

juce::String timeText (int lengthMs)
{
    if (lengthMs <= 0)
        return {};

    // Adding 500 before the integer division rounds to the nearest second: 89500 ms gives 90 and
    // reads "1:30", 89499 ms gives 89 and reads "1:29". The widening comes first so that the
    // addition cannot overflow an int.
    return minutesSecondsText (((juce::int64) lengthMs + 500) / 1000);
}

juce::String bpmText (double bpm)
{
    // Negated rather than written as bpm <= 0.0, so that NaN also gives an empty text.
    if (! (bpm > 0.0))
        return {};
    // 128.0 reads "128" and 127.5 reads "127.5"; 127.96 is not whole, so it is rounded but keeps
    // its decimal as "128.0".
    return bpm == std::floor (bpm) ? juce::String ((juce::int64) bpm) : juce::String (bpm, 1);
}

juce::String cellText (const Track& track, int columnId)
{
    switch (columnId)
    {
        case column::title:
            return track.title();
        case column::artist:
            return track.artists;
        case column::bpm:
            return bpmText (track.bpm);
        case column::key:
            return track.key;
        case column::genre:
            return track.genre;
        case column::label:
            return track.label;
        case column::time:
            return timeText (track.lengthMs);
        default:
            return {};
    }
}

juce::Justification cellJustification (int columnId)
{
    return columnId == column::bpm || columnId == column::time ? juce::Justification::centredRight
                                                               : juce::Justification::centredLeft;
}

void sortRows (std::vector<Track>& rows, int columnId, bool forwards)
{
    const bool numeric = columnId == column::bpm || columnId == column::time;
    const bool textual = columnId == column::title || columnId == column::artist || columnId == column::key
                         || columnId == column::genre || columnId == column::label;
    if (! numeric && ! textual)
        return; // no key: every row equal, the order stays

    // Each row's key once, then a stable sort of the positions by it.
    std::vector<juce::String> texts;
    std::vector<double> numbers;
    for (const auto& row : rows)
    {
        if (numeric)
            numbers.push_back (columnId == column::bpm ? row.bpm : (double) row.lengthMs);
        else
            texts.push_back (cellText (row, columnId).toLowerCase());
    }

    // Three-way result, negative, zero or positive, for two positions in the unsorted rows; only
    // the key vector that was filled above is read.
    const auto compare = [&] (size_t a, size_t b)
    {
        if (numeric)
            return numbers[a] < numbers[b] ? -1 : (numbers[b] < numbers[a] ? 1 : 0);
        return texts[a].compareNatural (texts[b]);
    };

    std::vector<size_t> order (rows.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    // Backwards swaps the operands instead of reversing the finished order, so equal keys are
    // still "not less" and stay as they were. BPMs 120, 128, 120 in rows 0, 1, 2 give 0, 2, 1
    // forwards and 1, 0, 2 backwards.
    std::stable_sort (order.begin(), order.end(),
                      [&] (size_t a, size_t b) { return forwards ? compare (a, b) < 0 : compare (b, a) < 0; });

    std::vector<Track> sorted;
    sorted.reserve (rows.size());
    // Each position occurs once in order, so no row is moved from twice.
    for (const auto i : order)
        sorted.push_back (std::move (rows[i]));
    rows = std::move (sorted);
}
} // namespace zuv::beatport::results
