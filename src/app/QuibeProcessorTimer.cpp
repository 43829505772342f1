// The processor's 30 Hz timer: the periodic message-thread work that follows what the audio
// thread and the sync session did since the last tick. It never waits for the audio thread; it
// reads the engines' published state and takes only each engine's track lock, briefly.
#include "app/QuibeProcessor.h"

#include "app/OutputLatency.h"

#include <cmath>

namespace
{
int rangeIndexOf (const std::array<std::atomic<float>*, zuv::numDeckParams>& params) noexcept
{
    const float raw = params[zuv::pTempoRange] != nullptr ? params[zuv::pTempoRange]->load() : 0.0f;
    return juce::jlimit (0, (int) zuv::kTempoRanges.size() - 1, (int) raw);
}

float rawTempo (const std::array<std::atomic<float>*, zuv::numDeckParams>& params) noexcept
{
    return params[zuv::pTempo] != nullptr ? params[zuv::pTempo]->load() : 0.0f;
}

/** Sets a parameter to a value in its own units through the notifying setter, without the usual
    comparison. */
void setRaw (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (tree.getParameter (id)))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

void QuibeProcessor::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The Auto DJ step runs here first once the Auto DJ has one.

    // With Link on: the device latency for the audio thread's projection, then the tempo
    // exchange between the leading deck and the session.
    int leader = -1;
    if (linkSync.enabled.load())
    {
        outputLatencySec.store (zuv::currentOutputLatencySec());

        const int m = master.load();
        if (m >= 0 && m <= 1 && ! sync[(size_t) m].load() && deckInfo[(size_t) m].audio != nullptr
            && deckInfo[(size_t) m].bpm > 0.0)
            leader = m;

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
            lead.ratio = zuv::tempoRatioFor (rawTempo (params), rangeIndexOf (params));
            lead.rangeIndex = rangeIndexOf (params);
            leadPtr = &lead;
        }

        double sessionTempo = 0.0;
        const auto exchange = linkSync.exchangeTempo (memory, leadPtr, &sessionTempo);

        // A session without a tempo has nothing to follow; the faders stay where they are.
        if (exchange == zuv::LinkSync::Exchange::follow && sessionTempo > 0.0 && std::isfinite (sessionTempo))
        {
            const auto setting = zuv::LinkSync::faderForTempo (sessionTempo, lead.gridTempo, lead.rangeIndex, zuv::kTempoRanges);
            if (setting.rangeIndex != lead.rangeIndex)
                setRaw (parameters, zuv::deckId ("tempoRange", leader), (float) setting.rangeIndex);
            setRaw (parameters, zuv::deckId ("tempo", leader), (float) setting.fader);

            const auto& params = deckParams[(size_t) leader];
            zuv::LinkSync::followed (memory, zuv::tempoRatioFor (rawTempo (params), rangeIndexOf (params)), sessionTempo);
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
        const int other = 1 - (int) d;

        // Replaced tracks are freed here, on the message thread, never on the audio thread.
        engine.releaseRetired();

        // The published state counts for the record's track only once the engine plays it.
        const bool holdsRecordTrack = engine.trackGeneration.load() == deckTrackGeneration[d] && engine.hasTrack.load();

        // A deck whose speed sync sets shows that speed on its tempo fader.
        bool follows = false;
        if (linkSync.enabled.load())
            follows = (sync[d].load() || master.load() == (int) d) && info.audio != nullptr && info.bpm > 0.0 && holdsRecordTrack
                      && (int) d != leader;
        else
            follows = sync[d].load() && master.load() == other && deckInfo[(size_t) other].audio != nullptr
                      && deckInfo[(size_t) other].bpm > 0.0 && holdsRecordTrack;

        if (follows)
        {
            const auto& params = deckParams[d];
            const double range = zuv::kTempoRanges[(size_t) rangeIndexOf (params)] / 100.0;
            const auto v = (float) juce::jlimit (-1.0, 1.0, (engine.tempoRatio.load() - 1.0) / range);
            if (std::abs (v - rawTempo (params)) > 1e-4f)
                setRaw (parameters, zuv::deckId ("tempo", (int) d), v);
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
