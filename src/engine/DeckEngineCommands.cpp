/*
 * Drains the deck's command ring and applies each command to the playhead, cue point, loop bounds
 * and play flags. handle decides what a command means in the deck's present state and builds the
 * audible moves from stop, start, jumpFrom and jumpTo, which set up the fades. Moves that start
 * playback or shift the playhead also reset the stretcher. The grid helpers work out beat
 * positions that may lie outside the track, so callers limit them where the command needs it.
 */
#include "engine/DeckEngine.h"

#include <algorithm>
#include <cmath>

// The commands the message thread posts, as the audio thread runs them at the start of a block,
// and the transport moves they are made of. Positions are frames of the current track.
namespace zuv
{
void DeckEngine::runCommands (const Control& control) noexcept
{
    // The scope frees the ring slots when it is destroyed, so the writer cannot reuse them before
    // both loops end. Two runs are needed because the ring wraps: four commands queued from slot
    // 254 are read as 254 and 255, then 0 and 1.
    const auto scope = commandFifo.read (commandFifo.getNumReady());

    for (int i = 0; i < scope.blockSize1; ++i)
        handle (commands[(size_t) (scope.startIndex1 + i)], control);

    for (int i = 0; i < scope.blockSize2; ++i)
        handle (commands[(size_t) (scope.startIndex2 + i)], control);
}

//==============================================================================
double DeckEngine::snapFloor (double frames, bool quantize) const noexcept
{
    if (! quantize || ! hasGrid())
        return frames;

    // The small addition stops rounding from dropping a position on a beat to the beat before:
    // 3.9999999 beats gives 4, while 3.99 still gives 3.
    const double beat = std::floor (beatsAt (frames) + 0.000001);
    return (firstBeatSec + beat * 60.0 / bpm) * trackRate();
}

double DeckEngine::nearestBeat (double frames) const noexcept
{
    // Divides by the tempo, so callers check for a grid first. The result can lie before the first
    // frame or past the end.
    return (firstBeatSec + std::round (beatsAt (frames)) * 60.0 / bpm) * trackRate();
}

double DeckEngine::clampToTrack (double frames) const noexcept
{
    // Without a track the length is 0, so every position becomes 0. The upper limit is the frame
    // count itself, one past the last frame.
    const double n = current != nullptr ? (double) current->numFrames() : 0.0;
    return frames < 0.0 ? 0.0 : std::min (frames, n);
}

double DeckEngine::forwardToStart (double frames) const noexcept
{
    if (frames < 0.0 && hasGrid())
    {
        // Adds just enough whole beats to reach the track, which keeps the phase: with 22050
        // frames per beat, -30000 needs two beats and becomes 14100. Without a grid a negative
        // position stays negative.
        const double beat = beatFrames();
        frames += std::ceil (-frames / beat) * beat;
    }
    return frames;
}

void DeckEngine::stop() noexcept
{
    // The playhead itself is not moved here. The cue commands move it after this returns, so the
    // fade-out is set up from the place that was playing.
    beginDeclick (positionFrames);
    playing = false;
    cueHeld = false;
}

void DeckEngine::start() noexcept
{
    playing = true;
    fadeInCount = 0;
    clearEnded();
    stretcher.reset();
}

void DeckEngine::jumpFrom (double fromFrames) noexcept
{
    // A stopped deck makes no sound, so there is nothing to fade. Moving the playhead and
    // resetting the stretcher are left to the caller.
    if (! playing)
        return;

    beginDeclick (fromFrames);
    fadeInCount = 0;
}

void DeckEngine::jumpTo (double frames) noexcept
{
    // Must come before the assignment, as the fade-out needs the old playhead.
    jumpFrom (positionFrames);
    positionFrames = frames;
    clearEnded();
    stretcher.reset();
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
            // Pressing play while the cue is held turns the preview into normal playback: the deck
            // keeps running and the later CueUp finds nothing to do.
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
            // A repeated CueDown during the preview is ignored; otherwise it would take the stop
            // branch below.
            if (playing && cueHeld)
                break;

            if (playing)
            {
                stop();
                positionFrames = cueFrames;
                stretcher.reset();
            }
            else
            {
                // On a stopped deck the playhead becomes the new cue point, on the nearest beat
                // with quantize, and plays from there until CueUp.
                const double p = snap ? nearestBeat (positionFrames) : positionFrames;
                positionFrames = cueFrames = clampToTrack (p);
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
                positionFrames = cueFrames;
                stretcher.reset();
            }
            break;

        case Cmd::Seek:
        {
            const bool exact = command.flag == kExactSeek;
            double t = command.value * r;

            if (playing && control.quantize && ! exact && hasGrid())
            {
                // Moves the target so its place within the beat matches the playhead's. At beat
                // 10.9 with a target of 20.1, the difference 0.8 folds to -0.2 and the seek lands
                // on 19.9.
                const double d = foldPhase (fraction (beatsAt (positionFrames)) - fraction (beatsAt (t)));
                t += d * beatFrames();
            }

            if (t < 0.0 && ! exact && ! playing)
                t = 0.0;
            else
            {
                if (t < 0.0 && ! exact)
                    t = forwardToStart (t);
                t = clampToTrack (t);
                jumpFrom (positionFrames);
            }

            positionFrames = t;
            clearEnded();
            stretcher.reset();
            if (exact && control.sync)
                resyncPending = true;
            break;
        }

        case Cmd::SetCue:
            cueFrames = clampToTrack (command.value * r);
            break;

        case Cmd::BeatLoop:
        {
            if (! hasGrid() || ! (command.value > 0.0))
                break;

            const double length = command.value * beatFrames();
            // Asking for the same length again from inside the loop switches it off. The one-frame
            // tolerance absorbs rounding in the stored bounds.
            if (loopOn && std::abs (loopOutFrames - loopInFrames - length) < 1.0 && loopInFrames <= positionFrames
                && positionFrames < loopOutFrames)
            {
                loopOn = false;
                break;
            }

            // A grid whose first beat lies after the position snaps before the track's first
            // frame; like seeks and jumps, the loop then starts on the first beat inside it.
            const double s = forwardToStart (snapFloor (positionFrames, control.quantize));
            loopInFrames = s;
            loopOutFrames = s + length;
            loopOn = loopOutFrames > loopInFrames;
            // A short loop can end before the playhead: a quarter-beat loop set at beat 8.6 runs
            // from 8 to 8.25, so the deck jumps back to 8.
            if (s > positionFrames || positionFrames >= loopOutFrames)
                jumpTo (s);
            break;
        }

        case Cmd::LoopIn:
            loopInFrames = clampToTrack (snap ? nearestBeat (positionFrames) : positionFrames);
            loopOutFrames = -1.0;
            loopOn = false;
            break;

        case Cmd::LoopOut:
        {
            if (loopInFrames < 0.0)
                break;

            double e = snap ? nearestBeat (positionFrames) : positionFrames;
            // An end at or before the start, or barely after it, becomes one beat, or half a
            // second without a grid. With the start on beat 4, LoopOut at 4.3 snaps to 4 and the
            // end becomes 5.
            if (e <= loopInFrames + 64.0)
                e = loopInFrames + beatOrHalfSecond();
            loopOutFrames = e;
            loopOn = loopOutFrames > loopInFrames;
            if (loopInFrames > positionFrames || positionFrames >= loopOutFrames)
                jumpTo (loopInFrames);
            break;
        }

        case Cmd::LoopExit:
            loopOn = false;
            break;

        case Cmd::Reloop:
            if (loopOn)
                loopOn = false;
            else if (loopInFrames >= 0.0 && loopOutFrames > loopInFrames)
            {
                loopOn = true;
                if (positionFrames >= loopOutFrames || positionFrames < loopInFrames)
                    jumpTo (loopInFrames);
            }
            break;

        case Cmd::LoopResize:
            if (loopInFrames < 0.0 || loopOutFrames <= loopInFrames || ! hasGrid() || ! (command.value > 0.0))
                break;

            loopOutFrames = loopInFrames + command.value * beatFrames();
            // Wraps the playhead into the shortened loop: at beat 11.5 in a loop from 8, a new
            // length of one beat gives 8.5.
            if (loopOn && positionFrames >= loopOutFrames)
                jumpTo (loopInFrames + std::fmod (positionFrames - loopInFrames, loopOutFrames - loopInFrames));
            break;

        case Cmd::BeatJump:
        {
            const double distance = command.value * beatOrHalfSecond();
            if (loopOn)
            {
                loopInFrames += distance;
                loopOutFrames += distance;
                if (loopInFrames < 0.0)
                {
                    // Shifts the end by the same amount as the start, so the length survives: -2
                    // to 2 becomes 0 to 4. The start must be cleared after this, since its
                    // negative value is used here.
                    loopOutFrames -= loopInFrames;
                    loopInFrames = 0.0;
                }
            }
            jumpTo (clampToTrack (forwardToStart (positionFrames + distance)));
            break;
        }

        case Cmd::Resync:
            resyncPending = true;
            break;

        default:
            break;
    }
}
} // namespace zuv
