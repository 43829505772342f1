/*
 * Gathers one snapshot of a deck from the deck record, the engine's published state, the tempo
 * rules and the parameters. readDeck() fills the plain fields once, and the other methods derive
 * their answers from those fields alone, so everything drawn from one view agrees.
 */
#include "ui/DeckView.h"

#include "app/DeckRules.h"
#include "app/QuibeProcessor.h"
#include "engine/DisplayPosition.h"

#include <cmath>

namespace zuv
{
bool DeckView::atCue() const noexcept
{
    // The 5 ms tolerance is there because the two positions are floating-point seconds and need
    // not match exactly.
    return hasTrack && ! playing && std::abs (positionSec - cueSec) < 0.005;
}

bool DeckView::playLit() const noexcept
{
    if (playing)
        return true;
    return hasTrack && ! atCue() && blinkOn;
}

double DeckView::shownBpm() const noexcept
{
    // A grid tempo of 120 at a ratio of 1.05 shows 126.
    return bpm > 0.0 ? bpm * tempoRatio : 0.0;
}

DeckView readDeck (const QuibeProcessor& processor, int deck, double nowMs)
{
    const auto d = deckIndex (deck);
    const auto& info = processor.deckInfo[d];
    const auto& engine = processor.engines[d];

    DeckView v;
    v.hasTrack = info.audio != nullptr;
    v.loading = info.loading;
    v.title = info.title;
    v.artist = info.artist;
    v.bpm = info.bpm;
    v.key = info.key;
    v.lengthSec = v.hasTrack ? info.audio->lengthSec() : 0.0;
    v.changeCounter = info.changeCounter;

    // The generation first: fields read after a generation that names the record's load belong
    // to it (the engine stores the generation last in every block).
    if (v.hasTrack && engine.trackGeneration.load() == processor.deckTrackGeneration[d])
    {
        // When the generations differ this block is skipped and the defaults stay: stopped, with
        // position and cue both 0, so atCue() holds and PLAY stays dark.
        const auto playhead = readPlayhead (engine);
        v.playing = playhead.playing;
        v.looping = playhead.looping;
        v.positionSec = playhead.positionSec;
        v.loopInSec = playhead.loopInSec;
        v.loopOutSec = playhead.loopOutSec;
        v.cueSec = engine.cueSec.load();
        v.displaySec = displayPositionSec (playhead, nowMs);
    }

    // One tempo reading serves all four answers below, so the sync light, master light and ratio
    // cannot come from different moments.
    const auto tempo = readTempoView (processor);
    v.synced = tempo.decks[d].synced;
    v.isMaster = tempo.master == (int) d;
    v.faderFollows = tempoFaderFollowsEngine (tempo, (int) d);
    v.tempoRatio = effectiveTempoRatio (tempo, (int) d);

    const auto& params = processor.deckParams[d];
    v.loopSizeIndex = processor.loopSize[d];
    v.fxType = (int) readDeckParam (params, pFxType);
    v.fxParam = readDeckParam (params, pFxParam);
    v.fxAmount = readDeckParam (params, pFxAmount);

    // (the millisecond counter / 500) even: on for the first half of every second.
    v.blinkOn = ((int64_t) std::floor (nowMs) / 500) % 2 == 0;
    return v;
}
} // namespace zuv
