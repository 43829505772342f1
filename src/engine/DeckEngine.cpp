#include "engine/DeckEngine.h"

#include <cmath>

namespace zuv
{
DeckEngine::DeckEngine()
{
    prepare (44100.0);
}

DeckEngine::~DeckEngine()
{
    window = {};
    accumL = {};
    accumR = {};
    outL = {};
    outR = {};
    candidates = {};
    reference = {};
    retired.reset();
    pending.reset();
    current.reset();
}

void DeckEngine::prepare (double sampleRate, int)
{
    outputRate = sampleRate;

    auto roundAway = [] (double v) { return (int32_t) std::round (v); };
    hop = std::max (64, roundAway (0.02 * sampleRate));
    searchRange = std::max (16, roundAway (0.01 * sampleRate));
    corrLength = searchRange;
    grainSize = 2 * hop;

    window.resize ((size_t) grainSize);
    for (int i = 0; i < grainSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) grainSize);

    accumL.assign ((size_t) grainSize, 0.0f);
    accumR.assign ((size_t) grainSize, 0.0f);
    outL.assign ((size_t) hop, 0.0f);
    outR.assign ((size_t) hop, 0.0f);
    candidates.assign ((size_t) (corrLength + 2 * searchRange + 1), 0.0f);
    reference.assign ((size_t) corrLength, 0.0f);

    stretchReset = true;
    outIndex = hop;
    declickLeft = 0;
    fadeInCount = 128;
}

void DeckEngine::post (Cmd cmd, double value, bool flag)
{
    const auto scope = commandFifo.write (1);
    if (scope.blockSize1 > 0)
        commands[(size_t) scope.startIndex1] = Command { cmd, value, flag };
}

void DeckEngine::setTrack (TrackAudioPtr track, double startSec, int loadGeneration)
{
    TrackAudioPtr neverTaken;
    {
        const juce::SpinLock::ScopedLockType lock (trackLock);
        neverTaken = std::move (pending);
        pending = std::move (track);
        pendingStartSec = startSec;
        pendingGeneration = loadGeneration;
        pendingFlag.store (true);
    }
    // neverTaken is released here, outside the lock, on the message thread.
}

void DeckEngine::setGrid (double newBpm, double firstBeatSec)
{
    gridBpm.store (newBpm);
    gridFirstBeat.store (firstBeatSec);
}

void DeckEngine::releaseRetired()
{
    TrackAudioPtr local;
    {
        const juce::SpinLock::ScopedLockType lock (trackLock);
        local = std::move (retired);
    }
}

void DeckEngine::takePendingTrack() noexcept
{
    if (playing)
    {
        declickPos = position;
        declickRate = rate;
        declickLeft = 128;
        playing = false;
        cueHeld = false;
        return;
    }

    if (declickLeft != 0)
        return;

    const juce::SpinLock::ScopedTryLockType lock (trackLock);
    if (! lock.isLocked() || retired != nullptr)
        return;

    retired = std::move (current);
    current = std::move (pending);
    pendingFlag.store (false);

    resyncPending = false;
    loopOn = false;
    playing = false;
    cueHeld = false;
    loopIn = -1.0;
    loopOut = -1.0;

    const double frames = current != nullptr ? (double) current->numFrames() : 0.0;
    position = current != nullptr ? juce::jlimit (0.0, frames, pendingStartSec * current->sampleRate) : 0.0;
    if (! std::isfinite (position))
        position = 0.0;
    cuePosition = position;

    hasEnded.store (false);
    stretchReset = true;
    outIndex = hop;
    trackGeneration.store (pendingGeneration);
    hasTrack.store (current != nullptr);
}

void DeckEngine::runCommands (const Control&) noexcept
{
    const auto scope = commandFifo.read (commandFifo.getNumReady());

    auto run = [this] (int start, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto& c = commands[(size_t) (start + i)];
            if (! std::isfinite (c.value))
                continue;

            switch (c.cmd)
            {
                case Cmd::PlayPause: playing = ! playing; break;
                case Cmd::Play: playing = true; break;
                case Cmd::Pause: playing = false; break;
                default: break;
            }
        }
    };

    run (scope.startIndex1, scope.blockSize1);
    run (scope.startIndex2, scope.blockSize2);
}

void DeckEngine::render (float* left, float* right, int numSamples, const Control& control, const SyncInfo*) noexcept
{
    const auto& buffer = current->buffer;
    const int frames = buffer.getNumSamples();
    const float* inL = buffer.getReadPointer (0);
    const float* inR = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : inL;

    rate = current->sampleRate / outputRate * control.tempoRatio * (1.0 + control.nudge);
    tempoRatio.store (control.tempoRatio);

    for (int i = 0; i < numSamples; ++i)
    {
        float l = 0.0f, r = 0.0f;

        if (playing)
        {
            if (position >= frames)
            {
                position = frames;
                playing = false;
                hasEnded.store (true);
            }
            else
            {
                const int index = (int) position;
                const float frac = (float) (position - index);
                const int next = std::min (index + 1, frames - 1);
                l = inL[index] + (inL[next] - inL[index]) * frac;
                r = inR[index] + (inR[next] - inR[index]) * frac;
                position += rate;
            }
        }

        left[i] = l;
        right[i] = r;
    }

    speed.store (playing ? rate * outputRate / current->sampleRate : 0.0);
}

void DeckEngine::publish() noexcept
{
    const double r = trackRate();
    positionSec.store (position / r);
    isPlaying.store (playing);
    cueSec.store (cuePosition / r);
    isLooping.store (loopOn);
    loopInSec.store (loopIn >= 0.0 ? loopIn / r : -1.0);
    loopOutSec.store (loopOut > loopIn ? loopOut / r : -1.0);
    blockTimeMs.store (juce::Time::getMillisecondCounterHiRes());
}

void DeckEngine::process (float* left, float* right, int numSamples, const Control& control, const SyncInfo* sync) noexcept
{
    if (pendingFlag.load())
        takePendingTrack();

    bpm = gridBpm.load();
    firstBeat = gridFirstBeat.load();

    if (current != nullptr && ! pendingFlag.load())
        runCommands (control);
    else if (current == nullptr && ! pendingFlag.load())
        commandFifo.read (commandFifo.getNumReady());  // nothing to act on: discard

    if (current == nullptr)
    {
        juce::FloatVectorOperations::clear (left, numSamples);
        juce::FloatVectorOperations::clear (right, numSamples);
        isPlaying.store (false);
        positionSec.store (0.0);
        return;
    }

    render (left, right, numSamples, control, sync);
    publish();
}
} // namespace zuv
