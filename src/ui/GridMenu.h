#pragma once

#include "ui/Presenter.h"

#include <optional>

namespace zuv
{
/** The beat-grid menu of a deck panel's GRID button as data: its items for the deck as it is when
    the menu opens, the grid each tempo or position edit gives, and the tempo a typed answer to
    "Enter BPM..." gives. A grid is a tempo and the time of one downbeat; the deck panel stores
    what these return (the first beat folded into one bar). */
namespace gridmenu
{
enum Item
{
    bpmDouble = 1,
    bpmHalve,
    bpmUp,
    bpmDown,
    enterBpm,
    setMarker,
    earlier,
    later,
    analyse
};

struct Grid
{
    double bpm = 0.0;
    double firstBeatSec = 0.0;
};

/** The tempo edits' limits: doubling and halving stay within them, a typed tempo must lie in
    them; the 0.01 steps are not held to them. */
inline constexpr double kMinBpm = 20.0, kMaxBpm = 400.0;

/** The menu: its header with the tempo, the four tempo edits, "Enter BPM...", the marker and the
    two 5 ms moves, and "Analyze again". Without a track nothing is enabled; without a tempo only
    the items that need none. */
[[nodiscard]] std::vector<MenuItem> items (bool hasTrack, double bpm);

/** The grid a tempo edit or a move gives from (bpm, firstBeatSec); nothing for the other items
    and, as every one of them needs a tempo, when bpm is not above 0. */
[[nodiscard]] std::optional<Grid> edit (int item, double bpm, double firstBeatSec);

/** The tempo a typed text asks for: its leading number (whitespace skipped, "128.5 bpm" reads
    128.5) when it lies within 20..400; nothing otherwise. */
[[nodiscard]] std::optional<double> typedBpm (const juce::String& text);
} // namespace gridmenu
} // namespace zuv
