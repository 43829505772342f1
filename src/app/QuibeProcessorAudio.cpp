/*
 * Renders the mix on the audio thread. prepareToPlay sizes the work buffers and resets the
 * smoothers, processBlock takes one snapshot of the controls per device block, and renderChunk
 * turns it into sound piece by piece. Each deck passes through engine, gain, effect, isolator and
 * filter, then splits into a cue send and a fader path that feeds the master. The master takes its
 * gain and the limiter, whose look-ahead the cue bus has to match through a delay line. Smoothers,
 * engines and delay line carry state from piece to piece, so the pieces must run in playing order.
 */
#include "app/QuibeProcessor.h"

#include "app/DeckRules.h"
#include "common/Decibels.h"
#include "engine/Meters.h"

#include <algorithm>
#include <cmath>

namespace
{
/** An isolator band's gain: silent when killed or at the EQ's bottom ("-inf"). */
float bandGain (float db, bool killed) noexcept
{
    // The threshold is the one at which the value text turns to "-inf", so a band that reads as
    // "-inf" is also silent.
    return (killed || db <= -39.99f) ? 0.0f : zuv::gainFromDecibels (db);
}

bool isOn (float switchValue) noexcept
{
    // Raw switch values are floats, 0 or 1, hence the halfway test.
    return switchValue > 0.5f;
}

float peakOf (const float* samples, int n) noexcept
{
    // An empty run gives 0, which leaves a held meter as it is.
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

/** Keeps headphone peaks below 1 without touching anything quieter than 0.8. */
float softClip (float s) noexcept
{
    // The curve joins the straight part at 0.8 with equal value and slope, so there is no kink. An
    // input of 1.2 gives 0.8 + 0.2 * tanh (2), about 0.993; copysign puts the sign back.
    const float magnitude = std::abs (s);
    if (magnitude < 0.8f)
        return s;
    return std::copysign (0.8f + 0.2f * std::tanh ((magnitude - 0.8f) / 0.2f), s);
}

/** The deck A and deck B gains of the crossfader at position x for a curve index. */
std::array<float, 2> crossfaderGains (float position, int curve) noexcept
{
    // At x = 0.5 Smooth gives 0.5 and 0.5 (the gains sum to 1), Power about 0.707 each (the
    // squares sum to 1), and Cut 1 and 1. At x = 0.97 Cut leaves deck A at 0.03 / 0.06 = 0.5. An
    // index other than 0 or 2 takes Power.
    const float x = std::clamp (position, 0.0f, 1.0f);
    switch (curve)
    {
        case 0: // Smooth
            return { 1.0f - x, x };
        case 2: // Cut: full level except the last 6 percent toward the other deck
            return { std::min (1.0f, (1.0f - x) / 0.06f), std::min (1.0f, x / 0.06f) };
        default: // Power
            return { std::cos (x * juce::MathConstants<float>::halfPi), std::sin (x * juce::MathConstants<float>::halfPi) };
    }
}
} // namespace

/** The parameter values of one block, read once before it is rendered. */
struct QuibeProcessor::MixSettings
{
    // Levels stay in dB here and become gains in renderChunk; fader is the raw position, before
    // its square law.
    struct Deck
    {
        float gainDb, trimDb, eqLow, eqMid, eqHigh, filter, fader, nudge;
        double tempoRatio;
        bool killLow, killMid, killHigh, cue, keylock, fxOn, sync;
        int fxType;
        float fxParam, fxAmount;
    };

    std::array<Deck, 2> decks;
    float xfader, masterDb, cueMix, cueVolDb;
    int xfCurve, master;
    bool quantize, link;
};

bool QuibeProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The size test must come first, as it guards the [0]. Plain stereo is accepted too, and then
    // runs without a separate cue pair; the input side is not examined.
    return layouts.outputBuses.size() == 1 && layouts.outputBuses[0].size() >= 2;
}

void QuibeProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // processBlock uses this size as its piece length and treats 0 as not prepared, so it must be
    // at least 1.
    samplesPerBlock = std::max (1, samplesPerBlock);
    deviceRate = sampleRate;
    // Per-sample coefficients for 30 ms and 10 ms: after that time the distance to the target has
    // shrunk to 1/e. At 44100 Hz, 10 ms is 441 samples and c10 is about 0.9977.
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

    // The master, cue mix and cue volume start where their controls stand.
    masterSmoother = { zuv::gainFromDecibels (zuv::readGlobalParam (globalParams, zuv::pMaster)), c10 };
    cueMixSmoother = { zuv::readGlobalParam (globalParams, zuv::pCueMix), c10 };
    cueVolSmoother = { zuv::gainFromDecibels (zuv::readGlobalParam (globalParams, zuv::pCueVol)), c10 };

    limiter.prepare (sampleRate);
    // A power of two lets the index wrap with a mask, and the + 1 keeps the sample lookAhead steps
    // back from sharing the slot being written. A look-ahead of 100 would give 128 slots.
    const int lookAhead = limiter.lookAheadSamples();
    const auto cueDelayLength = (size_t) juce::nextPowerOfTwo (lookAhead + 1);
    cueDelayL.assign (cueDelayLength, 0.0f);
    cueDelayR.assign (cueDelayLength, 0.0f);
    cueDelayWrite = 0;

    // Deck A renders into channels 0-1 and deck B into 2-3. The length set here is also the piece
    // length in processBlock, so the other work buffers must match it.
    deckBuffer.setSize (4, samplesPerBlock, false, true, false);
    cueBuffer.setSize (2, samplesPerBlock, false, true, false);
    previewBuffer.setSize (2, samplesPerBlock, false, true, false);
    masterBuffer.setSize (2, samplesPerBlock, false, true, false);
    engines[kPreviewEngine].prepare (sampleRate, samplesPerBlock);

    loadMeter.reset (sampleRate, samplesPerBlock);

    // The reported latency is the limiter's look-ahead; renderChunk reads it back for the session
    // projection.
    if (getLatencySamples() != lookAhead)
        setLatencySamples (lookAhead);
}

void QuibeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const double startMs = juce::Time::getMillisecondCounterHiRes();

    midiMap.processMidi (midi); // leaves the buffer empty: the system sends no MIDI

    // An empty block is not measured: the load measurer divides by the block's length, and one
    // division by zero would leave its figure at NaN for good.
    const int numSamples = buffer.getNumSamples();
    // MIDI has been handled by now, so controller messages that come with an empty block still
    // count.
    if (numSamples <= 0)
        return;

    const int chunkSize = deckBuffer.getNumSamples();
    if (chunkSize <= 0 || deckBuffer.getNumChannels() < 4)
    {
        buffer.clear(); // not prepared yet
        return;
    }

    // One snapshot serves all pieces of the block, so a control moved meanwhile takes effect from
    // the next block on.
    MixSettings settings {};
    for (size_t deck = 0; deck < 2; ++deck)
    {
        const auto& p = deckParams[deck];
        auto& d = settings.decks[deck];
        d.gainDb = zuv::readDeckParam (p, zuv::pGain);
        // Relaxed order is enough: the value stands alone and no other data is published through
        // it.
        d.trimDb = trim[deck].load (std::memory_order_relaxed);
        d.eqLow = zuv::readDeckParam (p, zuv::pEqLow);
        d.eqMid = zuv::readDeckParam (p, zuv::pEqMid);
        d.eqHigh = zuv::readDeckParam (p, zuv::pEqHigh);
        d.killLow = isOn (zuv::readDeckParam (p, zuv::pKillLow));
        d.killMid = isOn (zuv::readDeckParam (p, zuv::pKillMid));
        d.killHigh = isOn (zuv::readDeckParam (p, zuv::pKillHigh));
        d.filter = zuv::readDeckParam (p, zuv::pFilter);
        d.fader = zuv::readDeckParam (p, zuv::pFader);
        d.cue = isOn (zuv::readDeckParam (p, zuv::pCue));
        d.tempoRatio = zuv::faderTempoRatio (p);
        d.keylock = isOn (zuv::readDeckParam (p, zuv::pKeylock));
        d.fxOn = isOn (zuv::readDeckParam (p, zuv::pFxOn));
        // The raw value of a choice is its index held as a float.
        d.fxType = (int) zuv::readDeckParam (p, zuv::pFxType);
        d.fxParam = zuv::readDeckParam (p, zuv::pFxParam);
        d.fxAmount = zuv::readDeckParam (p, zuv::pFxAmount);
        d.nudge = nudge[deck].load (std::memory_order_relaxed);
        d.sync = sync[deck].load (std::memory_order_relaxed);
    }
    settings.xfader = zuv::readGlobalParam (globalParams, zuv::pXfader);
    settings.xfCurve = (int) zuv::readGlobalParam (globalParams, zuv::pXfCurve);
    settings.masterDb = zuv::readGlobalParam (globalParams, zuv::pMaster);
    settings.cueMix = zuv::readGlobalParam (globalParams, zuv::pCueMix);
    settings.cueVolDb = zuv::readGlobalParam (globalParams, zuv::pCueVol);
    settings.quantize = isOn (zuv::readGlobalParam (globalParams, zuv::pQuantize));
    // Both must hold, since renderChunk projects the session whenever this is set.
    settings.link = linkSync.enabled.load (std::memory_order_relaxed) && linkSync.session != nullptr;
    settings.master = master.load (std::memory_order_relaxed);

    // A device block longer than announced is rendered in pieces of the announced size, so no
    // buffer ever has to grow on this thread.
    float reduction = 0.0f;
    // With 512 prepared, a block of 1200 samples runs as 512, 512 and 176.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        renderChunk (buffer, start, n, settings);
        // Keeps the largest reduction of the pieces. Without the store after the loop, a reader
        // would see the last piece's figure instead of the block's.
        reduction = std::max (reduction, limiter.reductionDb.load (std::memory_order_relaxed));
    }
    limiter.reductionDb.store (reduction, std::memory_order_relaxed);

    loadMeter.registerRenderTime (juce::Time::getMillisecondCounterHiRes() - startMs, numSamples);
}

// Renders n samples into the device buffer from start on. n must not exceed the prepared block
// size, because the work buffers are no longer than that and nothing here grows them.
void QuibeProcessor::renderChunk (juce::AudioBuffer<float>& buffer, int start, int n, const MixSettings& settings) noexcept
{
    // The session's beat at the moment this piece is heard: later pieces of one device block are
    // heard that much later.
    zuv::SyncInfo linkSource;
    // At 48000 Hz a piece starting at sample 512 is projected about 10.7 ms later than the first.
    if (settings.link)
        linkSource = linkSync.project (outputLatencySec.load (std::memory_order_relaxed) + start / deviceRate,
                                       getLatencySamples(), deviceRate);

    // Both decks' controls and sources are gathered before either engine runs. In one loop with
    // the rendering, deck B would follow a deck A already advanced by this piece, while deck A
    // followed an older deck B.
    std::array<zuv::DeckEngine::Control, 2> controls;
    std::array<zuv::SyncInfo, 2> deckSources;
    // The effects' clock for a deck without a grid: 120 bpm, standing at beat 0.
    std::array<double, 2> clockTempo { 120.0, 120.0 }, clockBeat { 0.0, 0.0 };

    for (size_t deck = 0; deck < 2; ++deck)
    {
        const auto& d = settings.decks[deck];
        auto& c = controls[deck];
        c.tempoRatio = d.tempoRatio;
        c.nudge = d.nudge;
        c.keylock = d.keylock;
        c.quantize = settings.quantize;
        c.sync = zuv::syncControlOn (settings.link, d.sync, settings.master, (int) deck);

        // The deck as it stood at the end of the previous piece.
        const auto& engine = engines[deck];
        const double bpm = engine.gridBpm.load (std::memory_order_relaxed);
        const double firstBeat = engine.gridFirstBeat.load (std::memory_order_relaxed);
        const double ratio = engine.tempoRatio.load (std::memory_order_relaxed);
        const double positionSec = engine.positionSec.load (std::memory_order_relaxed);
        // Position is in track time, so it goes with the track's own bpm and not the played tempo.
        // At 120 bpm with the first beat at 0.5 s, 10.5 s is beat 20; before the first beat the
        // count is negative.
        const double beat = (positionSec - firstBeat) * bpm / 60.0;

        auto& source = deckSources[deck];
        // A paused deck still offers its tempo, but its phase counts only while it plays.
        if (bpm > 1.0 && engine.hasTrack.load (std::memory_order_relaxed))
        {
            source.valid = true;
            source.phaseValid = engine.isPlaying.load (std::memory_order_relaxed);
            source.tempo = bpm * ratio;
            // floor, unlike a cast, keeps the phase in 0..1 before the first beat too: beat -0.25
            // has phase 0.75.
            source.beatPhase = beat - std::floor (beat);
        }

        if (bpm > 0.0)
        {
            clockTempo[deck] = bpm * ratio;
            clockBeat[deck] = beat;
        }
    }

    const auto crossfade = crossfaderGains (settings.xfader, settings.xfCurve);

    float* masterL = masterBuffer.getWritePointer (0);
    float* masterR = masterBuffer.getWritePointer (1);
    float* cueL = cueBuffer.getWritePointer (0);
    float* cueR = cueBuffer.getWritePointer (1);
    // Both decks add into these buses, so they must start each piece at silence.
    juce::FloatVectorOperations::clear (masterL, n);
    juce::FloatVectorOperations::clear (masterR, n);
    juce::FloatVectorOperations::clear (cueL, n);
    juce::FloatVectorOperations::clear (cueR, n);

    for (size_t deck = 0; deck < 2; ++deck)
    {
        const auto& d = settings.decks[deck];
        float* left = deckBuffer.getWritePointer ((int) deck * 2);
        float* right = deckBuffer.getWritePointer ((int) deck * 2 + 1);

        const zuv::SyncInfo* source = nullptr;
        // The session takes precedence; without it a synced deck follows the other one, 1 - deck.
        // A null source goes with sync off.
        if (controls[deck].sync)
            source = settings.link ? &linkSource : &deckSources[1 - deck];
        engines[deck].process (left, right, n, controls[deck], source);

        auto& gain = gainSmoother[deck];
        // Adding dB multiplies the gains: +3 dB of gain and -1.5 dB of trim make +1.5 dB. The
        // smoother steps once per sample, not per channel, which keeps its timing and gives left
        // and right the same gain.
        const float gainTarget = zuv::gainFromDecibels (d.gainDb + d.trimDb);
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

        // Metered after EQ and filter but before the fader, so a deck shows its level even when
        // faded out.
        zuv::raisePeak (deckPeak[deck], std::max (peakOf (left, n), peakOf (right, n)));

        // The cue send is taken before the fader.
        auto& cue = cueSmoother[deck];
        // A cue just switched off keeps running until its gain has faded below 0.0001, about 92 ms
        // from full level, so it ends without a click; after that the loop is skipped.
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
        // Square law: a fader at half gives 0.25, and with the Power crossfader centred about
        // 0.177. Smoothing the product covers moves of fader, crossfader and curve alike.
        const float faderTarget = faderLevel * faderLevel * crossfade[deck];
        for (int i = 0; i < n; ++i)
        {
            const float s = fader.step (faderTarget);
            masterL[i] += left[i] * s;
            masterR[i] += right[i] * s;
        }
    }

    const float masterTarget = zuv::gainFromDecibels (settings.masterDb);
    for (int i = 0; i < n; ++i)
    {
        const float g = masterSmoother.step (masterTarget);
        masterL[i] *= g;
        masterR[i] *= g;
    }

    const int outputs = buffer.getNumChannels();
    // The bus layout and the actual buffer must both offer four channels; the layout alone would
    // not prove that channels 2 and 3 can be written.
    const bool cueOutputs = getChannelCountOfBus (false, 0) > 3 && outputs >= 4;

    // The preview rides after the master gain, so the master volume never changes its level.
    {
        float* previewL = previewBuffer.getWritePointer (0);
        float* previewR = previewBuffer.getWritePointer (1);
        const zuv::DeckEngine::Control previewControl {}; // at the track's speed, no keylock, no sync
        engines[kPreviewEngine].process (previewL, previewR, n, previewControl, nullptr);
        // With a cue pair the preview is added to the cue bus and stays out of the master's own
        // sum. Otherwise it joins the master ahead of the limiter, which then holds the sum of
        // both.
        juce::FloatVectorOperations::addWithMultiply (cueOutputs ? cueL : masterL, previewL, 0.7f, n);
        juce::FloatVectorOperations::addWithMultiply (cueOutputs ? cueR : masterR, previewR, 0.7f, n);
    }

    // The ceiling of -0.3 dB is a peak of about 0.966. The limiter works in place, so from here on
    // masterL and masterR hold the delayed, limited signal.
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
        // The mask also wraps negative differences: with 128 slots, a write index of 10 and a
        // look-ahead of 100, -90 & 127 is slot 38.
        const auto mask = (int32_t) cueDelayL.size() - 1;
        const float mixTarget = settings.cueMix;
        const float volumeTarget = zuv::gainFromDecibels (settings.cueVolDb);

        for (int i = 0; i < n; ++i)
        {
            // The dry cue sample has to be stored before cueL and cueR are overwritten with the
            // headphone mix below.
            cueDelayL[(size_t) cueDelayWrite] = cueL[i];
            cueDelayR[(size_t) cueDelayWrite] = cueR[i];
            const auto r = (size_t) ((cueDelayWrite - lookAhead) & mask);
            // A mix of 0 is all cue and 1 all master. The master is taken after the limiter, so it
            // pairs with the delayed cue sample.
            const float m = cueMixSmoother.step (mixTarget);
            const float v = cueVolSmoother.step (volumeTarget);
            cueL[i] = softClip ((masterL[i] * m + cueDelayL[r] * (1.0f - m)) * v);
            cueR[i] = softClip ((masterR[i] * m + cueDelayR[r] * (1.0f - m)) * v);
            cueDelayWrite = (cueDelayWrite + 1) & mask;
        }
    }

    // Only the channels the device buffer has are written; with "cueBeforeMain" the headphones
    // take the lower pair.
    const int mainPair = (cueOutputs && cueBeforeMain.load (std::memory_order_relaxed)) ? 2 : 0;
    // The pairs start at channels 0 and 2, so the headphones get whichever the master leaves.
    const int headphonePair = 2 - mainPair;
    auto write = [&] (int channel, const float* source)
    {
        // A one-channel device buffer thus receives the left side alone.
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
    // Channels not written above may still hold whatever the buffer arrived with, so they are
    // silenced for this piece's range.
    for (int channel = firstCleared; channel < outputs; ++channel)
        buffer.clear (channel, start, n);
}
