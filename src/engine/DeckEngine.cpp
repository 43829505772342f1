/*
 * Plays one deck's track block by block, with tempo, looping, beat sync and optional keylock.
 * process drives the audio side: it swaps in a waiting track, copies the grid, runs queued
 * commands, settles the speed, renders and publishes the state. Tracks are handed in under a spin
 * lock, commands through a FIFO and the grid through atomics, and a replaced track goes back
 * through retired for releaseRetired to free. Sync jumps and keylock changes are covered by a
 * fade-out of the old audio mixed with a fade-in of the new. prepare reassigns buffers that
 * process reads, so the two must not overlap.
 */
#include "engine/DeckEngine.h"

#include "engine/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace zuv
{
namespace
{
/** Length of the fade-out of what played before a jump or a stop, and of the fade-in after it. */
constexpr int32_t kDeclickSamples = 128;
} // namespace

DeckEngine::DeckEngine()
{
    // Sizes the buffers at once, so that process finds them ready even before the real output rate
    // is known.
    prepare (44100.0);
}

DeckEngine::~DeckEngine() = default;

void DeckEngine::prepare (double sampleRate, int)
{
    outputRate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;

    stretcher.prepare (outputRate);
    tailL.assign ((size_t) kDeclickSamples, 0.0f);
    tailR.assign ((size_t) kDeclickSamples, 0.0f);
    declickFromTail = false;

    declickLeft = 0;
    // A full count means that no fade-in is running; setting it to 0 starts one.
    fadeInCount = kDeclickSamples;
}

void DeckEngine::post (Cmd cmd, double value, bool flag)
{
    // With the FIFO full the block is empty and the command is dropped. The slot must be filled
    // while scope is alive, because its destructor is what hands the slot to the reader.
    const auto scope = commandFifo.write (1);
    if (scope.blockSize1 > 0)
        commands[(size_t) scope.startIndex1] = Command { cmd, value, flag };
}

void DeckEngine::setTrack (TrackAudioPtr track, double startSec, int loadGeneration)
{
    TrackAudioPtr neverTaken;
    {
        // The start position and generation change under the same lock as the track, so the audio
        // thread cannot pair them with a different one.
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
        // Only the pointer moves under the lock; local drops the track after the lock is gone, so
        // a long free does not make the audio thread's try-lock fail. Until this has run,
        // takePendingTrack cannot swap in another track.
        const juce::SpinLock::ScopedLockType lock (trackLock);
        local = std::move (retired);
    }
}

//==============================================================================
void DeckEngine::takePendingTrack() noexcept
{
    // The swap is spread over several blocks: a playing deck is stopped first, then any fade-out
    // must finish. A full 128-sample fade lasts two blocks of 64, and the swap can happen in the
    // block after them.
    if (playing)
    {
        stop();
        return;
    }

    if (declickLeft != 0)
        return;

    // The audio thread does not wait: if the lock is taken or the last retired track is not yet
    // collected, pendingFlag stays set and the next block tries again.
    const juce::SpinLock::ScopedTryLockType lock (trackLock);
    if (! lock.isLocked() || retired != nullptr)
        return;

    // retired is known to be empty here, and current is empty after the first move, so neither
    // assignment frees a track on the audio thread.
    retired = std::move (current);
    current = std::move (pending);
    pendingFlag.store (false);

    resyncPending = false;
    loopOn = false;
    playing = false;
    cueHeld = false;
    loopInFrames = -1.0;
    loopOutFrames = -1.0;

    positionFrames = 0.0;
    if (current != nullptr)
    {
        const double start = pendingStartSec * current->sampleRate;
        if (std::isfinite (start))
            positionFrames = juce::jlimit (0.0, (double) current->numFrames(), start);
    }
    cueFrames = positionFrames;

    clearEnded();
    stretcher.reset();
    hasTrack.exchange (current != nullptr);
    // trackGeneration follows at the end of the block, after the state it names.
    publishedGeneration = pendingGeneration;
}

//==============================================================================
void DeckEngine::beginDeclick (double fromFrames) noexcept
{
    // Callers must come here before they move the playhead, reset the stretcher or change
    // lastKeylock, since the fade-out is built from the old values of all three.
    declickFrames = fromFrames;
    declickFramesPerSample = framesPerSample;
    declickLeft = kDeclickSamples;

    // The stretcher's grains lie around the playhead, not on it: fading the track at the
    // playhead instead of the stretched audio would step at the first sample.
    declickFromTail = playing && lastKeylock && ! stretcher.isReset();
    if (declickFromTail)
        stretcher.copyPending (tailL.data(), tailR.data(), kDeclickSamples);
}

//==============================================================================
void DeckEngine::readRaw (double frame, float& left, float& right) const noexcept
{
    left = right = 0.0f;
    if (current == nullptr || ! (frame == frame))
        return;

    const int n = current->numFrames();
    // The range is checked as a double because converting an out-of-range value to int is
    // undefined.
    const double floorFrame = std::floor (frame);
    if (floorFrame < -2.0 || floorFrame > (double) n + 1.0)
        return;

    const int i = (int) floorFrame;
    const float f = (float) (frame - floorFrame);
    const auto& buffer = current->buffer;
    const float* inL = buffer.getReadPointer (0);
    const float* inR = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : inL;
    interpolation::cubicFrame (inL, inR, n, i, f, left, right);
}

void DeckEngine::readFrame (double frame, float& left, float& right) const noexcept
{
    if (! loopOn || loopOutFrames <= loopInFrames)
    {
        readRaw (frame, left, right);
        return;
    }

    const double length = loopOutFrames - loopInFrames;
    // In a loop from 1000 to 9000, frame 9100 is read as 1000 + fmod (8100, 8000) = 1100.
    if (frame >= loopOutFrames)
        frame = loopInFrames + std::fmod (frame - loopInFrames, length);

    const double seam = seamFrames();
    if (frame >= loopInFrames && frame >= loopOutFrames - seam)
    {
        // The end of the loop blends into the audio just before its start, so the wrap makes no
        // step. With that loop at 44100 Hz the seam is 176.4 frames: frame 8911.8 gets w = 0.5 and
        // is mixed equally with frame 911.8, and as w nears 1 the sound arrives at frame 1000.
        const float w = (float) ((frame - (loopOutFrames - seam)) / seam);
        float beforeL, beforeR;
        readRaw (frame, left, right);
        readRaw (frame - length, beforeL, beforeR);
        left += (beforeL - left) * w;
        right += (beforeR - right) * w;
        return;
    }

    readRaw (frame, left, right);
}

double DeckEngine::seamFrames() const noexcept
{
    // Four milliseconds, but at most a quarter of the loop: 400 frames at 44100 Hz give 100
    // instead of 176.4.
    return std::min (0.25 * (loopOutFrames - loopInFrames), 0.004 * trackRate());
}

void DeckEngine::readSpan (double start, double step, int count, float* left, float* right, float* mono) const noexcept
{
    int from = 0, to = 0;
    const int n = current != nullptr ? current->numFrames() : 0;
    if (n >= 4 && count > 0 && std::isfinite (start) && std::isfinite (step) && step > 0.0)
    {
        // Below the seam of an active loop, readFrame is the plain track.
        double upper = (double) n - 2.0;
        if (loopOn && loopOutFrames > loopInFrames)
            upper = std::min (upper, loopOutFrames - seamFrames());
        // The span is cut in three: the middle goes through the bulk reader, the ends through
        // readFrame. Cubic reading touches one frame before and two after, hence the limits 1 and
        // n - 2. With n = 1000, start = -1.5, step = 1 and count = 2000, the bulk part is j = 3 to
        // 999, frames 1.5 to 997.5. If the checks above fail, both cuts stay 0 and readFrame does
        // everything.
        from = interpolation::firstReaching (start, step, count, 1.0);
        to = std::max (from, interpolation::firstReaching (start, step, count, upper));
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
            interpolation::plainRun<true> (inL, inR, n, start, step, from, to, mono, nullptr);
        else
            interpolation::plainRun<false> (inL, inR, n, start, step, from, to, left, right);
    }
    framewise (to, count);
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
        // A session tempo of 126 over a grid of 120 gives 1.05. The nudge is ignored while
        // following.
        ratio = sync->tempo / bpm;
        speedNow = ratio;
    }
    else
    {
        ratio = std::isfinite (control.tempoRatio) ? control.tempoRatio : 1.0;
        const double nudge = std::isfinite (control.nudge) ? (double) control.nudge : 0.0;
        speedNow = ratio * (1.0 + nudge);
    }

    // Set before the phase correction because beginDeclick copies it for the fade-out; it is
    // worked out again below once the correction is known.
    framesPerSample = speedNow * r / outputRate;

    if (following && sync->phaseValid && playing && ! cueHeld && std::isfinite (sync->beatPhase))
    {
        const double ownBeats = beatsAt (positionFrames);
        // The phase error in beats, positive when the deck is behind. Up to 0.08 it is closed by a
        // speed change of d / 2, limited to 1 percent: 0.01 beat gives 0.5 percent, 0.05 beat
        // gives the full 1. A larger error is closed by a jump.
        double d = foldPhase (sync->beatPhase - fraction (ownBeats));
        bool hard = false;

        if (resyncPending)
        {
            // A resync lines up whole bars of four beats when a bar phase is known: a bar phase of
            // 0.5 against 0.1 on the deck gives d = 1.6 beats. Without one it falls back to the
            // beat error.
            if (sync->barPhase >= 0.0 && std::isfinite (sync->barPhase))
                d = 4.0 * foldPhase (sync->barPhase - fraction (ownBeats / 4.0));
            hard = true;
        }
        else if (std::abs (d) <= 0.08)
            speedNow *= 1.0 + juce::jlimit (-0.01, 0.01, d / 2.0);
        else
            hard = true;

        // An error of 0.002 beat, 1 ms at 120 BPM, is left alone, so an aligned deck is not
        // interrupted by a needless fade.
        if (hard && std::abs (d) > 0.002)
        {
            beginDeclick (positionFrames);
            fadeInCount = 0;
            positionFrames += d * beatFrames();
            clearEnded();
            stretcher.reset();
        }
        resyncPending = false;
    }

    framesPerSample = speedNow * r / outputRate;
    blockSpeed = speedNow;
    // The published ratio leaves out the nudge and the phase correction; blockSpeed includes them.
    tempoRatio.store (ratio);

    if (control.keylock != lastKeylock)
    {
        if (playing)
        {
            beginDeclick (positionFrames); // reads the state of the keylock just left
            fadeInCount = 0;
        }
        lastKeylock = control.keylock;
        clearEnded();
        stretcher.reset();
    }
}

void DeckEngine::render (float* left, float* right, int numSamples, const Control& control) noexcept
{
    // current must not be null here; process returns early without a track.
    const double frames = (double) current->numFrames();
    const bool keylock = control.keylock;
    const double naturalStep = trackRate() / outputRate;

    for (int i = 0; i < numSamples; ++i)
    {
        float l = 0.0f, r = 0.0f;

        if (playing)
        {
            if (keylock)
                stretcher.nextFrame (positionFrames, naturalStep, blockSpeed, l, r);
            else
                readFrame (positionFrames, l, r);

            if (fadeInCount < kDeclickSamples)
            {
                // Rises from 0.5 / 128 to 127.5 / 128 while the fade-out below falls from 1 to 1 /
                // 128, so during a jump the two gains add up to nearly 1.
                const float gain = ((float) fadeInCount + 0.5f) / (float) kDeclickSamples;
                l *= gain;
                r *= gain;
                ++fadeInCount;
            }

            positionFrames += framesPerSample;

            // Subtracting the length keeps the overshoot: with a loop from 1000 to 9000, 9000.4
            // becomes 1000.4 and the timing does not drift.
            if (loopOn && loopOutFrames > loopInFrames && positionFrames >= loopOutFrames)
                positionFrames -= loopOutFrames - loopInFrames;
            else if (positionFrames >= frames)
            {
                positionFrames = frames;
                playing = false;
                cueHeld = false;
                hasEnded.exchange (true);
            }
        }

        // Runs whether or not the deck is playing, so audio can still fade out after a stop.
        if (declickLeft > 0)
        {
            float dl, dr;
            if (declickFromTail)
            {
                dl = tailL[(size_t) (kDeclickSamples - declickLeft)];
                dr = tailR[(size_t) (kDeclickSamples - declickLeft)];
            }
            else
                readFrame (declickFrames, dl, dr);
            const float gain = (float) declickLeft / (float) kDeclickSamples;
            l += dl * gain;
            r += dr * gain;
            declickFrames += declickFramesPerSample;
            --declickLeft;
        }

        left[i] = l;
        right[i] = r;
    }
}

//==============================================================================
void DeckEngine::publish() noexcept
{
    const double r = trackRate();
    positionSec.store (positionFrames / r);
    isPlaying.store (playing);
    speed.store (playing ? blockSpeed : 0.0);
    cueSec.store (cueFrames / r);
    isLooping.store (loopOn);
    // Unset loop points are published as -1, and an out point counts only when it lies after the
    // in point.
    loopInSec.store (loopInFrames >= 0.0 ? loopInFrames / r : -1.0);
    loopOutSec.store (loopOutFrames > loopInFrames ? loopOutFrames / r : -1.0);
    blockTimeMs.store (juce::Time::getMillisecondCounterHiRes());
}

void DeckEngine::process (float* left, float* right, int numSamples, const Control& control, const SyncInfo* sync) noexcept
{
    if (pendingFlag.load())
        takePendingTrack();

    bpm = gridBpm.load();
    firstBeatSec = gridFirstBeat.load();
    // A grid that is not finite would turn every snapped position into NaN: treat it as none.
    if (! std::isfinite (bpm) || ! std::isfinite (firstBeatSec))
    {
        bpm = 0.0;
        firstBeatSec = 0.0;
    }

    // Read again because takePendingTrack may just have cleared it. While a track is still
    // waiting, commands stay queued and so act on the new track instead of the one being faded
    // out.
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
