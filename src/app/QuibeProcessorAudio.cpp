#include "app/QuibeProcessor.h"
#include "engine/Meters.h"

#include <algorithm>
#include <cmath>

namespace
{
float gainFromDb (float db) noexcept
{
    return db <= -96.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

float bandGain (float db, bool killed) noexcept
{
    return (killed || db <= -39.99f) ? 0.0f : std::pow (10.0f, db / 20.0f);
}

float rawValue (const std::atomic<float>* p, float fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}

float peakOf (const float* left, const float* right, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
    return peak;
}

float peakOf (const float* samples, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

/** Keeps headphone peaks below 1 without touching anything quieter than 0.8. */
float softClip (float s) noexcept
{
    const float magnitude = std::abs (s);
    if (magnitude < 0.8f)
        return s;
    return std::copysign (0.8f + 0.2f * std::tanh ((magnitude - 0.8f) / 0.2f), s);
}

int32_t powerOfTwoAbove (int32_t x) noexcept
{
    int32_t n = 1;
    while (n <= x)
        n <<= 1;
    return n;
}
} // namespace

/** The parameter values of one block, read once before it is rendered. */
struct QuibeProcessor::MixSettings
{
    struct Deck
    {
        float gainDb, eqHigh, eqMid, eqLow, filter, fader, tempo;
        bool killHigh, killMid, killLow, cue, keylock, fxOn;
        int tempoRange, fxType;
        float fxParam, fxAmount, trimDb, nudge;
        bool sync;
    };

    std::array<Deck, 2> decks;
    float xfader, masterDb, cueMix, cueVolDb;
    int xfCurve;
    bool quantize, link;
    int master;
};

bool QuibeProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.outputBuses.size() == 1 && layouts.outputBuses[0].size() >= 2;
}

int64_t QuibeProcessor::linkDelayUs (double outputLatency, int latencySamples, double sampleRate, double offsetMs) noexcept
{
    const double lookAheadSec = sampleRate > 0.0 ? latencySamples / sampleRate : 0.0;
    return (int64_t) std::trunc ((outputLatency + lookAheadSec - offsetMs / 1000.0) * 1'000'000.0);
}

zuv::SyncInfo QuibeProcessor::projectLinkBeat (const brq::Timeline& timeline, int64_t nowUs, int64_t delayUs) noexcept
{
    zuv::SyncInfo source;
    const double beat = timeline.beatAt (nowUs + delayUs);
    if (! std::isfinite (beat) || ! std::isfinite (timeline.tempo))
        return source;

    source.valid = timeline.tempo > 0.0;
    source.phaseValid = true;
    source.tempo = timeline.tempo;
    source.beatPhase = beat - std::floor (beat);
    source.barPhase = beat / 4.0 - std::floor (beat / 4.0);
    return source;
}

void QuibeProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    samplesPerBlock = std::max (1, samplesPerBlock);
    deviceRate = sampleRate;
    const auto c30 = (float) std::exp (-1.0 / (0.03 * sampleRate));
    const auto c10 = (float) std::exp (-1.0 / (0.01 * sampleRate));

    for (size_t deck = 0; deck < 2; ++deck)
    {
        engines[deck].prepare (sampleRate, samplesPerBlock);
        liveFx[deck].prepare (sampleRate, samplesPerBlock);
        isolator[deck].prepare (sampleRate);
        djFilter[deck].prepare (sampleRate, c30);
        // A deck fades in over the first milliseconds after a restart.
        gainSmoother[deck] = { 1.0f, c10 };
        faderSmoother[deck] = { 0.0f, c10 };
        cueSmoother[deck] = { 0.0f, c10 };
    }

    masterSmoother = { gainFromDb (rawValue (globalParams[zuv::pMaster], 0.0f)), c10 };
    cueMixSmoother = { std::clamp (rawValue (globalParams[zuv::pCueMix], 0.0f), 0.0f, 1.0f), c10 };
    cueVolSmoother = { gainFromDb (rawValue (globalParams[zuv::pCueVol], 0.0f)), c10 };

    limiter.prepare (sampleRate);
    const int lookAhead = limiter.lookAheadSamples();
    const auto cueDelayLength = (size_t) powerOfTwoAbove (lookAhead);
    cueDelayL.assign (cueDelayLength, 0.0f);
    cueDelayR.assign (cueDelayLength, 0.0f);
    cueDelayWrite = 0;

    deckBuffer.setSize (4, samplesPerBlock, false, true, false);
    cueBuffer.setSize (2, samplesPerBlock, false, true, false);
    previewBuffer.setSize (2, samplesPerBlock, false, true, false);
    masterBuffer.setSize (2, samplesPerBlock, false, true, false);
    engines[kPreviewEngine].prepare (sampleRate, samplesPerBlock);

    loadMeter.reset (sampleRate, samplesPerBlock);

    if (getLatencySamples() != lookAhead)
        setLatencySamples (lookAhead);
}

void QuibeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midiMap.processMidi (midi);
    midi.clear();

    const juce::ScopedNoDenormals noDenormals;
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    const int numSamples = buffer.getNumSamples();

    // An empty block is not measured either: the load measurer divides by the block's length.
    if (numSamples <= 0)
        return;

    const int chunkSize = deckBuffer.getNumSamples();
    if (chunkSize <= 0 || deckBuffer.getNumChannels() < 4)
    {
        buffer.clear();
        return;
    }

    MixSettings settings {};
    for (size_t deck = 0; deck < 2; ++deck)
    {
        const auto& p = deckParams[deck];
        auto& d = settings.decks[deck];
        d.gainDb = rawValue (p[zuv::pGain], 0.0f);
        d.eqHigh = rawValue (p[zuv::pEqHigh], 0.0f);
        d.eqMid = rawValue (p[zuv::pEqMid], 0.0f);
        d.eqLow = rawValue (p[zuv::pEqLow], 0.0f);
        d.killHigh = rawValue (p[zuv::pKillHigh], 0.0f) > 0.5f;
        d.killMid = rawValue (p[zuv::pKillMid], 0.0f) > 0.5f;
        d.killLow = rawValue (p[zuv::pKillLow], 0.0f) > 0.5f;
        d.filter = rawValue (p[zuv::pFilter], 0.0f);
        d.fader = rawValue (p[zuv::pFader], 1.0f);
        d.cue = rawValue (p[zuv::pCue], 0.0f) > 0.5f;
        d.tempo = rawValue (p[zuv::pTempo], 0.0f);
        d.tempoRange = (int) rawValue (p[zuv::pTempoRange], 1.0f);
        d.keylock = rawValue (p[zuv::pKeylock], 0.0f) > 0.5f;
        d.fxOn = rawValue (p[zuv::pFxOn], 0.0f) > 0.5f;
        d.fxType = (int) rawValue (p[zuv::pFxType], 0.0f);
        d.fxParam = rawValue (p[zuv::pFxParam], 0.5f);
        d.fxAmount = rawValue (p[zuv::pFxAmount], 0.6f);
        d.trimDb = trim[deck].load (std::memory_order_relaxed);
        d.nudge = nudge[deck].load (std::memory_order_relaxed);
        d.sync = sync[deck].load (std::memory_order_relaxed);
    }
    settings.xfader = rawValue (globalParams[zuv::pXfader], 0.5f);
    settings.xfCurve = (int) rawValue (globalParams[zuv::pXfCurve], 1.0f);
    settings.masterDb = rawValue (globalParams[zuv::pMaster], 0.0f);
    settings.cueMix = rawValue (globalParams[zuv::pCueMix], 0.0f);
    settings.cueVolDb = rawValue (globalParams[zuv::pCueVol], 0.0f);
    settings.quantize = rawValue (globalParams[zuv::pQuantize], 1.0f) > 0.5f;
    settings.link = linkSync.enabled.load (std::memory_order_relaxed) && linkSync.session != nullptr;
    settings.master = master.load (std::memory_order_relaxed);

    // A device block longer than announced is rendered in pieces of the announced size, so no
    // buffer ever has to grow on this thread.
    float reduction = 0.0f;
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        renderChunk (buffer, start, n, settings);
        reduction = std::max (reduction, limiter.reductionDb.load (std::memory_order_relaxed));
    }
    limiter.reductionDb.store (reduction, std::memory_order_relaxed);

    loadMeter.registerRenderTime (juce::Time::getMillisecondCounterHiRes() - startMs, numSamples);
}

void QuibeProcessor::renderChunk (juce::AudioBuffer<float>& buffer, int start, int n, const MixSettings& settings) noexcept
{
    cueBuffer.clear (0, n);
    float* masterL = masterBuffer.getWritePointer (0);
    float* masterR = masterBuffer.getWritePointer (1);
    juce::FloatVectorOperations::clear (masterL, n);
    juce::FloatVectorOperations::clear (masterR, n);
    float* cueL = cueBuffer.getWritePointer (0);
    float* cueR = cueBuffer.getWritePointer (1);

    const int latency = getLatencySamples();

    if (settings.link)
    {
        const auto timeline = linkSync.session->captureTimeline();
        const int64_t delay = linkDelayUs (outputLatencySec.load (std::memory_order_relaxed), latency, deviceRate,
                                           linkSync.offsetMs.load (std::memory_order_relaxed))
                              + (int64_t) std::trunc (start / deviceRate * 1'000'000.0);
        linkSource = projectLinkBeat (timeline, brq::Session::now(), delay);
    }

    std::array<zuv::DeckEngine::Control, 2> controls;
    std::array<zuv::SyncInfo, 2> deckSources;
    std::array<double, 2> clockTempo { 120.0, 120.0 }, clockBeat { 0.0, 0.0 };

    for (size_t deck = 0; deck < 2; ++deck)
    {
        const auto& d = settings.decks[deck];
        auto& c = controls[deck];
        c.tempoRatio = 1.0 + zuv::kTempoRanges[(size_t) std::clamp (d.tempoRange, 0, 3)] * d.tempo / 100.0;
        c.nudge = d.nudge;
        c.keylock = d.keylock;
        c.quantize = settings.quantize;
        c.sync = settings.link ? (d.sync || settings.master == (int) deck)
                               : (d.sync && settings.master == 1 - (int) deck);

        const auto& engine = engines[deck];
        const double bpm = engine.gridBpm.load (std::memory_order_relaxed);
        const double firstBeat = engine.gridFirstBeat.load (std::memory_order_relaxed);
        const double ratio = engine.tempoRatio.load (std::memory_order_relaxed);
        const double positionSec = engine.positionSec.load (std::memory_order_relaxed);

        auto& source = deckSources[deck];
        if (bpm > 1.0 && engine.hasTrack.load (std::memory_order_relaxed))
        {
            const double beat = (positionSec - firstBeat) * bpm / 60.0;
            source.valid = true;
            source.phaseValid = engine.isPlaying.load (std::memory_order_relaxed);
            source.tempo = bpm * ratio;
            source.beatPhase = beat - std::floor (beat);
        }

        if (bpm > 0.0)
        {
            clockTempo[deck] = bpm * ratio;
            clockBeat[deck] = (positionSec - firstBeat) * bpm / 60.0;
        }
    }

    const float x = std::clamp (settings.xfader, 0.0f, 1.0f);
    std::array<float, 2> crossfade {};
    switch (settings.xfCurve)
    {
        case 0:
            crossfade = { 1.0f - x, x };
            break;
        case 2:
            crossfade = { std::min (1.0f, (1.0f - x) / 0.06f), std::min (1.0f, x / 0.06f) };
            break;
        default:
            crossfade = { std::cos (x * juce::MathConstants<float>::halfPi), std::sin (x * juce::MathConstants<float>::halfPi) };
            break;
    }

    for (size_t deck = 0; deck < 2; ++deck)
    {
        const auto& d = settings.decks[deck];
        float* left = deckBuffer.getWritePointer ((int) deck * 2);
        float* right = deckBuffer.getWritePointer ((int) deck * 2 + 1);

        const zuv::SyncInfo* source = nullptr;
        if (controls[deck].sync)
            source = settings.link ? &linkSource : &deckSources[1 - deck];
        engines[deck].process (left, right, n, controls[deck], source);

        auto& gain = gainSmoother[deck];
        const float gainTarget = gainFromDb (d.gainDb + d.trimDb);
        for (int i = 0; i < n; ++i)
        {
            const float g = gain.step (gainTarget);
            left[i] *= g;
            right[i] *= g;
        }

        liveFx[deck].process (left, right, n, d.fxOn, d.fxType, d.fxParam, d.fxAmount, clockTempo[deck], clockBeat[deck]);
        isolator[deck].process (left, right, n, bandGain (d.eqLow, d.killLow), bandGain (d.eqMid, d.killMid),
                                bandGain (d.eqHigh, d.killHigh));
        djFilter[deck].process (left, right, n, d.filter);

        zuv::raisePeak (deckPeak[deck], peakOf (left, right, n));

        auto& cue = cueSmoother[deck];
        if (d.cue || cue.value > 0.0001f)
        {
            const float cueTarget = d.cue ? 1.0f : 0.0f;
            for (int i = 0; i < n; ++i)
            {
                const float s = cue.step (cueTarget);
                cueL[i] += left[i] * s;
                cueR[i] += right[i] * s;
            }
        }

        auto& fader = faderSmoother[deck];
        const float faderLevel = std::clamp (d.fader, 0.0f, 1.0f);
        const float faderTarget = faderLevel * faderLevel * crossfade[deck];
        for (int i = 0; i < n; ++i)
        {
            const float s = fader.step (faderTarget);
            masterL[i] += left[i] * s;
            masterR[i] += right[i] * s;
        }
    }

    const float masterTarget = gainFromDb (settings.masterDb);
    for (int i = 0; i < n; ++i)
    {
        const float g = masterSmoother.step (masterTarget);
        masterL[i] *= g;
        masterR[i] *= g;
    }

    const int outputs = buffer.getNumChannels();
    const bool cueOutputs = getChannelCountOfBus (false, 0) > 3 && outputs >= 4;

    // The preview rides after the master gain, so the master volume never changes its level.
    {
        float* previewL = previewBuffer.getWritePointer (0);
        float* previewR = previewBuffer.getWritePointer (1);
        zuv::DeckEngine::Control previewControl;
        previewControl.tempoRatio = 1.0;
        previewControl.nudge = 0.0f;
        previewControl.keylock = false;
        previewControl.quantize = true;
        previewControl.sync = false;
        engines[kPreviewEngine].process (previewL, previewR, n, previewControl, nullptr);
        juce::FloatVectorOperations::addWithMultiply (cueOutputs ? cueL : masterL, previewL, 0.7f, n);
        juce::FloatVectorOperations::addWithMultiply (cueOutputs ? cueR : masterR, previewR, 0.7f, n);
    }

    zuv::dsp::LimiterParams limiting;
    limiting.enabled = true;
    limiting.inputGainDb = 0.0f;
    limiting.ceilingDb = -0.3f;
    limiting.releaseMs = 120.0f;
    limiter.process (masterL, masterR, n, limiting);

    zuv::raisePeak (masterPeak[0], peakOf (masterL, n));
    zuv::raisePeak (masterPeak[1], peakOf (masterR, n));
    hasCueOutputs.store (cueOutputs, std::memory_order_relaxed);

    if (cueOutputs)
    {
        // The cue bus is delayed by the limiter's look-ahead, so master and cue meet in time.
        const int lookAhead = limiter.lookAheadSamples();
        const auto mask = (int32_t) cueDelayL.size() - 1;
        const float mixTarget = std::clamp (settings.cueMix, 0.0f, 1.0f);
        const float volumeTarget = gainFromDb (settings.cueVolDb);

        for (int i = 0; i < n; ++i)
        {
            cueDelayL[(size_t) cueDelayWrite] = cueL[i];
            cueDelayR[(size_t) cueDelayWrite] = cueR[i];
            const auto r = (size_t) ((cueDelayWrite - lookAhead) & mask);
            const float m = cueMixSmoother.step (mixTarget);
            const float v = cueVolSmoother.step (volumeTarget);
            cueL[i] = softClip ((masterL[i] * m + cueDelayL[r] * (1.0f - m)) * v);
            cueR[i] = softClip ((masterR[i] * m + cueDelayR[r] * (1.0f - m)) * v);
            cueDelayWrite = (cueDelayWrite + 1) & mask;
        }
    }

    // Only the channels the device buffer has are written; a lower cue pair comes first.
    const int mainPair = (cueOutputs && cueBeforeMain.load (std::memory_order_relaxed)) ? 2 : 0;
    const int headphonePair = 2 - mainPair;
    auto write = [&] (int channel, const float* source)
    {
        if (channel < outputs)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (channel, start), source, n);
    };

    write (mainPair, masterL);
    write (mainPair + 1, masterR);
    int firstCleared = 2;
    if (cueOutputs)
    {
        write (headphonePair, cueL);
        write (headphonePair + 1, cueR);
        firstCleared = 4;
    }
    for (int channel = firstCleared; channel < outputs; ++channel)
        buffer.clear (channel, start, n);
}
