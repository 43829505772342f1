#pragma once

#include "library/TrackEntry.h"

#include <juce_core/juce_core.h>

// The track table's columns and the texts of its cells. Pure: a row is its path and its record in
// the collection (null when the collection does not hold the path).
namespace zuv
{
/** The table's column ids. */
namespace trackcolumn
{
inline constexpr int number = 1; ///< "#"
inline constexpr int title = 2;
inline constexpr int artist = 3;
inline constexpr int bpm = 4;
inline constexpr int key = 5;
inline constexpr int time = 6;
inline constexpr int album = 7;
inline constexpr int genre = 8;
inline constexpr int match = 9;   ///< drawn as a bar, no text
inline constexpr int energy = 10; ///< drawn as a number and segments, no text
} // namespace trackcolumn

namespace cells
{
/** "#": the row's position from 1. */
[[nodiscard]] juce::String numberText (int row);

/** "BPM": the tempo with two decimals when above 0, "..." while the track is not analysed, empty
    for an analysed track without a tempo and for a path the collection does not hold. */
[[nodiscard]] juce::String bpmText (const TrackEntry* record);

/** "Key": the Open Key name, two spaces and the key's name ("1m  Am"); empty without a key. */
[[nodiscard]] juce::String keyText (int key);

/** "Time": whole seconds (halves away from zero) as minutes, ":" and two-digit seconds, minutes
    never wrapped into hours (3725 s is "62:05"); empty unless above 0. */
[[nodiscard]] juce::String timeText (double durationSec);

/** The last element of a path: the file's name with its extension. */
[[nodiscard]] juce::String fileName (const juce::String& path);

/** The file's name without its extension, as a path the collection does not hold is titled. */
[[nodiscard]] juce::String fileTitle (const juce::String& path);

/** The text of a row's cell for the text columns; empty for the Match and Energy columns, which
    draw, and for every column but "#" and "Title" of a path the collection does not hold. */
[[nodiscard]] juce::String cellText (const TrackEntry* record, const juce::String& path, int row, int columnId);
} // namespace cells
} // namespace zuv
