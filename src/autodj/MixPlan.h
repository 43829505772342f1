#pragma once

#include "analysis/Analysis.h"
#include "engine/DisplayPosition.h"

#include <span>

// Where and how the Auto DJ mixes one track into the next, as pure functions over plain
// snapshots of the two decks, so each rule is tested as a table without a processor. zuv::AutoDj
// takes the snapshots from the deck records and engines and writes the result into its record.
//
// Beats are counted on a deck's own grid: beat 0 is its first beat, and a deck without a tempo
// counts at 120 bpm. Mixes start on 32-beat phrase boundaries (the phrase offset plus multiples
// of 32), keep their first half clear of BREAK and BUILD sections, prefer the playing track's
// outro and stay clear of the end of its kick and of the track. Every function is cheap and
// bounded whatever the values (a grid of 1000 bpm, a first beat of -1e9 s, thousands of sections
// in any order): the searches jump past a whole section at once instead of walking its phrases.
namespace zuv::mixplan
{
/** How a mix is done. AutoMix is a request only: planning resolves it into one of the other four. */
enum Style : int
{
    BassSwap = 0, ///< long blend with a one-beat bass swap at the middle
    Filter = 1,   ///< long blend through the filters, for keys a fifth apart across modes
    EchoOut = 2,  ///< the outgoing track leaves on an echo; no blend
    Cut = 3,      ///< a straight cut; no blend
    AutoMix = 4   ///< chosen by key and tempo
};

/** A style read from an int that may hold anything: values outside 0..4 read as AutoMix. */
[[nodiscard]] Style styleFromInt (int value) noexcept;

/** Section labels of the analysis. */
enum SectionLabel : int
{
    intro = 0,
    mainPart = 1,
    breakdown = 2,
    buildUp = 3,
    drop = 4,
    outro = 5
};

inline constexpr double kFallbackBpm = 120.0; ///< the tempo of a deck without one
inline constexpr double kPhraseBeats = 32.0;

/** A deck's track as planning reads it: its record's grid, points, sections and key, and the
    length of its audio. Times are seconds; -1 marks a missing point. */
struct TrackView
{
    double bpm = 0.0; ///< the record's tempo; 0 or less unknown
    double firstBeatSec = 0.0;
    double phraseStartSec = -1.0;
    double kickStartSec = -1.0;
    double kickEndSec = -1.0;
    std::span<const analysis::Section> sections; ///< borrowed from the record, in time order
    int key = -1;                                ///< 0..23, anything else unknown
    double lengthSec = 0.0;                      ///< 0 without audio
};

/** What a deck's engine published after its last block: the display-position rule's own view. */
using EngineView = PublishedPlayhead;

//==============================================================================
// The beat clock.

/** The tempo beats are counted at: the record's tempo, or 120 when it has none. */
[[nodiscard]] double gridBpm (const TrackView& track) noexcept;

/** The beat of a time on the track: (seconds - first beat) x bpm / 60. */
[[nodiscard]] double beatAt (const TrackView& track, double seconds) noexcept;

/** The time of a beat on the track, the inverse of beatAt. */
[[nodiscard]] double secondsAtBeat (const TrackView& track, double beat) noexcept;

/** The deck's current beat: beatAt the engine's position brought up to nowMs by the one
    display-position rule (displayPositionSec). A stopped deck holds its beat. */
[[nodiscard]] double beatNow (const TrackView& track, const EngineView& engine, double nowMs) noexcept;

/** Where the track's phrases fall: the phrase start's beat rounded (halves away from zero) and
    taken modulo 32 into 0..31; 0 without a phrase start. */
[[nodiscard]] double phraseOffset (const TrackView& track) noexcept;

//==============================================================================
// The style.

/** The key relation from the playing key a to the incoming key b, on the circle of fifths:
    0 either key unknown, 1 same key, 2 relative key, 3 a fifth in the same mode, 4 a fifth across
    modes, 5 two fifths clockwise in the same mode; -1 for anything further, which does not blend. */
[[nodiscard]] int keyClass (int a, int b) noexcept;

/** The tempo gap in percent from the playing tempo w to the incoming tempo e, e first folded by
    match::foldedTempo; 0 when either is unknown. Signed: negative when the incoming track is
    slower. */
[[nodiscard]] double tempoGapPercent (double w, double e) noexcept;

struct StyleChoice
{
    Style style = BassSwap;   ///< never AutoMix
    double lengthBeats = 0.0; ///< mixBars x 4 for BassSwap and Filter, 0 for EchoOut and Cut
};

/** The style of the coming mix. A style other than AutoMix is kept. AutoMix: keys that do not
    blend give EchoOut; otherwise a tempo gap above 6 % gives EchoOut, a fifth across modes or two
    fifths clockwise Filter, everything else BassSwap. playingBpm is the tempo the playing deck
    plays at (its record's tempo when that is unknown), incomingBpm the incoming record's. */
[[nodiscard]] StyleChoice chooseStyle (Style style, int mixBars, int playingKey, int incomingKey, double playingBpm,
                                       double incomingBpm) noexcept;

//==============================================================================
// Where the mix happens.

/** The beat of the playing track at which the mix starts. From the last phrase boundary that
    leaves the mix plus one beat before the track's end and its first half before the kick ends:
    moved back by phrases while its first half overlaps a BREAK or BUILD (as long as it stays 8
    beats ahead of nowBeat), or moved to the track's final outro when that fits. When soon (a skip),
    the next 16-beat boundary at least 4 beats ahead instead; a start fewer than 8 beats ahead
    becomes the next 32-beat boundary at least 4 beats ahead. Either of those past the track's
    last beat becomes the next whole beat. */
[[nodiscard]] double mixStartBeat (const TrackView& playing, double nowBeat, double lengthBeats, bool soon);

/** The beat of a track at which a mix into it starts: the first phrase boundary at or after half a
    beat before the kick comes in, moved on by phrases while a mix of mixBars x 4 beats from there
    would overlap a BREAK or BUILD; the unmoved boundary when that would pass the latest start (two
    mix lengths before the end); the phrase offset when the boundary is negative or already past the
    latest start. At least 0. */
[[nodiscard]] double startBeat (const TrackView& track, int mixBars);

/** The incoming beat laid on the mix start. EchoOut and Cut have no blend to hide an intro: their
    start moves on to the first MAIN or DROP section still running half a beat after startBeat
    (to its start, rounded, when that lies later), provided more than 64 beats of the track remain
    after it. Other styles keep startBeat. */
[[nodiscard]] double incomingStartBeat (const TrackView& incoming, double startBeat, Style style) noexcept;

//==============================================================================
// The whole plan.

struct PlanInput
{
    TrackView playing;
    TrackView incoming;
    double playingBeat = 0.0;     ///< the playing deck's current beat (beatNow)
    double playingTempoBpm = 0.0; ///< the tempo it plays at (effective tempo), 0 unknown
    Style style = AutoMix;        ///< the requested style
    int mixBars = 16;
    bool soon = false; ///< a skip: mix at the next 4 bars
};

struct Plan
{
    Style style = BassSwap; ///< the resolved style, never AutoMix
    double lengthBeats = 0.0;
    double mixStartBeat = -1.0;      ///< on the playing deck's grid
    double incomingStartBeat = -1.0; ///< on the incoming deck's grid, meeting mixStartBeat
};

/** The style, the mix start and the incoming start, in that order. During the mix the incoming
    track stands at incomingStartBeat + (playing beat - mixStartBeat). */
[[nodiscard]] Plan planMix (const PlanInput& input);
} // namespace zuv::mixplan
