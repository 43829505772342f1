#include "engine/DeckEngine.h"

#include <algorithm>
#include <cmath>

namespace zuv
{
namespace
{
constexpr int32_t kDeclickSamples = 128;

/** Distance from a to b in beats, folded into [-0.5, 0.5). */
double foldPhase (double difference) noexcept
{
    return difference - std::floor (difference + 0.5);
}

double fraction (double beats) noexcept
{
    return beats - std::floor (beats);
}

/** Catmull-Rom through y0..y1 with neighbours ym1 and y2, in single precision. */
inline float cubic (float ym1, float y0, float y1, float y2, float f) noexcept
{
    const float c = 0.5f * (y1 - ym1);
    const float b = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float a = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((a * f + b) * f + c) * f + y0;
}

/** Sum of a[j] * b[j]; eight partial sums keep the adds independent so they pipeline. */
inline double dot (const double* a, const double* b, int count) noexcept
{
    double s[8] = {};
    int j = 0;
    for (; j + 8 <= count; j += 8)
        for (int u = 0; u < 8; ++u)
            s[u] += a[j + u] * b[j + u];

    double tail = 0.0;
    for (; j < count; ++j)
        tail += a[j] * b[j];

    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7])) + tail;
}
} // namespace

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
    candidatesWide = {};
    referenceWide = {};
    candidateEnergy = {};
    tailL = {};
    tailR = {};
    retired.reset();
    pending.reset();
    current.reset();
}

void DeckEngine::prepare (double sampleRate, int)
{
    outputRate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;

    // std::round rounds halves away from zero.
    auto roundAway = [] (double v) { return (int32_t) std::round (v); };
    hop = std::max (64, roundAway (0.02 * outputRate));
    searchRange = std::max (16, roundAway (0.01 * outputRate));
    corrLength = searchRange;
    grainSize = 2 * hop;

    window.resize ((size_t) grainSize);
    for (int i = 0; i < grainSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) grainSize);

    const auto candidateCount = (size_t) (corrLength + 2 * searchRange + 1);
    accumL.assign ((size_t) grainSize, 0.0f);
    accumR.assign ((size_t) grainSize, 0.0f);
    outL.assign ((size_t) hop, 0.0f);
    outR.assign ((size_t) hop, 0.0f);
    candidates.assign (candidateCount, 0.0f);
    reference.assign ((size_t) corrLength, 0.0f);
    candidatesWide.assign (candidateCount, 0.0);
    referenceWide.assign ((size_t) corrLength, 0.0);
    candidateEnergy.assign (candidateCount + 1, 0.0);
    tailL.assign ((size_t) kDeclickSamples, 0.0f);
    tailR.assign ((size_t) kDeclickSamples, 0.0f);
    declickFromTail = false;

    stretchReset = true;
    outIndex = hop;
    declickLeft = 0;
    fadeInCount = kDeclickSamples;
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

//==============================================================================
void DeckEngine::takePendingTrack() noexcept
{
    if (playing)
    {
        stop();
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

    position = 0.0;
    if (current != nullptr)
    {
        const double start = pendingStartSec * current->sampleRate;
        if (std::isfinite (start))
            position = juce::jlimit (0.0, (double) current->numFrames(), start);
    }
    cuePosition = position;

    clearEnded();
    resetStretcher();
    hasTrack.exchange (current != nullptr);
    // trackGeneration follows at the end of the block, after the state it names.
    publishedGeneration = pendingGeneration;
}

void DeckEngine::runCommands (const Control& control) noexcept
{
    const auto scope = commandFifo.read (commandFifo.getNumReady());

    for (int i = 0; i < scope.blockSize1; ++i)
        handle (commands[(size_t) (scope.startIndex1 + i)], control);

    for (int i = 0; i < scope.blockSize2; ++i)
        handle (commands[(size_t) (scope.startIndex2 + i)], control);
}

//==============================================================================
double DeckEngine::snapFloor (double positionFrames, bool quantize) const noexcept
{
    if (! quantize || ! hasGrid())
        return positionFrames;

    const double beat = std::floor (beatsAt (positionFrames) + 0.000001);
    return (firstBeat + beat * 60.0 / bpm) * trackRate();
}

double DeckEngine::nearestBeat (double frames) const noexcept
{
    return (firstBeat + std::round (beatsAt (frames)) * 60.0 / bpm) * trackRate();
}

double DeckEngine::clampToTrack (double frames) const noexcept
{
    const double n = current != nullptr ? (double) current->numFrames() : 0.0;
    return frames < 0.0 ? 0.0 : std::min (frames, n);
}

double DeckEngine::forwardToStart (double frames) const noexcept
{
    if (frames < 0.0 && hasGrid())
    {
        const double beat = beatFrames();
        frames += std::ceil (-frames / beat) * beat;
    }
    return frames;
}

void DeckEngine::beginDeclick (double fromFrames) noexcept
{
    declickPos = fromFrames;
    declickRate = rate;
    declickLeft = kDeclickSamples;

    // The stretcher's grains lie around the playhead, not on it: fading the track at the
    // playhead instead of the stretched audio would step at the first sample.
    declickFromTail = playing && lastKeylock && ! stretchReset;
    if (! declickFromTail)
        return;

    int k = 0;
    for (int j = outIndex; j < hop && k < kDeclickSamples; ++j, ++k)
    {
        tailL[(size_t) k] = outL[(size_t) j];
        tailR[(size_t) k] = outR[(size_t) j];
    }
    for (int j = 0; k < kDeclickSamples; ++j, ++k)
    {
        tailL[(size_t) k] = accumL[(size_t) j];
        tailR[(size_t) k] = accumR[(size_t) j];
    }
}

void DeckEngine::stop() noexcept
{
    beginDeclick (position);
    playing = false;
    cueHeld = false;
}

void DeckEngine::start() noexcept
{
    playing = true;
    fadeInCount = 0;
    clearEnded();
    resetStretcher();
}

void DeckEngine::jumpFrom (double fromFrames) noexcept
{
    if (! playing)
        return;

    beginDeclick (fromFrames);
    fadeInCount = 0;
}

void DeckEngine::jumpTo (double frames) noexcept
{
    jumpFrom (position);
    position = frames;
    clearEnded();
    resetStretcher();
}

void DeckEngine::resetStretcher() noexcept
{
    stretchReset = true;
    outIndex = hop;
}

void DeckEngine::handle (const Command& command, const Control& control) noexcept
{
    // A value that is not a number or infinite would poison every position it touches.
    if (! std::isfinite (command.value))
        return;

    const double r = trackRate();
    const bool snap = control.quantize && hasGrid();

    switch (command.cmd)
    {
        case Cmd::PlayPause:
            if (cueHeld)
                cueHeld = false;
            else if (playing)
                stop();
            else
            {
                start();
                resyncPending = control.sync;
            }
            break;

        case Cmd::Play:
            if (! playing)
            {
                start();
                resyncPending = control.sync;
            }
            cueHeld = false;
            break;

        case Cmd::Pause:
            if (playing)
                stop();
            break;

        case Cmd::CueDown:
            if (playing && cueHeld)
                break;

            if (playing)
            {
                stop();
                position = cuePosition;
                resetStretcher();
            }
            else
            {
                const double p = snap ? nearestBeat (position) : position;
                position = cuePosition = clampToTrack (p);
                start();
                cueHeld = true;
            }
            break;

        case Cmd::CueUp:
            if (cueHeld)
            {
                if (playing)
                    stop();
                cueHeld = false;
                position = cuePosition;
                resetStretcher();
            }
            break;

        case Cmd::Seek:
        {
            const bool exact = command.flag;
            double t = command.value * r;

            if (playing && control.quantize && ! exact && hasGrid())
            {
                const double d = foldPhase (fraction (beatsAt (position)) - fraction (beatsAt (t)));
                t += d * beatFrames();
            }

            if (t < 0.0 && ! exact && ! playing)
                t = 0.0;
            else
            {
                if (t < 0.0 && ! exact)
                    t = forwardToStart (t);
                t = clampToTrack (t);
                jumpFrom (position);
            }

            position = t;
            clearEnded();
            resetStretcher();
            if (exact && control.sync)
                resyncPending = true;
            break;
        }

        case Cmd::SetCue:
            cuePosition = clampToTrack (command.value * r);
            break;

        case Cmd::BeatLoop:
        {
            if (! hasGrid() || ! (command.value > 0.0))
                break;

            const double length = command.value * beatFrames();
            if (loopOn && std::abs (loopOut - loopIn - length) < 1.0 && loopIn <= position && position < loopOut)
            {
                loopOn = false;
                break;
            }

            // A grid whose first beat lies after the position snaps before the track's first
            // frame; like seeks and jumps, the loop then starts on the first beat inside it.
            const double s = forwardToStart (snapFloor (position, control.quantize));
            loopIn = s;
            loopOut = s + length;
            loopOn = loopOut > loopIn;
            if (s > position || position >= loopOut)
                jumpTo (s);
            break;
        }

        case Cmd::LoopIn:
            loopIn = clampToTrack (snap ? nearestBeat (position) : position);
            loopOut = -1.0;
            loopOn = false;
            break;

        case Cmd::LoopOut:
        {
            if (loopIn < 0.0)
                break;

            double e = snap ? nearestBeat (position) : position;
            if (e <= loopIn + 64.0)
                e = loopIn + beatOrHalfSecond();
            loopOut = e;
            loopOn = loopOut > loopIn;
            if (loopIn > position || position >= loopOut)
                jumpTo (loopIn);
            break;
        }

        case Cmd::LoopExit:
            loopOn = false;
            break;

        case Cmd::Reloop:
            if (loopOn)
                loopOn = false;
            else if (loopIn >= 0.0 && loopOut > loopIn)
            {
                loopOn = true;
                if (position >= loopOut || position < loopIn)
                    jumpTo (loopIn);
            }
            break;

        case Cmd::LoopResize:
            if (loopIn < 0.0 || loopOut <= loopIn || ! hasGrid() || ! (command.value > 0.0))
                break;

            loopOut = loopIn + command.value * beatFrames();
            if (loopOn && position >= loopOut)
                jumpTo (loopIn + std::fmod (position - loopIn, loopOut - loopIn));
            break;

        case Cmd::BeatJump:
        {
            const double distance = command.value * beatOrHalfSecond();
            if (loopOn)
            {
                loopIn += distance;
                loopOut += distance;
                if (loopIn < 0.0)
                {
                    loopOut -= loopIn;
                    loopIn = 0.0;
                }
            }
            jumpTo (clampToTrack (forwardToStart (position + distance)));
            break;
        }

        case Cmd::Resync:
            resyncPending = true;
            break;

        default:
            break;
    }
}

//==============================================================================
void DeckEngine::readRaw (double frame, float& left, float& right) const noexcept
{
    left = right = 0.0f;
    if (current == nullptr || ! (frame == frame))
        return;

    const int n = current->numFrames();
    const double floorFrame = std::floor (frame);
    if (floorFrame < -2.0 || floorFrame > (double) n + 1.0)
        return;

    const int i = (int) floorFrame;
    const float f = (float) (frame - floorFrame);
    const auto& buffer = current->buffer;
    const float* inL = buffer.getReadPointer (0);
    const float* inR = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : inL;

    if (i >= 1 && i + 2 < n)
    {
        left = cubic (inL[i - 1], inL[i], inL[i + 1], inL[i + 2], f);
        right = cubic (inR[i - 1], inR[i], inR[i + 1], inR[i + 2], f);
        return;
    }

    auto at = [n] (const float* data, int index) { return index >= 0 && index < n ? data[index] : 0.0f; };
    left = cubic (at (inL, i - 1), at (inL, i), at (inL, i + 1), at (inL, i + 2), f);
    right = cubic (at (inR, i - 1), at (inR, i), at (inR, i + 1), at (inR, i + 2), f);
}

void DeckEngine::readFrame (double frame, float& left, float& right) const noexcept
{
    if (! loopOn || loopOut <= loopIn)
    {
        readRaw (frame, left, right);
        return;
    }

    const double length = loopOut - loopIn;
    if (frame >= loopOut)
        frame = loopIn + std::fmod (frame - loopIn, length);

    const double seam = std::min (0.25 * length, 0.004 * trackRate());
    if (frame >= loopIn && frame >= loopOut - seam)
    {
        const float w = (float) ((frame - (loopOut - seam)) / seam);
        float beforeL, beforeR;
        readRaw (frame, left, right);
        readRaw (frame - length, beforeL, beforeR);
        left += (beforeL - left) * w;
        right += (beforeR - right) * w;
        return;
    }

    readRaw (frame, left, right);
}

//==============================================================================
void DeckEngine::updateSpeed (const Control& control, const SyncInfo* sync) noexcept
{
    const double r = trackRate();
    const bool following = sync != nullptr && control.sync && sync->valid && hasGrid()
                           && std::isfinite (sync->tempo) && sync->tempo > 0.0;

    double ratio = 1.0, speedNow = 1.0;
    if (following)
    {
        ratio = sync->tempo / bpm;
        speedNow = ratio;
    }
    else
    {
        ratio = std::isfinite (control.tempoRatio) ? control.tempoRatio : 1.0;
        const double nudge = std::isfinite (control.nudge) ? (double) control.nudge : 0.0;
        speedNow = ratio * (1.0 + nudge);
    }

    rate = speedNow * r / outputRate;

    if (following && sync->phaseValid && playing && ! cueHeld && std::isfinite (sync->beatPhase))
    {
        const double ownBeats = beatsAt (position);
        double d = foldPhase (sync->beatPhase - fraction (ownBeats));
        bool hard = false;

        if (resyncPending)
        {
            if (sync->barPhase >= 0.0 && std::isfinite (sync->barPhase))
                d = 4.0 * foldPhase (sync->barPhase - fraction (ownBeats / 4.0));
            hard = true;
        }
        else if (std::abs (d) <= 0.08)
            speedNow *= 1.0 + juce::jlimit (-0.01, 0.01, d / 2.0);
        else
            hard = true;

        if (hard && std::abs (d) > 0.002)
        {
            beginDeclick (position);
            fadeInCount = 0;
            position += d * beatFrames();
            clearEnded();
            resetStretcher();
        }
        resyncPending = false;
    }

    rate = speedNow * r / outputRate;
    blockSpeed = speedNow;
    tempoRatio.store (ratio);

    if (control.keylock != lastKeylock)
    {
        if (playing)
        {
            beginDeclick (position); // reads the state of the keylock just left
            fadeInCount = 0;
        }
        lastKeylock = control.keylock;
        clearEnded();
        resetStretcher();
    }
}

void DeckEngine::render (float* left, float* right, int numSamples, const Control& control) noexcept
{
    const double frames = (double) current->numFrames();
    const bool keylock = control.keylock;

    for (int i = 0; i < numSamples; ++i)
    {
        float l = 0.0f, r = 0.0f;

        if (playing)
        {
            if (keylock)
                stretchedFrame (l, r);
            else
                readFrame (position, l, r);

            if (fadeInCount < kDeclickSamples)
            {
                const float gain = ((float) fadeInCount + 0.5f) / (float) kDeclickSamples;
                l *= gain;
                r *= gain;
                ++fadeInCount;
            }

            position += rate;

            if (loopOn && loopOut > loopIn && position >= loopOut)
                position -= loopOut - loopIn;
            else if (position >= frames)
            {
                position = frames;
                playing = false;
                cueHeld = false;
                hasEnded.exchange (true);
            }
        }

        if (declickLeft > 0)
        {
            float dl, dr;
            if (declickFromTail)
            {
                dl = tailL[(size_t) (kDeclickSamples - declickLeft)];
                dr = tailR[(size_t) (kDeclickSamples - declickLeft)];
            }
            else
                readFrame (declickPos, dl, dr);
            const float gain = (float) declickLeft / (float) kDeclickSamples;
            l += dl * gain;
            r += dr * gain;
            declickPos += declickRate;
            --declickLeft;
        }

        left[i] = l;
        right[i] = r;
    }
}

//==============================================================================
void DeckEngine::stretchedFrame (float& left, float& right) noexcept
{
    if (outIndex >= hop)
        makeGrain();

    left = outL[(size_t) outIndex];
    right = outR[(size_t) outIndex];
    ++outIndex;
}

double DeckEngine::correlationAt (int offset) const noexcept
{
    const double cross = dot (candidatesWide.data() + offset, referenceWide.data(), corrLength);
    const double energy = std::max (0.0, candidateEnergy[(size_t) (offset + corrLength)] - candidateEnergy[(size_t) offset]);
    return cross / std::sqrt (energy + 1e-9);
}

void DeckEngine::makeGrain() noexcept
{
    const double step = trackRate() / outputRate;
    const double hopSrc = hop * step;
    double y = position + hopSrc * (blockSpeed - 1.0);

    if (stretchReset)
    {
        std::fill (accumL.begin(), accumL.end(), 0.0f);
        std::fill (accumR.begin(), accumR.end(), 0.0f);
    }
    else
    {
        float l, r;
        for (int j = 0; j < corrLength; ++j)
        {
            readFrame (nextRefPos + j * step, l, r);
            reference[(size_t) j] = l + r;
            referenceWide[(size_t) j] = (double) (l + r);
        }

        const int count = corrLength + 2 * searchRange;
        double energy = 0.0;
        candidateEnergy[0] = 0.0;
        for (int j = 0; j < count; ++j)
        {
            readFrame (y + (j - searchRange) * step, l, r);
            const float mono = l + r;
            candidates[(size_t) j] = mono;
            candidatesWide[(size_t) j] = (double) mono;
            energy += (double) mono * (double) mono;
            candidateEnergy[(size_t) j + 1] = energy;
        }

        // The unshifted grain is the default, and only a strictly better score moves it, so
        // ties keep the earlier choice.
        const int last = 2 * searchRange;
        double best = correlationAt (searchRange);
        int bestOffset = searchRange;

        for (int k = 0; k <= last; k += 4)
        {
            const double score = correlationAt (k);
            if (score > best)
            {
                best = score;
                bestOffset = k;
            }
        }

        const int fineFrom = std::max (bestOffset - 3, 0), fineTo = std::min (bestOffset + 3, last);
        for (int k = fineFrom; k <= fineTo; ++k)
        {
            const double score = correlationAt (k);
            if (score > best)
            {
                best = score;
                bestOffset = k;
            }
        }

        y += (bestOffset - searchRange) * step;
    }

    for (int j = 0; j < grainSize; ++j)
    {
        float l, r;
        readFrame (y + j * step, l, r);
        const float w = stretchReset && j < hop ? 1.0f : window[(size_t) j];
        accumL[(size_t) j] += l * w;
        accumR[(size_t) j] += r * w;
    }

    const auto h = (size_t) hop;
    std::copy (accumL.begin(), accumL.begin() + (ptrdiff_t) h, outL.begin());
    std::copy (accumR.begin(), accumR.begin() + (ptrdiff_t) h, outR.begin());
    std::copy (accumL.begin() + (ptrdiff_t) h, accumL.end(), accumL.begin());
    std::copy (accumR.begin() + (ptrdiff_t) h, accumR.end(), accumR.begin());
    std::fill (accumL.begin() + (ptrdiff_t) h, accumL.end(), 0.0f);
    std::fill (accumR.begin() + (ptrdiff_t) h, accumR.end(), 0.0f);

    nextRefPos = y + hopSrc;
    stretchReset = false;
    outIndex = 0;
}

//==============================================================================
void DeckEngine::publish() noexcept
{
    const double r = trackRate();
    positionSec.store (position / r);
    isPlaying.store (playing);
    speed.store (playing ? blockSpeed : 0.0);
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
    // A grid that is not finite would turn every snapped position into NaN: treat it as none.
    if (! std::isfinite (bpm) || ! std::isfinite (firstBeat))
    {
        bpm = 0.0;
        firstBeat = 0.0;
    }

    const bool waiting = pendingFlag.load();
    if (current != nullptr && ! waiting)
        runCommands (control);
    else if (current == nullptr && ! waiting)
        commandFifo.read (commandFifo.getNumReady()); // nothing to act on: discard

    if (current == nullptr)
    {
        juce::FloatVectorOperations::clear (left, numSamples);
        juce::FloatVectorOperations::clear (right, numSamples);
        isPlaying.store (false);
        positionSec.store (0.0);
        trackGeneration.store (publishedGeneration);
        return;
    }

    updateSpeed (control, sync);
    render (left, right, numSamples, control);
    publish();
    trackGeneration.store (publishedGeneration);
}
} // namespace zuv
