#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuv
{
/** The keylock time stretcher of one deck: a waveform-similarity overlap-add. It cuts grains of
    the deck's audio read at the natural rate (so the pitch stays), starts each new grain where it
    best continues the previous one, and overlap-adds the grains under a Hann window. The grains
    lie around the playhead, which the deck moves at the playback rate.

    Threads: the owning DeckEngine calls prepare while no block is being processed, everything
    else on the audio thread from inside its process. Nothing allocates or blocks after prepare. */
class KeylockStretcher
{
public:
    /** The deck audio the grains are cut from [audio thread]. */
    class Source
    {
    public:
        virtual ~Source() = default;

        /** The deck's audio at frame start + j * step for j = 0 .. count - 1, into left/right,
            or the two channels' sum into mono when left is null. */
        virtual void readSpan (double start, double step, int count, float* left, float* right, float* mono) const noexcept = 0;
    };

    explicit KeylockStretcher (const Source& source)
        : source (source)
    {
    }

    KeylockStretcher (const KeylockStretcher&) = delete;
    KeylockStretcher& operator= (const KeylockStretcher&) = delete;

    /** Sizes every buffer for the output rate, then resets. */
    void prepare (double outputRate);

    /** Forgets the grains: the next frame starts afresh at the playhead [audio thread]. */
    void reset() noexcept
    {
        stretchReset = true;
        outIndex = hop;
    }

    /** True from a reset until the first grain after it [audio thread]. */
    bool isReset() const noexcept { return stretchReset; }

    /** The next output frame [audio thread]. naturalStep is track frames per output sample at
        speed 1; speed is the playback speed that moves the playhead. */
    void nextFrame (double playheadFrames, double naturalStep, double speed, float& left, float& right) noexcept
    {
        if (outIndex >= hop)
            makeGrain (playheadFrames, naturalStep, speed);

        left = outL[(size_t) outIndex];
        right = outR[(size_t) outIndex];
        ++outIndex;
    }

    /** The next count output frames as they would go on without a new grain: the rest of the
        finished hop, then the overlap waiting in the accumulators. count may not pass the grain,
        which is never shorter than 128 frames [audio thread]. */
    void copyPending (float* left, float* right, int count) const noexcept;

private:
    void makeGrain (double playheadFrames, double step, double speed) noexcept;
    int bestOffset() noexcept;

    const Source& source;

    // Sizes in output samples, which are also track frames at the natural rate.
    int32_t grainSize = 0, hop = 0, searchRange = 0, corrLength = 0;
    std::vector<float> window, accumL, accumR, outL, outR, candidates, reference;
    // Double copies of the search signals and the running energy of the candidates, so the
    // offset search is plain dot products; the coarse scores; one grain as read.
    std::vector<double> candidatesWide, referenceWide, candidateEnergy, crossScores;
    std::vector<float> grainL, grainR;
    bool wideSums = false; ///< this CPU runs the AVX2 cross sums
    int32_t outIndex = 0;
    double nextReferenceFrames = 0.0; ///< where the last grain's natural continuation starts
    bool stretchReset = true;
};
} // namespace zuv
