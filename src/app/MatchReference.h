#pragma once

#include "app/DeckRules.h"

#include <array>

class QuibeProcessor;

// The browser's match reference: the key and tempo that the Match column and the BPM and Key
// tints rate every track against, taken from the deck the DJ is most likely mixing into. Pure
// decisions over plain values, so the editor's timer only gathers the decks and hands them in.
namespace zuv
{
/** What the rows are rated against. */
struct MatchReference
{
    bool valid = false; ///< a deck holds a track
    int key = -1;       ///< -1 none, 0..11 major, 12..23 minor: the key as it sounds now
    double bpm = 0.0;   ///< the tempo the deck plays at, or its grid tempo when that gives none

    bool operator== (const MatchReference&) const = default;
};

/** One deck as the reference reads it. */
struct MatchDeck
{
    bool hasTrack = false;   ///< the deck record holds audio
    bool playing = false;    ///< its engine published that it plays
    double bpm = 0.0;        ///< the record's grid tempo; 0 or less none
    int key = -1;            ///< the record's key
    double tempoRatio = 1.0; ///< the ratio the deck plays at: its engine's while it follows a tempo source, else its fader's
    bool keylock = false;    ///< keylock on (or its parameter missing): the key sounds as recorded
};

/** The deck to rate against: the only one holding a track; of two, deck B only when it scores
    higher on 2 x playing + being the tempo master (masterDeck, -1 none), else deck A; -1 when
    neither holds one. */
[[nodiscard]] int matchReferenceDeck (const std::array<MatchDeck, 2>& decks, int masterDeck) noexcept;

/** The reference: the chosen deck's tempo times its ratio (its grid tempo when that product is
    not above 0), and its key moved by round (12 x log2 ratio) semitones within its mode while
    keylock is off. Not valid, key -1 and tempo 0 without a deck. */
[[nodiscard]] MatchReference computeMatchReference (const std::array<MatchDeck, 2>& decks, int masterDeck) noexcept;

/** A key moved by a number of semitones within its mode (a minor key stays minor); keys outside
    0..23 are returned as they are. */
[[nodiscard]] int transposeKey (int key, int semitones) noexcept;

/** Whether a new reference replaces the stored one: validity or key differ, or the tempo moved by
    more than 0.05 bpm. Smaller tempo moves are neither stored nor shown, so a fader that drifts
    does not re-sort the table over and over. */
[[nodiscard]] bool matchReferenceMoved (const MatchReference& stored, const MatchReference& next) noexcept;

/** Both decks as the reference reads them: the tempo rules' view of them (track, playing, grid
    tempo, and the ratio each plays at by effectiveTempoRatio) with each deck's key and keylock. */
[[nodiscard]] std::array<MatchDeck, 2> matchDecks (const TempoView& view, const std::array<int, 2>& keys,
                                                   const std::array<bool, 2>& keylocks) noexcept;

/** The processor's match reference now: its decks read once, the tempo master from the same
    reading [message thread]. A missing keylock parameter counts as keylock on. */
[[nodiscard]] MatchReference matchReferenceOf (const QuibeProcessor& processor);
} // namespace zuv
