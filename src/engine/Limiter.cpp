/*
 * Turns peaks above the ceiling into a smoothed gain and applies it to a delayed copy of the
 * signal. prepare derives the look-ahead and ring size from the rate; process then fills two delay
 * lines and a gain ring at one shared index. That index and the envelope persist between blocks,
 * so a peak at the end of one block still lowers the gain in the next.
 */
#include "engine/Limiter.h"

#include "common/Decibels.h"

#include <algorithm>
#include <cmath>

namespace zuv::dsp
{
Limiter::Limiter()
{
    prepare (44100.0);
}

int Limiter::lookAheadFor (double rate) noexcept
{
    return std::max (1, (int) std::lround (0.0015 * rate));
}

void Limiter::prepare (double rate)
{
    sampleRate = rate;
    lookahead = lookAheadFor (rate);

    // A power of two lets a bit mask wrap the indices, even negative ones: at 44100 Hz the
    // look-ahead is 66 samples and the ring 128.
    size = 1;
    while (size <= lookahead + 1)
        size <<= 1;

    delayL.assign ((size_t) size, 0.0f);
    delayR.assign ((size_t) size, 0.0f);
    gainRing.assign ((size_t) size, 1.0f);
    writeIndex = 0;
    envelope = 1.0f;
    reductionDb.store (0.0f, std::memory_order_relaxed);
}

float Limiter::process (float* left, float* right, int numSamples, const LimiterParams& params) noexcept
{
    const float gi = params.enabled ? gainFromDecibels (params.inputGainDb) : 1.0f;
    const float c = gainFromDecibels (params.ceilingDb);
    // The time constant is a quarter of the look-ahead, so a gain drop leaves only exp(-4), about
    // 2 %, of its way undone when the peak comes out.
    const float attack = (float) std::exp (-1.0 / ((double) lookahead * 0.25));
    const float release = (float) std::exp (-1.0 / ((double) std::max (params.releaseMs, 1.0f) * 0.001 * sampleRate));
    const int32_t mask = size - 1;

    int32_t w = writeIndex;
    float env = envelope;
    float minEnvelope = 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = left[i] * gi;
        const float b = right[i] * gi;
        delayL[(size_t) w] = a;
        delayR[(size_t) w] = b;

        const float peak = std::max (std::abs (a), std::abs (b));
        gainRing[(size_t) w] = peak > c ? c / peak : 1.0f;

        // The gain needed by every sample still inside the look-ahead window.
        float target = 1.0f;
        for (int32_t j = 0; j <= lookahead; ++j)
            target = std::min (target, gainRing[(size_t) ((w - j) & mask)]);

        env = target + (env - target) * (env > target ? attack : release);

        const auto r = (size_t) ((w - lookahead) & mask);
        float outL = delayL[r];
        float outR = delayR[r];

        // While disabled the signal still runs through the delay, so switching does not shift it
        // in time.
        if (params.enabled)
        {
            outL = std::clamp (outL * env, -c, c);
            outR = std::clamp (outR * env, -c, c);
            minEnvelope = std::min (minEnvelope, env);
        }

        left[i] = outL;
        right[i] = outR;
        w = (w + 1) & mask;
    }

    writeIndex = w;
    envelope = env;

    const float reduction = (params.enabled && numSamples > 0) ? -20.0f * std::log10 (std::max (0.000001f, minEnvelope)) : 0.0f;
    reductionDb.store (reduction, std::memory_order_relaxed);
    return reduction;
}
} // namespace zuv::dsp
