#pragma once

#include <vector>

// How well two tracks mix by key and tempo. The Auto DJ rates the next track with these, the
// browser its Match column and tints. Pure and cheap: nothing allocates, nothing fails, and any
// thread may call them (they are called on the message thread).
//
// Keys are indices 0..11 for the major keys C..B and 12..23 for the minor keys C..B; anything
// else is unknown. Tempi are in bpm, 0 or less unknown. The first argument (or pair) is always
// the reference: the playing track, or the browser's match reference.
namespace zuv::match
{
/** One entry of a playlist as the next-track choice sees it. */
struct Candidate
{
    int key = -1;       ///< -1 unknown
    double bpm = 0.0;   ///< 0 unknown
    bool usable = true; ///< the entry may be chosen
    int energy = 0;     ///< 1..10, 0 unknown
};

/** The key's place on the circle of fifths, 0..11 (C 0, G 1, D 2 ...); a minor key stands for
    its relative major. -1 for an unknown key. */
[[nodiscard]] int wheelPosition (int key) noexcept;

/** Fifths clockwise from key a to key b, 0..11; -1 when either key is unknown. */
[[nodiscard]] int wheelStep (int a, int b) noexcept;

/** Harmonic fit of key b to key a, 0..1: 1 same key, 0.9 relative or a fifth away, 0.6 a fifth
    away in the other mode, 0.5 two fifths clockwise, 0.15 two fifths otherwise, 0 beyond; 0.5
    when either key is unknown. Not symmetric. */
[[nodiscard]] double keyScore (int a, int b) noexcept;

/** Tempo b folded to half or double where that is strictly nearer to a, by |ln (x / a)| (a tie
    keeps b, then b / 2). Both tempi above 0. */
[[nodiscard]] double foldedTempo (double a, double b) noexcept;

/** Tempo fit of b to a, 0..1, b first folded to half or double tempo where that is closer: 1 up
    to a 1 % gap, falling linearly to 0 at 8 %; 0.5 when either tempo is unknown. */
[[nodiscard]] double tempoScore (double a, double b) noexcept;

/** 0.55 x keyScore + 0.45 x tempoScore, 0..1. */
[[nodiscard]] double score (int keyA, double bpmA, int keyB, double bpmB) noexcept;

/** The usable candidate that fits the reference best, visiting current + 1, current + 2 ...
    around the list (current itself last; -1 starts at 0); of scores within 1e-6 of each other
    the first visited wins. With a target energy above 0 the score is 0.6 x the match score plus
    up to 0.4 for closeness to it (0.2 for an unknown energy). -1 when none is usable. */
[[nodiscard]] int bestNext (int refKey, double refBpm, const std::vector<Candidate>& candidates, int current,
                            double targetEnergy) noexcept;
} // namespace zuv::match
