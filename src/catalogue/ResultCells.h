#pragma once

#include "catalogue/Track.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The catalogue view's result table: its columns, the texts of its cells and the order of its
// rows. Pure functions, message thread or any.
namespace zuv::beatport::results
{
/** The column ids. */
namespace column
{
inline constexpr int preview = 1; ///< the preview icon, no heading
inline constexpr int title = 2;
inline constexpr int artist = 3;
inline constexpr int bpm = 4;
inline constexpr int key = 5;
inline constexpr int genre = 6;
inline constexpr int label = 7;
inline constexpr int time = 8;
} // namespace column

struct Column
{
    int id;
    const char* heading;
    int width, minimum, maximum;
    int flags; ///< juce::TableHeaderComponent::ColumnPropertyFlags
};

/** The eight columns in their order. The icon column can be moved and hidden but neither
    resized nor sorted; the others have the framework's default properties. */
extern const std::array<Column, 8> kColumns;

/** "Time": the length rounded to the nearest second as minutes, ":" and two-digit seconds,
    minutes never folded into hours (75 minutes read "75:00"); empty unless above 0. */
[[nodiscard]] juce::String timeText (int lengthMs);

/** "BPM": without decimals when whole, else with one; empty unless above 0. */
[[nodiscard]] juce::String bpmText (double bpm);

/** The text of a row's cell; empty for the icon column and an unknown id. */
[[nodiscard]] juce::String cellText (const Track& track, int columnId);

/** BPM and Time are right-aligned, every other column left; always vertically centred. */
[[nodiscard]] juce::Justification cellJustification (int columnId);

/** Sorts the rows stably by a column: its lower-cased text in natural order (runs of digits by
    value) for the text columns, the number for BPM and Time; all rows equal for any other id.
    Backwards reverses the order of unequal keys only, so rows with equal keys keep theirs. */
void sortRows (std::vector<Track>& rows, int columnId, bool forwards);
} // namespace zuv::beatport::results
