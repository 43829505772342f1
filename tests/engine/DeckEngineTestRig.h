/*
 * Generates test tracks in memory and drives one deck engine by hand, with no audio device or
 * clock. A track is handed to the engine by load(), which runs an empty block so that a stopped
 * deck takes it at once. Each later block() passes the current control values to the engine and
 * overwrites the same two output buffers, so a test changes control between blocks and reads the
 * samples before the next one.
 */
#pragma once

#include "engine/DeckEngine.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace zuv::test
{
using Cmd = DeckEngine::Cmd;

/** A generated track: sample(frame, channel) gives each value. */
inline TrackAudioPtr makeTrack (int frames, double rate, const std::function<float (int, int)>& sample,
                                std::function<void (const TrackAudio*)> onRelease = {})
{
    auto* track = new TrackAudio();
    track->sampleRate = rate;
    track->buffer.setSize (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            track->buffer.setSample (ch, i, sample (i, ch));

    // The deleter carries the hook, so a test learns exactly when, and during which call, the last
    // owner lets go of the track.
    return TrackAudioPtr (track,
                          [onRelease] (const TrackAudio* t)
                          {
                              // Calling an empty std::function throws, so the hook is tested
                              // first. It runs before the delete, while the track can still be
                              // read.
                              if (onRelease)
                                  onRelease (t);
                              delete t;
                          });
}

inline TrackAudioPtr makeSine (int frames, double rate, double hz, float amplitude = 0.5f)
{
    return makeTrack (frames, rate, [=] (int i, int) { return amplitude * (float) std::sin (2.0 * M_PI * hz * i / rate); });
}

inline TrackAudioPtr makeConstant (int frames, double rate, float value, std::function<void (const TrackAudio*)> onRelease = {})
{
    return makeTrack (
        frames, rate, [=] (int, int) { return value; }, std::move (onRelease));
}

/** One engine with its output buffers, driven block by block. */
struct DeckRig
{
    // maxBlock sizes only the output buffers. A block longer than that would write past their end,
    // while the engine itself is prepared for 512 frames whatever is passed here.
    explicit DeckRig (double outputRate = 44100.0, int maxBlock = 8192)
        : left ((size_t) maxBlock)
        , right ((size_t) maxBlock)
        , rate (outputRate)
    {
        engine.prepare (outputRate, 512);
    }

    void load (TrackAudioPtr track, double startSec = 0.0, int generation = 1)
    {
        engine.setTrack (std::move (track), startSec, generation);
        block (0);
    }

    /** Renders numSamples; 0 runs the hand-over and the commands and publishes, rendering nothing. */
    void block (int numSamples, const SyncInfo* sync = nullptr)
    {
        engine.process (left.data(), right.data(), numSamples, control, sync);
    }

    /** Renders seconds of output in blocks of blockSize, appending the left channel to out. */
    void renderInto (std::vector<float>& out, double seconds, int blockSize = 512, const SyncInfo* sync = nullptr)
    {
        const int total = (int) std::lround (seconds * rate);
        for (int done = 0; done < total; done += blockSize)
        {
            // The last block is cut short so that the total is exact: 1000 frames come out as 512
            // and then 488.
            const int n = std::min (blockSize, total - done);
            block (n, sync);
            out.insert (out.end(), left.begin(), left.begin() + n);
        }
    }

    DeckEngine engine;
    DeckEngine::Control control;
    std::vector<float> left, right;
    double rate;
};
} // namespace zuv::test
