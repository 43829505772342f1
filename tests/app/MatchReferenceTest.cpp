/*
 * Checks how the tempo and key that other tracks are matched against come from the two decks. One
 * deck is chosen first, then its tempo is scaled by its playing ratio and its key is shifted by
 * the nearest whole number of semitones unless keylock is on. Most tests feed plain values to
 * these functions; the last one reads a real processor's deck info, engines and parameters. Keys 0
 * to 11 are major, 12 to 23 minor, and -1 means no key.
 */
#include "app/MatchReference.h"

#include "app/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <limits>

using zuv::MatchDeck;
using zuv::MatchReference;

namespace
{
MatchDeck deck (bool playing, double bpm = 128.0, int key = 0, double ratio = 1.0, bool keylock = false)
{
    return { true, playing, bpm, key, ratio, keylock };
}
// Value-initialised, so its first field is false and the deck counts as holding no track.
const MatchDeck empty {};
} // namespace

TEST (MatchReference, DeckChoice)
{
    struct Case
    {
        MatchDeck a, b;
        int master;
        int expected;
        const char* what;
    };
    // The rows fix the order of the rules: a deck without a track is never chosen, then a playing
    // deck beats a stopped one, then the master wins, and deck A is the fallback. A master of -1
    // means there is none.
    const Case cases[] = {
        { empty, empty, -1, -1, "no track on either deck" },
        { deck (false), empty, 1, 0, "only deck A holds one" },
        { empty, deck (false), 0, 1, "only deck B holds one" },
        { deck (true), deck (false), -1, 0, "A playing, B stopped" },
        { deck (false), deck (false), -1, 0, "both stopped" },
        { deck (true), deck (true), -1, 0, "both playing, no master" },
        { deck (true), deck (true), 1, 1, "both playing, B the master" },
        { deck (true), deck (true), 0, 0, "both playing, A the master" },
        { deck (false), deck (false), 1, 1, "both stopped, B the master" },
        { deck (true), deck (false), 1, 0, "A playing beats B the master" },
        { deck (false), deck (true), 0, 1, "B playing beats A the master" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zuv::matchReferenceDeck ({ c.a, c.b }, c.master), c.expected) << c.what;
}

TEST (MatchReference, TempoAndKey)
{
    struct Case
    {
        MatchDeck d;
        MatchReference expected;
        const char* what;
    };
    // The shift is 12 * log2(ratio), rounded: 1.06 gives 1.01 and so +1, 0.94 gives -1.07 and so
    // -1. Half a semitone is a ratio of about 1.0293022, which the rows with 1.0293025 and 1.0293
    // enclose. A ratio of 0 or infinity gives no usable shift, so the key must stay.
    const Case cases[] = {
        { deck (true, 128.0, 0, 1.06), { true, 1, 128.0 * 1.06 }, "+1 semitone: C major becomes C#" },
        { deck (true, 128.0, 23, 1.06), { true, 12, 128.0 * 1.06 }, "B minor becomes C minor, still minor" },
        { deck (true, 128.0, 0, 1.06, true), { true, 0, 128.0 * 1.06 }, "keylock on: the key is as recorded" },
        { deck (true, 128.0, 0, 2.0 / 1.12246), { true, 10, 128.0 * 2.0 / 1.12246 }, "a tone below double tempo: +10" },
        { deck (true, 128.0, 2, 0.94), { true, 1, 128.0 * 0.94 }, "-1 semitone" },
        { deck (true, 128.0, 0, 0.5), { true, 0, 64.0 }, "an octave down: the same key" },
        { deck (true, 128.0, 0, 1.0293025), { true, 1, 128.0 * 1.0293025 }, "just over half a semitone up: one up" },
        { deck (true, 128.0, 0, 1.0293), { true, 0, 128.0 * 1.0293 }, "just under: unchanged" },
        { deck (true, 128.0, 0, 0.9715), { true, 11, 128.0 * 0.9715 }, "just over half a semitone down: one down" },
        { deck (true, 128.0, -1, 1.06), { true, -1, 128.0 * 1.06 }, "no key" },
        { deck (true, 0.0, 5, 1.06), { true, 5, 0.0 }, "no tempo: the key stays" },
        { deck (true, -3.0, 5, 1.06), { true, 5, -3.0 }, "a tempo below 0 is taken as it is" },
        { deck (true, 128.0, 5, 0.0), { true, 5, 128.0 }, "no ratio: the grid tempo" },
        { deck (true, 128.0, 5, std::numeric_limits<double>::infinity()),
          { true, 5, std::numeric_limits<double>::infinity() },
          "an infinite ratio moves no key" },
    };
    for (const auto& c : cases)
    {
        const auto ref = zuv::computeMatchReference ({ c.d, empty }, -1);
        EXPECT_EQ (ref.valid, c.expected.valid) << c.what;
        EXPECT_EQ (ref.key, c.expected.key) << c.what;
        EXPECT_DOUBLE_EQ (ref.bpm, c.expected.bpm) << c.what;
    }

    // A master alone makes no reference: without a track the result is invalid, with no key and no
    // tempo.
    EXPECT_EQ (zuv::computeMatchReference ({ empty, empty }, 0), (MatchReference { false, -1, 0.0 }));
    const auto fromB = zuv::computeMatchReference ({ deck (false, 120.0, 3), deck (true, 124.0, 21, 1.0) }, -1);
    EXPECT_EQ (fromB, (MatchReference { true, 21, 124.0 }));
}

TEST (MatchReference, Hysteresis)
{
    const MatchReference stored { true, 4, 128.0 };
    struct Case
    {
        MatchReference next;
        bool moved;
    };
    // The limit lies between 0.04 and 0.06 bpm in both directions, so small tempo jitter doesn't
    // count as a move. A change of key or validity counts at once, even at the same tempo.
    const Case cases[] = {
        { { true, 4, 128.04 }, false }, { { true, 4, 127.96 }, false }, { { true, 4, 128.06 }, true },
        { { true, 4, 127.94 }, true },  { { true, 5, 128.0 }, true },   { { false, 4, 128.0 }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zuv::matchReferenceMoved (stored, c.next), c.moved) << c.next.bpm << " " << c.next.key;

    EXPECT_EQ (zuv::transposeKey (23, 1), 12);
    EXPECT_EQ (zuv::transposeKey (0, -1), 11);
    // The shift wraps within the twelve minor keys: 12 is their first, and 13 down from it is the
    // same as 1 down, which lands on 23. The % operator alone would leave a negative remainder
    // here.
    EXPECT_EQ (zuv::transposeKey (12, -13), 23);
    EXPECT_EQ (zuv::transposeKey (-1, 3), -1);
}

namespace
{
// A suite of its own, because GoogleTest doesn't allow TEST and TEST_F under the same suite name.
class MatchReferenceOfTheProcessor : public zuv::test::ProcessorFixture
{
};
} // namespace

TEST (MatchReference, RatioSourceWithLinkOnAndOff)
{
    // Deck A plays a 128 bpm track in C major; its engine runs at 1.06, its fader says 1.02.
    // Deck B, stopped, holds a track of bpmB.
    struct Case
    {
        bool linkOn, syncA;
        int master;
        double bpmB;
        double ratio;
        const char* what;
    };
    const Case cases[] = {
        { false, true, 1, 120.0, 1.06, "Link off, synced to the master B: the engine's ratio" },
        { false, true, -1, 120.0, 1.02, "Link off, synced without a master: the fader's" },
        { false, true, 1, 0.0, 1.02, "Link off, the master B has no tempo to follow" },
        { false, false, 1, 120.0, 1.02, "Link off, not synced" },
        { false, true, 0, 120.0, 1.02, "Link off, synced but itself the master" },
        { true, true, -1, 120.0, 1.06, "Link on, synced: follows the session" },
        { true, false, 0, 120.0, 1.06, "Link on, the tempo master follows the session too" },
        { true, false, 1, 120.0, 1.02, "Link on, neither synced nor the master" },
    };
    for (const auto& c : cases)
    {
        zuv::TempoView view;
        view.linkOn = c.linkOn;
        view.master = c.master;
        view.decks[0] = { c.syncA, true, 128.0, true, 1.06, 1.02 };
        // Deck B is stopped in each case, so deck A is the reference even where B is the master.
        // The master then decides only which of A's two ratios counts.
        view.decks[1] = { false, true, c.bpmB, false, 1.0, 1.0 };

        const auto ref = zuv::computeMatchReference (zuv::matchDecks (view, { 0, 9 }, { false, false }), view.master);
        EXPECT_TRUE (ref.valid) << c.what;
        EXPECT_DOUBLE_EQ (ref.bpm, 128.0 * c.ratio) << c.what;
        EXPECT_EQ (ref.key, c.ratio > 1.05 ? 1 : 0) << c.what << ": a 6 % rise is a semitone, 2 % none";
    }
}

TEST_F (MatchReferenceOfTheProcessor, ReadsBothDecks)
{
    auto& p = *processor;
    EXPECT_EQ (zuv::matchReferenceOf (p), (MatchReference {})) << "no track on either deck";

    // An empty audio object is enough, since the deck counts as loaded once the pointer is set.
    p.deckInfo[1].audio = std::make_shared<zuv::TrackAudio>();
    p.deckInfo[1].bpm = 124.0;
    p.deckInfo[1].key = 23;
    p.engines[1].isPlaying.store (true);
    zuv::setParameterValue (p.parameters, zuv::deckId ("tempoRange", 1), 1.0f); // 8 %
    // 0.75 of the 8 % range is 6 %, a ratio of 1.06: 124 bpm becomes 131.44, and key 23 moves up
    // one semitone and wraps to 12.
    zuv::setParameterValue (p.parameters, zuv::deckId ("tempo", 1), 0.75f);     // +6 %
    EXPECT_EQ (zuv::matchReferenceOf (p), (MatchReference { true, 12, 124.0 * 1.06 })) << "fader ratio, keylock off";

    zuv::setParameterValue (p.parameters, zuv::deckId ("keylock", 1), 1.0f);
    EXPECT_EQ (zuv::matchReferenceOf (p), (MatchReference { true, 23, 124.0 * 1.06 })) << "keylock on";

    p.deckParams[1][zuv::pKeylock] = nullptr;
    // The parameter is switched off as well, so the recorded key can only come from the missing
    // pointer and not from a keylock still on.
    zuv::setParameterValue (p.parameters, zuv::deckId ("keylock", 1), 0.0f);
    EXPECT_EQ (zuv::matchReferenceOf (p).key, 23) << "no keylock parameter: the key as recorded";
}
