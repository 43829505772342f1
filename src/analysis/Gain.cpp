/*
 * Works out a level correction from the signal above 80 Hz, measured block by block. Each channel
 * passes through its own high-pass filter, whose state runs on from one block to the next, and
 * blocks that are loud enough feed one mean power. That mean is turned into dB and limited.
 */
#include "analysis/Gain.h"

#include "analysis/Filters.h"
#include "analysis/Stats.h"

#include <cmath>

namespace zuv::analysis
{
float autoGain (const juce::AudioBuffer<float>& buffer, double sampleRateHz)
{
    if (buffer.getNumChannels() < 1 || ! std::isfinite (sampleRateHz) || sampleRateHz <= 0.0)
        return 0.0f;
    const int64_t length = buffer.getNumSamples();
    const int64_t block = std::max<int64_t> (1, truncOr (0.4 * sampleRateHz, 1));
    if (block > length)
        return 0.0f;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : left;
    const auto fs = (float) sampleRateHz;
    Svf leftFilter (fs, 80.0f), rightFilter (fs, 80.0f);
    auto finite = [] (float v) { return std::isfinite (v) ? v : 0.0f; };

    double sum = 0.0;
    int64_t count = 0;
    // Only whole blocks count: one second at 44100 Hz holds two of 17640 samples, and the last
    // 8820 are left out.
    for (int64_t j = 0; (j + 1) * block <= length; ++j)
    {
        double blockSum = 0.0;
        for (int64_t i = j * block; i < (j + 1) * block; ++i)
        {
            const float hl = leftFilter.highPass (finite (left[i]));
            const float hr = rightFilter.highPass (finite (right[i]));
            blockSum += (double) hl * (double) hl + (double) hr * (double) hr;
        }
        const double pw = blockSum / (2.0 * (double) block);
        if (pw > 1e-5 && std::isfinite (pw))
        {
            sum += pw;
            ++count;
        }
    }
    if (count == 0)
        return 0.0f;
    // A mean power of 0.01 is -20 dB, so the gain is 20 - 11 = 9 dB.
    const float gain = (float) (-10.0 * std::log10 (sum / (double) count)) + -11.0f;
    if (! std::isfinite (gain))
        return gain > 0.0f ? 12.0f : -12.0f;
    return std::clamp (gain, -12.0f, 12.0f);
}
} // namespace zuv::analysis
