/*
 * Decides which tempo a deck plays at and converts between parameter values, fader positions and
 * ratios. readTempoView copies the processor's state into a TempoView, and the other tempo rules
 * work only on that copy, so answers drawn from one view agree even if the atomics change
 * meanwhile. The fader rule and the effective ratio both build on followsTempoSource.
 */
#include "app/DeckRules.h"

#include "app/QuibeProcessor.h"

#include <algorithm>
#include <cmath>

namespace zuv
{
namespace
{
float readRaw (const std::atomic<float>* value, float fallback) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}

bool holdsTempo (const DeckTempoView& deck) noexcept
{
    return deck.hasTrack && deck.bpm > 0.0;
}
} // namespace

float readDeckParam (const DeckParamValues& values, DeckParam param) noexcept
{
    return readRaw (values[(size_t) param], defaultValue (param));
}

float readGlobalParam (const GlobalParamValues& values, GlobalParam param) noexcept
{
    return readRaw (values[(size_t) param], defaultValue (param));
}

int tempoRangeIndex (const DeckParamValues& values) noexcept
{
    // The result indexes kTempoRanges, so it must stay inside even for an out-of-range parameter
    // value.
    return std::clamp ((int) readDeckParam (values, pTempoRange), 0, (int) kTempoRanges.size() - 1);
}

double faderTempoRatio (const DeckParamValues& values) noexcept
{
    return tempoRatioFor (readDeckParam (values, pTempo), tempoRangeIndex (values));
}

float faderForRatio (double ratio, int rangeIndex) noexcept
{
    // The table holds percentages: with an entry of 8, a ratio of 1.04 gives fader 0.5 and 1.2
    // stops at 1.
    const double range = kTempoRanges[(size_t) std::clamp (rangeIndex, 0, (int) kTempoRanges.size() - 1)] / 100.0;
    return (float) std::clamp ((ratio - 1.0) / range, -1.0, 1.0);
}

double loopBeats (int loopSizeIndex) noexcept
{
    return std::ldexp (1.0, loopSizeIndex - 5);
}

bool followsTempoSource (const TempoView& view, int deck) noexcept
{
    const auto d = deckIndex (deck);
    // The normalised d is passed because syncControlOn compares against 1 - deck, which a raw -1
    // would turn into 2.
    if (! syncControlOn (view.linkOn, view.decks[d].synced, view.master, (int) d))
        return false;

    return holdsTempo (view.decks[view.linkOn ? d : 1 - d]);
}

int linkLeader (const TempoView& view) noexcept
{
    // The range test also guards the array index below.
    if (! view.linkOn || view.master < 0 || view.master > 1)
        return -1;

    const auto& deck = view.decks[(size_t) view.master];
    return ! deck.synced && holdsTempo (deck) ? view.master : -1;
}

bool tempoFaderFollowsEngine (const TempoView& view, int deck) noexcept
{
    // Under Link the master counts as following too, so the leader is excluded here to leave its
    // fader in control.
    return followsTempoSource (view, deck) && linkLeader (view) != (int) deckIndex (deck);
}

double effectiveTempoRatio (const TempoView& view, int deck) noexcept
{
    const auto& d = view.decks[deckIndex (deck)];
    // The Link leader also gets its engine's ratio here, although its fader sets the session
    // tempo.
    return followsTempoSource (view, deck) ? d.engineRatio : d.faderRatio;
}

double effectiveTempoBpm (const TempoView& view, int deck) noexcept
{
    const double bpm = view.decks[deckIndex (deck)].bpm;
    return bpm > 0.0 ? bpm * effectiveTempoRatio (view, deck) : 0.0;
}

TempoView readTempoView (const QuibeProcessor& processor)
{
    TempoView view;
    view.linkOn = processor.linkSync.enabled.load();
    view.master = processor.master.load();

    for (size_t d = 0; d < 2; ++d)
    {
        auto& deck = view.decks[d];
        deck.synced = processor.sync[d].load();
        deck.hasTrack = processor.deckInfo[d].audio != nullptr;
        deck.bpm = processor.deckInfo[d].bpm;
        deck.playing = processor.engines[d].isPlaying.load();
        deck.engineRatio = processor.engines[d].tempoRatio.load();
        deck.faderRatio = faderTempoRatio (processor.deckParams[d]);
    }

    return view;
}
} // namespace zuv
