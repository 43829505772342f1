/*
 * Picks one of two decks and derives the key and tempo that tracks are compared with.
 * matchReferenceOf gathers live processor state into plain MatchDeck values, and
 * computeMatchReference decides from those alone. Deck choice comes first, then tempo, then the
 * key shift that the tempo causes.
 */
#include "app/MatchReference.h"

#include "app/QuibeProcessor.h"

#include <cmath>

namespace zuv
{
int matchReferenceDeck (const std::array<MatchDeck, 2>& decks, int masterDeck) noexcept
{
    const bool a = decks[0].hasTrack, b = decks[1].hasTrack;
    if (! a && ! b)
        return -1;
    if (a != b)
        return a ? 0 : 1;

    // A playing deck scores 2 and the master 1, so a playing non-master beats a stopped master;
    // equal scores go to deck A.
    const auto weight = [&] (int deck) { return 2 * (decks[(size_t) deck].playing ? 1 : 0) + (masterDeck == deck ? 1 : 0); };
    return weight (1) > weight (0) ? 1 : 0;
}

int transposeKey (int key, int semitones) noexcept
{
    if (key < 0 || key > 23)
        return key;

    const int mode = key < 12 ? 0 : 12;
    // The second + 12 handles downward moves, as % keeps the sign: key 14 moved by -3 gives -1,
    // then 11, so 23.
    const int moved = ((key - mode + semitones) % 12 + 12) % 12;
    return mode + moved;
}

MatchReference computeMatchReference (const std::array<MatchDeck, 2>& decks, int masterDeck) noexcept
{
    const int chosen = matchReferenceDeck (decks, masterDeck);
    if (chosen < 0)
        return {};

    const auto& d = decks[(size_t) chosen];
    MatchReference ref;
    ref.valid = true;
    ref.key = d.key;

    const double effective = d.bpm > 0.0 ? d.bpm * d.tempoRatio : 0.0;
    // A zero or negative ratio falls back to the grid tempo.
    ref.bpm = effective > 0.0 ? effective : d.bpm;

    if (! d.keylock && effective > 0.0 && d.key >= 0 && d.key <= 23)
    {
        // Rounded half away from zero; a wild ratio (infinite, say) moves nothing rather than
        // overflowing the conversion.
        const double semitones = std::round (12.0 * std::log2 (effective / d.bpm));
        // fmod drops whole octaves, which keeps the cast within int. A ratio of 1.06 gives 1.009,
        // so one semitone.
        if (std::isfinite (semitones))
            ref.key = transposeKey (d.key, (int) std::fmod (semitones, 12.0));
    }

    return ref;
}

bool matchReferenceMoved (const MatchReference& stored, const MatchReference& next) noexcept
{
    return next.valid != stored.valid || next.key != stored.key || std::abs (next.bpm - stored.bpm) > 0.05;
}

std::array<MatchDeck, 2> matchDecks (const TempoView& view, const std::array<int, 2>& keys,
                                     const std::array<bool, 2>& keylocks) noexcept
{
    std::array<MatchDeck, 2> decks;
    for (size_t d = 0; d < 2; ++d)
    {
        const auto& tempo = view.decks[d];
        decks[d] = { tempo.hasTrack, tempo.playing, tempo.bpm, keys[d], effectiveTempoRatio (view, (int) d), keylocks[d] };
    }
    return decks;
}

MatchReference matchReferenceOf (const QuibeProcessor& processor)
{
    const auto view = readTempoView (processor);
    std::array<int, 2> keys {};
    std::array<bool, 2> keylocks {};
    for (size_t d = 0; d < 2; ++d)
    {
        keys[d] = processor.deckInfo[d].key;
        // Without the parameter the key is left as recorded.
        const auto* keylock = processor.deckParams[d][pKeylock];
        keylocks[d] = keylock == nullptr || keylock->load() >= 0.5f;
    }
    return computeMatchReference (matchDecks (view, keys, keylocks), view.master);
}
} // namespace zuv
