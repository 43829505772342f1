/*
 * Produces the text of a track table cell from the row's record, path and column id. cellText
 * picks the formatter or field for the column. A null record is valid: the row still shows its
 * number and a title taken from the file name, and its other cells stay blank.
 */
#include "browser/CellTexts.h"

#include "analysis/KeyNames.h"
#include "common/ClockText.h"

#include <algorithm>
#include <cmath>

namespace zuv::cells
{
juce::String numberText (int row)
{
    return juce::String (row + 1);
}

juce::String bpmText (const TrackEntry* record)
{
    if (record == nullptr)
        return {};
    // A known BPM is shown even if the track is not marked analysed; an analysed track without one
    // stays blank.
    if (record->bpm > 0.0)
        return juce::String (record->bpm, 2);
    if (! record->analyzed)
        return "...";
    return {};
}

juce::String keyText (int key)
{
    if (key < 0 || key > 23)
        return {};
    return analysis::openKeyName (key) + "  " + analysis::keyName (key);
}

juce::String timeText (double durationSec)
{
    // Written as a negation so that NaN gives a blank as well as zero and negatives.
    if (! (durationSec > 0.0))
        return {};

    // Clamped so that a wild duration from a hand-edited file cannot overflow the conversion.
    return minutesSecondsText ((juce::int64) std::min (std::round (durationSec), 1.0e15));
}

juce::String fileName (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}

juce::String fileTitle (const juce::String& path)
{
    const auto name = fileName (path);
    // The last dot counts: "a.b.mp3" gives "a.b". Without a dot (-1), or with the last one in
    // front (0) as in ".mp3", the name is kept whole.
    const auto dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}

juce::String cellText (const TrackEntry* record, const juce::String& path, int row, int columnId)
{
    switch (columnId)
    {
        case trackcolumn::number:
            return numberText (row);
        case trackcolumn::title:
            return record != nullptr ? record->title : fileTitle (path);
        default:
            break;
    }

    // The columns below read the record, so number and title, which can do without it, are settled
    // first.
    if (record == nullptr)
        return {};

    switch (columnId)
    {
        case trackcolumn::artist:
            return record->artist;
        case trackcolumn::bpm:
            return bpmText (record);
        case trackcolumn::key:
            return keyText (record->key);
        case trackcolumn::time:
            return timeText (record->duration);
        case trackcolumn::album:
            return record->album;
        case trackcolumn::genre:
            return record->genre;
        default:
            return {};
    }
}
} // namespace zuv::cells
