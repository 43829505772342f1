#include "engine/DeckEngine.h"

#include "engine/CrossSums.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
    #define QUIBE_DECK_SSE 1
    #include <emmintrin.h>
    #include <xmmintrin.h>
#else
    #define QUIBE_DECK_SSE 0
#endif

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

#if QUIBE_DECK_SSE
/** cubic() for four frames at once, operation for operation. */
inline __m128 cubic4 (__m128 ym1, __m128 y0, __m128 y1, __m128 y2, __m128 f) noexcept
{
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 c = _mm_mul_ps (half, _mm_sub_ps (y1, ym1));
    const __m128 b = _mm_sub_ps (
        _mm_add_ps (_mm_sub_ps (ym1, _mm_mul_ps (_mm_set1_ps (2.5f), y0)), _mm_mul_ps (_mm_set1_ps (2.0f), y1)),
        _mm_mul_ps (half, y2));
    const __m128 a = _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y2, ym1)), _mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y0, y1)));
    return _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (a, f), b), f), c), f), y0);
}
#endif

/** Smallest j in 0 .. count with start + j * step >= limit (count when none); step > 0. */
int firstReaching (double start, double step, int count, double limit) noexcept
{
    if (! (start < limit))
        return 0;

    const double estimate = std::ceil ((limit - start) / step);
    int j = estimate >= (double) count ? count : (int) estimate;
    while (j > 0 && start + (double) (j - 1) * step >= limit)
        --j;
    while (j < count && start + (double) j * step < limit)
        ++j;
    return j;
}

/** Frames start + j * step for j in [from, to), all lying where the four interpolation points
    are inside the track (1 <= t < n - 2). With mono the two channels' sum goes to outA. */
template <bool mono>
void plainRun (const float* inL, const float* inR, int n, double start, double step, int from, int to, float* outA,
               float* outB) noexcept
{
    int j = from;
    if (step == 1.0)
    {
        // Whole-frame steps keep the fraction, so the points are contiguous runs.
        const double t0 = start + (double) from;
        const int i0 = (int) t0;
        const float f = (float) (t0 - (double) i0);
        const int end = std::min (to, from + (n - 2 - i0));
        const float* __restrict l = inL + i0;
        const float* __restrict r = inR + i0;
        float* __restrict a = outA + from;
        float* __restrict b = outB + from;
        const int m = end - from;
        for (int k = 0; k < m; ++k)
        {
            const float vl = cubic (l[k - 1], l[k], l[k + 1], l[k + 2], f);
            const float vr = cubic (r[k - 1], r[k], r[k + 1], r[k + 2], f);
            if constexpr (mono)
                a[k] = vl + vr;
            else
            {
                a[k] = vl;
                b[k] = vr;
            }
        }
        j = std::max (from, end);
    }

#if QUIBE_DECK_SSE
    // Four frames at a time: each frame's four points are one load, transposed so that the
    // cubic runs across the four frames with the same single-precision steps as cubic().
    for (; j + 4 <= to; j += 4)
    {
        int index[4];
        alignas (16) float fractions[4];
        for (int u = 0; u < 4; ++u)
        {
            const double t = start + (double) (j + u) * step;
            index[u] = (int) t;
            fractions[u] = (float) (t - (double) index[u]);
        }
        const __m128 f = _mm_load_ps (fractions);
        auto channel = [&] (const float* in)
        {
            __m128 ym1 = _mm_loadu_ps (in + index[0] - 1), y0 = _mm_loadu_ps (in + index[1] - 1);
            __m128 y1 = _mm_loadu_ps (in + index[2] - 1), y2 = _mm_loadu_ps (in + index[3] - 1);
            _MM_TRANSPOSE4_PS (ym1, y0, y1, y2);
            return cubic4 (ym1, y0, y1, y2, f);
        };
        const __m128 vl = channel (inL), vr = channel (inR);
        if constexpr (mono)
            _mm_storeu_ps (outA + j, _mm_add_ps (vl, vr));
        else
        {
            _mm_storeu_ps (outA + j, vl);
            _mm_storeu_ps (outB + j, vr);
        }
    }
#endif

    for (; j < to; ++j)
    {
        const double t = start + (double) j * step;
        const int i = (int) t;
        const float f = (float) (t - (double) i);
        const float vl = cubic (inL[i - 1], inL[i], inL[i + 1], inL[i + 2], f);
        const float vr = cubic (inR[i - 1], inR[i], inR[i + 1], inR[i + 2], f);
        if constexpr (mono)
            outA[j] = vl + vr;
        else
        {
            outA[j] = vl;
            outB[j] = vr;
        }
    }
}

} // namespace

DeckEngine::DeckEngine()
{
    prepare (44100.0);
}

DeckEngine::~DeckEngine() = default;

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
    crossScores.assign ((size_t) std::max (2 * searchRange / 4 + 1, 7), 0.0);
    grainL.assign ((size_t) grainSize, 0.0f);
    grainR.assign ((size_t) grainSize, 0.0f);
    wideSums = crossSumsWideAvailable();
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

    const double seam = seamFrames();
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
    const bool following = sync != nullptr && control.sync && sync->valid && hasGrid() && std::isfinite (sync->tempo)
                           && sync->tempo > 0.0;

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

double DeckEngine::seamFrames() const noexcept
{
    return std::min (0.25 * (loopOut - loopIn), 0.004 * trackRate());
}

void DeckEngine::readSpan (double start, double step, int count, float* left, float* right, float* mono) const noexcept
{
    int from = 0, to = 0;
    const int n = current != nullptr ? current->numFrames() : 0;
    if (n >= 4 && count > 0 && std::isfinite (start) && std::isfinite (step) && step > 0.0)
    {
        // Below the seam of an active loop, readFrame is the plain track.
        double upper = (double) n - 2.0;
        if (loopOn && loopOut > loopIn)
            upper = std::min (upper, loopOut - seamFrames());
        from = firstReaching (start, step, count, 1.0);
        to = std::max (from, firstReaching (start, step, count, upper));
    }

    auto framewise = [&] (int j0, int j1)
    {
        for (int j = j0; j < j1; ++j)
        {
            float l, r;
            readFrame (start + (double) j * step, l, r);
            if (mono != nullptr)
                mono[j] = l + r;
            else
            {
                left[j] = l;
                right[j] = r;
            }
        }
    };

    framewise (0, from);
    if (to > from)
    {
        const auto& buffer = current->buffer;
        const float* inL = buffer.getReadPointer (0);
        const float* inR = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : inL;
        if (mono != nullptr)
            plainRun<true> (inL, inR, n, start, step, from, to, mono, nullptr);
        else
            plainRun<false> (inL, inR, n, start, step, from, to, left, right);
    }
    framewise (to, count);
}

int DeckEngine::bestOffset() noexcept
{
    const double* a = candidatesWide.data();
    const double* b = referenceWide.data();
    auto sums = [&] (int first, int stride, int count, double* out)
    { zuv::crossSums (a, b, corrLength, first, stride, count, out, wideSums); };
    auto score = [&] (int k, double cross)
    {
        const double energy = std::max (0.0, candidateEnergy[(size_t) (k + corrLength)] - candidateEnergy[(size_t) k]);
        return cross / std::sqrt (energy + 1e-9);
    };

    // The unshifted grain is the default, and only a strictly better score moves it, so ties
    // keep the earlier choice.
    const int last = 2 * searchRange;
    double cross = 0.0;
    sums (searchRange, 1, 1, &cross);
    double best = score (searchRange, cross);
    int offset = searchRange;

    const int coarse = last / 4 + 1;
    sums (0, 4, coarse, crossScores.data());
    for (int m = 0; m < coarse; ++m)
    {
        const double s = score (4 * m, crossScores[(size_t) m]);
        if (s > best)
        {
            best = s;
            offset = 4 * m;
        }
    }

    const int fineFrom = std::max (offset - 3, 0), fineTo = std::min (offset + 3, last);
    sums (fineFrom, 1, fineTo - fineFrom + 1, crossScores.data());
    for (int k = fineFrom; k <= fineTo; ++k)
    {
        const double s = score (k, crossScores[(size_t) (k - fineFrom)]);
        if (s > best)
        {
            best = s;
            offset = k;
        }
    }
    return offset;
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
        readSpan (nextRefPos, step, corrLength, nullptr, nullptr, reference.data());
        for (int j = 0; j < corrLength; ++j)
            referenceWide[(size_t) j] = (double) reference[(size_t) j];

        const int count = corrLength + 2 * searchRange;
        readSpan (y - searchRange * step, step, count, nullptr, nullptr, candidates.data());
        double energy = 0.0;
        candidateEnergy[0] = 0.0;
        for (int j = 0; j < count; ++j)
        {
            const double mono = (double) candidates[(size_t) j];
            candidatesWide[(size_t) j] = mono;
            energy += mono * mono;
            candidateEnergy[(size_t) j + 1] = energy;
        }

        y += (bestOffset() - searchRange) * step;
    }

    readSpan (y, step, grainSize, grainL.data(), grainR.data(), nullptr);
    // After a reset the first half is not faded in: nothing overlaps it.
    const int plainUntil = stretchReset ? hop : 0;
    for (int j = 0; j < plainUntil; ++j)
    {
        accumL[(size_t) j] += grainL[(size_t) j];
        accumR[(size_t) j] += grainR[(size_t) j];
    }
    for (int j = plainUntil; j < grainSize; ++j)
    {
        const float w = window[(size_t) j];
        accumL[(size_t) j] += grainL[(size_t) j] * w;
        accumR[(size_t) j] += grainR[(size_t) j] * w;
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
