/*
 * Splits every sample of a stereo block into three bands and sums them back under gains that glide
 * toward their targets. Both channels share one set of gains, while each keeps its own filter
 * states. prepare has to run before process, since it tunes the sections and sets the smoothing
 * speed.
 */
#include "engine/Isolator.h"

#include <algorithm>
#include <cmath>

namespace zuv::dsp
{
namespace
{
constexpr float kButterworth = 1.4142135f;
}

float Isolator::Channel::process (float x, float lowGain, float midGain, float highGain) noexcept
{
    auto& s = sections;

    // Low band: a fourth-order low-pass at the low crossover, then the high crossover's all-pass
    // so its phase matches the two bands split there.
    s[0].tick (x);
    // Each section ticks on the output its predecessor has just produced, so the order of the
    // ticks matters.
    s[1].tick (s[0].low);
    const float lowPassed = s[1].low;
    s[8].tick (lowPassed);
    const float lowBand = s[8].allPass (lowPassed);

    s[2].tick (x);
    s[3].tick (s[2].high);
    const float upper = s[3].high;

    s[4].tick (upper);
    s[5].tick (s[4].low);
    const float midBand = s[5].low;

    s[6].tick (upper);
    s[7].tick (s[6].high);
    const float highBand = s[7].high;

    return lowBand * lowGain + midBand * midGain + highBand * highGain;
}

void Isolator::Channel::reset() noexcept
{
    for (auto& section : sections)
        section.reset();
}

void Isolator::prepare (double sampleRate) noexcept
{
    // The cap keeps a crossover below half the sample rate: at 4000 Hz the high one drops to 1800
    // Hz.
    lowHz = std::min (0.45f * (float) sampleRate, 250.0f);
    highHz = std::min (0.45f * (float) sampleRate, 2500.0f);

    for (auto* channel : { &left, &right })
    {
        // The index split must match the wiring in Channel::process, where section 8 is the low
        // band's all-pass at the high crossover.
        for (int i = 0; i < 9; ++i)
            channel->sections[(size_t) i].setCutoff (i < 4 ? lowHz : highHz, sampleRate, kButterworth);
        channel->reset();
    }

    // At 48 kHz this is exp(-1/480), so a gain covers about 63% of a jump in 480 samples.
    coefficient = (float) std::exp (-1.0 / (0.01 * sampleRate));
    first = true;
}

void Isolator::process (float* l, float* r, int numSamples, float lowGain, float midGain, float highGain) noexcept
{
    if (first)
    {
        low = lowGain;
        mid = midGain;
        high = highGain;
        first = false;
    }

    float lv = low, mv = mid, hv = high;
    const float c = coefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        lv = lowGain + (lv - lowGain) * c;
        mv = midGain + (mv - midGain) * c;
        hv = highGain + (hv - highGain) * c;
        l[i] = left.process (l[i], lv, mv, hv);
        r[i] = right.process (r[i], lv, mv, hv);
    }

    low = lv;
    mid = mv;
    high = hv;
}
} // namespace zuv::dsp
