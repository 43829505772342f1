#pragma once

#include "app/Parameters.h"

#include <array>
#include <cstddef>

class QuibeProcessor;

// The deck rules that the block callback, the processor's operations and timer, the interface,
// the browser and the Auto DJ all apply: who follows a tempo source, the tempo a deck plays at,
// loop lengths and the parameters' raw values. Pure functions over plain values, so each rule
// has one home and one table of tests; readTempoView is the one place that gathers the values
// from the processor.
namespace zuv
{
/** The deck a deck number means: 1 (deck B) for any number above 0, else 0 (deck A). */
[[nodiscard]] constexpr size_t deckIndex (int deck) noexcept
{
    return deck > 0 ? 1u : 0u;
}

//==============================================================================
// Parameters' raw values [any thread: relaxed loads of the tree's atomics].

/** A deck control's raw value in its own units; its default when the pointer is missing. */
[[nodiscard]] float readDeckParam (const DeckParamValues& values, DeckParam param) noexcept;

/** A global control's raw value in its own units; its default when the pointer is missing. */
[[nodiscard]] float readGlobalParam (const GlobalParamValues& values, GlobalParam param) noexcept;

/** The deck's "tempoRange" choice as an index into kTempoRanges: truncated, clamped to 0..3. */
[[nodiscard]] int tempoRangeIndex (const DeckParamValues& values) noexcept;

/** The ratio the deck's tempo fader gives: tempoRatioFor ("tempo", "tempoRange"). */
[[nodiscard]] double faderTempoRatio (const DeckParamValues& values) noexcept;

/** The fader position that gives ratio in a range (index clamped to 0..3), clamped to -1..+1 and
    taken in single precision: the inverse of tempoRatioFor within the range's reach. */
[[nodiscard]] float faderForRatio (double ratio, int rangeIndex) noexcept;

//==============================================================================
// Loops.

/** The loop-size index range; a new processor starts at 7 (4 beats). */
inline constexpr int kMaxLoopSizeIndex = 10;
inline constexpr int kDefaultLoopSizeIndex = 7;

/** The length of loops and beat jumps in beats for a loop-size index: 2^(index - 5), so index 0
    is 1/32 beat, 5 one beat and 10 is 32 beats. */
[[nodiscard]] double loopBeats (int loopSizeIndex) noexcept;

//==============================================================================
// Nudging.

/** The speed offset while a nudge is held (a nudge button or a momentary mapping): the deck plays
    at speed x (1 - kNudge) nudged down, x (1 + kNudge) nudged up. */
inline constexpr float kNudge = 0.04f;

//==============================================================================
// Tempo following.

/** One deck as the tempo rules read it. */
struct DeckTempoView
{
    bool synced = false;      ///< the deck's sync switch
    bool hasTrack = false;    ///< its record holds a track
    double bpm = 0.0;         ///< its record's grid tempo, 0 none
    bool playing = false;     ///< its engine plays (which following a tempo does not ask)
    double engineRatio = 1.0; ///< the tempo ratio its engine published for the last block
    double faderRatio = 1.0;  ///< the ratio its tempo fader gives
};

/** Both decks and the switches the tempo rules read, taken together once. */
struct TempoView
{
    bool linkOn = false;
    int master = -1; ///< the tempo-master deck, -1 none
    std::array<DeckTempoView, 2> decks;
};

/** Whether a deck's engine is told to follow a sync source (the block callback's sync control):
    with Link on when the deck is synced or is the tempo master, since both follow the session;
    with Link off when it is synced and the other deck is the tempo master. The engine then
    follows only while its source has a tempo. [any thread] */
[[nodiscard]] constexpr bool syncControlOn (bool linkOn, bool synced, int master, int deck) noexcept
{
    return linkOn ? (synced || master == deck) : (synced && master == 1 - deck);
}

/** Whether a sync source sets the deck's tempo: its sync control is on and there is a tempo to
    follow. With Link on the deck itself must hold a track with a tempo (the session's tempo is
    then shared with it); with Link off the other deck, its source, must hold one. Whether
    either deck plays does not matter: a stopped source still has its tempo. */
[[nodiscard]] bool followsTempoSource (const TempoView& view, int deck) noexcept;

/** The deck whose tempo fader sets the session tempo: with Link on, the tempo master when it is
    not synced and holds a track with a tempo; -1 none. */
[[nodiscard]] int linkLeader (const TempoView& view) noexcept;

/** Whether the deck's tempo fader follows its engine instead of setting the tempo: the deck follows
    a tempo source and is not the Link leader, whose fader sets the session tempo. The processor's
    timer then moves the fader to the engine's ratio, and the deck panel disables it. */
[[nodiscard]] bool tempoFaderFollowsEngine (const TempoView& view, int deck) noexcept;

/** The tempo ratio a deck plays at: its engine's while it follows a tempo source, else its tempo
    fader's (which the engine takes from the next block on, so no block has to run first). */
[[nodiscard]] double effectiveTempoRatio (const TempoView& view, int deck) noexcept;

/** The tempo a deck plays at in bpm: its grid tempo times the effective ratio; 0 when the deck has
    no grid tempo. */
[[nodiscard]] double effectiveTempoBpm (const TempoView& view, int deck) noexcept;

/** The processor's decks as the tempo rules read them: the deck records, the sync switches, the
    tempo master, Link, the engines' published ratios and the tempo faders [message thread]. */
[[nodiscard]] TempoView readTempoView (const QuibeProcessor& processor);
} // namespace zuv
