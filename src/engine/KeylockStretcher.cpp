/*
 * Stretches a deck's audio in time by overlapping grains that are read at the natural step while
 * the playhead moves at its own speed. Whenever a hop of output is used up, makeGrain places a
 * grain near the playhead, lets bestOffset shift it to fit the previous one, and adds it to the
 * accumulators. Their first half becomes the next hop of output and their second half waits for
 * the following grain. prepare must come first, because it sizes the buffers that the later steps
 * index without checks.
 */
#include "engine/KeylockStretcher.h"

#include "engine/CrossSums.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace zuv
{
void KeylockStretcher::prepare (double outputRate)
{
    // std::round rounds halves away from zero.
    auto roundAway = [] (double v) { return (int32_t) std::round (v); };
    hop = std::max (64, roundAway (0.02 * outputRate));
    searchRange = std::max (16, roundAway (0.01 * outputRate));
    corrLength = searchRange;
    grainSize = 2 * hop;

    // Points half a grain apart add up to 1, so the fading halves of two overlapping grains keep
    // the level constant.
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

    // reset sets outIndex to hop, so it must follow the sizing above; the first frame then makes a
    // grain.
    reset();
}

void KeylockStretcher::copyPending (float* left, float* right, int count) const noexcept
{
    // With hop 960 and outIndex 900, the first 60 frames come from outL and the rest from the
    // start of accumL.
    int k = 0;
    for (int j = outIndex; j < hop && k < count; ++j, ++k)
    {
        left[k] = outL[(size_t) j];
        right[k] = outR[(size_t) j];
    }
    for (int j = 0; k < count; ++j, ++k)
    {
        left[k] = accumL[(size_t) j];
        right[k] = accumR[(size_t) j];
    }
}

// Returns an index from 0 to 2 * searchRange, where searchRange means no shift. makeGrain must
// have filled the reference, candidates and running energy first.
int KeylockStretcher::bestOffset() noexcept
{
    const double* a = candidatesWide.data();
    const double* b = referenceWide.data();
    auto sums = [&] (int first, int stride, int count, double* out)
    { zuv::crossSums (a, b, corrLength, first, stride, count, out, wideSums); };
    auto score = [&] (int k, double cross)
    {
        // The difference of two running sums is the energy of the corrLength samples from k on.
        // Rounding could take it below zero, hence the clamp, and the small term keeps silence
        // from dividing by zero. The reference's energy is the same for every k, so it can be left
        // out.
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

    // Every fourth offset is tried first, then the three on either side of the winner. With
    // searchRange 441 the coarse pass ends at 880 and the fine pass is clipped to 882.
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

void KeylockStretcher::makeGrain (double playheadFrames, double step, double speed) noexcept
{
    const double hopSrc = hop * step;
    // Puts the middle of the grain where the playhead will be one hop later if the speed holds.
    // With hopSrc 960, speed 1.5 and the playhead at 10000, y is 10480 and the middle is 11440,
    // which is 10000 + 1440.
    double y = playheadFrames + hopSrc * (speed - 1.0);

    if (stretchReset)
    {
        std::fill (accumL.begin(), accumL.end(), 0.0f);
        std::fill (accumR.begin(), accumR.end(), 0.0f);
    }
    else
    {
        source.readSpan (nextReferenceFrames, step, corrLength, nullptr, nullptr, reference.data());
        for (int j = 0; j < corrLength; ++j)
            referenceWide[(size_t) j] = (double) reference[(size_t) j];

        const int count = corrLength + 2 * searchRange;
        // Reading starts searchRange steps early, so index searchRange is the unshifted grain; the
        // length lets the last offset still compare corrLength samples.
        source.readSpan (y - searchRange * step, step, count, nullptr, nullptr, candidates.data());
        double energy = 0.0;
        candidateEnergy[0] = 0.0;
        for (int j = 0; j < count; ++j)
        {
            const double mono = (double) candidates[(size_t) j];
            candidatesWide[(size_t) j] = mono;
            energy += mono * mono;
            candidateEnergy[(size_t) j + 1] = energy;
        }

        // An offset of 500 with searchRange 480 moves the grain 20 steps later.
        y += (bestOffset() - searchRange) * step;
    }

    source.readSpan (y, step, grainSize, grainL.data(), grainR.data(), nullptr);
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

    // The finished half must be copied out before the waiting half replaces it, and the upper half
    // is cleared because the next grain is added to it.
    const auto h = (size_t) hop;
    std::copy (accumL.begin(), accumL.begin() + (ptrdiff_t) h, outL.begin());
    std::copy (accumR.begin(), accumR.begin() + (ptrdiff_t) h, outR.begin());
    std::copy (accumL.begin() + (ptrdiff_t) h, accumL.end(), accumL.begin());
    std::copy (accumR.begin() + (ptrdiff_t) h, accumR.end(), accumR.begin());
    std::fill (accumL.begin() + (ptrdiff_t) h, accumL.end(), 0.0f);
    std::fill (accumR.begin() + (ptrdiff_t) h, accumR.end(), 0.0f);

    // Uses the shifted y, so the next search compares against the audio that is fading out under
    // the new grain.
    nextReferenceFrames = y + hopSrc;
    stretchReset = false;
    outIndex = 0;
}
} // namespace zuv
