// The processor's 30 Hz timer: the periodic message-thread work that follows what the audio
// thread and the sync session did since the last tick. It never waits for the audio thread; it
// reads the engines' published state and takes only each engine's track lock, briefly.
#include "app/QuibeProcessor.h"

#include "app/DeckRules.h"
#include "app/OutputLatency.h"

#include <cmath>

void QuibeProcessor::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The Auto DJ moves first, so the rest of the tick sees the decks as the step left them.
    if (autoDj.state != zuv::AutoDj::Off)
        autoDj.tick();

    // The decks' switches, records and engine ratios stay as they are for the rest of the tick;
    // only the leader's faders may move, and nothing below reads those from the view.
    const auto tempo = zuv::readTempoView (*this);
    const int leader = zuv::linkLeader (tempo);

    // With Link on: the device latency for the audio thread's projection, then the tempo
    // exchange between the leading deck and the session.
    if (tempo.linkOn)
    {
        outputLatencySec.store (zuv::currentOutputLatencySec());

        zuv::LinkSync::ExchangeMemory memory { syncLeaderDeck, (uint64_t) (uint32_t) syncLeaderGeneration, syncLeaderRatio,
                                               syncSessionTempo };
        zuv::LinkSync::Leader lead;
        const zuv::LinkSync::Leader* leadPtr = nullptr;

        if (leader >= 0)
        {
            const auto& params = deckParams[(size_t) leader];
            lead.deck = leader;
            lead.track = (uint64_t) (uint32_t) deckTrackGeneration[(size_t) leader];
            lead.gridTempo = deckInfo[(size_t) leader].bpm;
            lead.ratio = zuv::faderTempoRatio (params);
            lead.rangeIndex = zuv::tempoRangeIndex (params);
            leadPtr = &lead;
        }

        double sessionTempo = 0.0;
        const auto exchange = linkSync.exchangeTempo (memory, leadPtr, &sessionTempo);

        // A session without a tempo has nothing to follow; the faders stay where they are.
        if (exchange == zuv::LinkSync::Exchange::follow && sessionTempo > 0.0 && std::isfinite (sessionTempo))
        {
            const auto setting = zuv::LinkSync::faderForTempo (sessionTempo, lead.gridTempo, lead.rangeIndex, zuv::kTempoRanges);
            if (setting.rangeIndex != lead.rangeIndex)
                zuv::setParameterRaw (parameters, zuv::deckId (zuv::pTempoRange, leader), (float) setting.rangeIndex);
            zuv::setParameterRaw (parameters, zuv::deckId (zuv::pTempo, leader), (float) setting.fader);

            zuv::LinkSync::followed (memory, zuv::faderTempoRatio (deckParams[(size_t) leader]), sessionTempo);
        }

        syncLeaderDeck = memory.leaderDeck;
        syncLeaderGeneration = (int) (uint32_t) memory.leaderTrack;
        syncLeaderRatio = memory.leaderRatio;
        syncSessionTempo = memory.sessionTempo;
    }

    // The preview: its replaced track, then the end of a preview that has played.
    auto& preview = engines[(size_t) kPreviewEngine];
    preview.releaseRetired();

    if (previewName.isNotEmpty() && ! previewLoading)
    {
        if (preview.isPlaying.load())
            previewStarted = true;
        else if (previewStarted)
            previewName.clear();
    }

    for (size_t d = 0; d < 2; ++d)
    {
        auto& engine = engines[d];
        auto& info = deckInfo[d];

        // Replaced tracks are freed here, on the message thread, never on the audio thread.
        engine.releaseRetired();

        // The published state counts for the record's track only once the engine plays it.
        const bool holdsRecordTrack = engine.trackGeneration.load() == deckTrackGeneration[d] && engine.hasTrack.load();

        // A deck whose speed sync sets shows that speed on its tempo fader; the Link leader's
        // fader belongs to the tempo exchange above.
        if (zuv::tempoFaderFollowsEngine (tempo, (int) d) && holdsRecordTrack)
        {
            const auto& params = deckParams[d];
            const float v = zuv::faderForRatio (tempo.decks[d].engineRatio, zuv::tempoRangeIndex (params));
            if (std::abs (v - zuv::readDeckParam (params, zuv::pTempo)) > 1e-4f)
                zuv::setParameterRaw (parameters, zuv::deckId (zuv::pTempo, (int) d), v);
        }

        // The cue point and the first play of this load, for the track the engine really holds.
        if (info.audio != nullptr && holdsRecordTrack)
        {
            collection.setCuePoint (info.path, engine.cueSec.load());

            if (engine.isPlaying.load() && ! playedMarked[d])
            {
                playedMarked[d] = true;
                collection.markPlayed (info.path);
            }
        }
    }
}
