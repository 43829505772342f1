/*
 * Builds the rows of the beat-grid menu and turns the answer back into numbers, keeping no state
 * between calls. The ids that items gives its rows are the ones edit switches on, so a chosen id
 * can go straight into edit. The rows that are not plain arithmetic on the grid come back from
 * edit as nothing and are left to the caller, which can pass a typed tempo through typedBpm.
 */
#include "ui/GridMenu.h"

#include <algorithm>

namespace zuv::gridmenu
{
std::vector<MenuItem> items (bool hasTrack, double bpm)
{
    const bool tempo = hasTrack && bpm > 0.0;
    const auto header = "Beat grid  " + (bpm > 0.0 ? juce::String (bpm, 2) + " BPM" : juce::String ("(no tempo)"));
    return {
        MenuItem::header (header),
        MenuItem::item (bpmDouble, "BPM x2", tempo),
        MenuItem::item (bpmHalve, "BPM / 2", tempo),
        MenuItem::item (bpmUp, "BPM +0.01", tempo),
        MenuItem::item (bpmDown, "BPM -0.01", tempo),
        MenuItem::item (enterBpm, "Enter BPM...", hasTrack),
        MenuItem::separatorLine(),
        MenuItem::item (setMarker, "Set beat marker here", hasTrack),
        MenuItem::item (earlier, "Move grid 5 ms earlier", tempo),
        MenuItem::item (later, "Move grid 5 ms later", tempo),
        MenuItem::separatorLine(),
        MenuItem::item (analyse, "Analyze again", hasTrack),
    };
}

std::optional<Grid> edit (int item, double bpm, double firstBeatSec)
{
    // The negated comparison also turns away NaN, which a plain bpm <= 0.0 test would let through.
    if (! (bpm > 0.0))
        return std::nullopt;

    switch (item)
    {
        case bpmDouble:
            // 250 doubles to 500 and is held at 400. The first beat stays put, so the grid
            // stretches or shrinks around that downbeat.
            return Grid { std::clamp (2.0 * bpm, kMinBpm, kMaxBpm), firstBeatSec };
        case bpmHalve:
            return Grid { std::clamp (bpm / 2.0, kMinBpm, kMaxBpm), firstBeatSec };
        case bpmUp:
            return Grid { bpm + 0.01, firstBeatSec };
        case bpmDown:
            return Grid { bpm - 0.01, firstBeatSec };
        case earlier:
            return Grid { bpm, firstBeatSec - 0.005 };
        case later:
            return Grid { bpm, firstBeatSec + 0.005 };
        default:
            return std::nullopt;
    }
}

std::optional<double> typedBpm (const juce::String& text)
{
    // The framework's reading skips leading whitespace and stops at the first character that
    // cannot continue the number; a text without one reads 0.
    const double v = text.getDoubleValue();
    // Both limits are accepted. Text without a number reads 0 and fails the lower limit, so it
    // needs no test of its own.
    if (v >= kMinBpm && v <= kMaxBpm)
        return v;
    return std::nullopt;
}
} // namespace zuv::gridmenu
