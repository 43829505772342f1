#include "analysis/Onsets.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace zuv::analysis
{
int decimationFactor (double sampleRateHz) noexcept
{
    if (! std::isfinite (sampleRateHz) || sampleRateHz <= 0.0)
        return 1;
    // nearbyint follows the default rounding mode: nearest, ties to even.
    const double r = std::nearbyint (sampleRateHz / 11025.0);
    if (r < 1.0)
        return 1;
    return r > 1.0e6 ? 1000000 : (int) r;
}

MonoSignal decimate (const juce::AudioBuffer<float>& buffer, double sampleRateHz)
{
    MonoSignal mono;
    const int r = decimationFactor (sampleRateHz);
    mono.rate = sampleRateHz / r;

    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() <= 0)
        return mono;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : left;
    const size_t m = (size_t) buffer.getNumSamples() / (size_t) r;
    const float scale = 0.5f / (float) r;

    mono.samples.resize (m);
    for (size_t i = 0; i < m; ++i)
    {
        float sum = 0.0f;
        const size_t base = i * (size_t) r;
        for (int j = 0; j < r; ++j)
            sum += left[base + (size_t) j] + right[base + (size_t) j];
        const float v = scale * sum;
        mono.samples[i] = std::isfinite (v) ? v : 0.0f;
    }
    return mono;
}

std::vector<float> detrend (const std::vector<float>& e)
{
    const size_t n = e.size();
    std::vector<double> prefix (n + 1, 0.0);
    for (size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + e[i];

    std::vector<float> out (n);
    for (size_t i = 0; i < n; ++i)
    {
        const size_t lo = i > 32 ? i - 32 : 0;
        const size_t hi = std::min (n, i + 33);
        const auto mean = (float) ((prefix[hi] - prefix[lo]) / (double) (hi - lo));
        out[i] = std::max (0.0f, e[i] - mean);
    }
    return out;
}

Onsets onsetEnvelopes (const std::vector<float>& mono, const std::atomic<bool>* cancel)
{
    Onsets onsets;
    const size_t m = mono.size();
    if (m <= 1535)
        return onsets;

    const size_t frames = (m - kOnsetFrame) / kOnsetHop;
    constexpr int bins = kOnsetFrame / 2 + 1;

    float window[kOnsetFrame];
    for (int k = 0; k < kOnsetFrame; ++k)
        window[k] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) k / (float) kOnsetFrame);

    juce::dsp::FFT fft (9);
    std::vector<float> buffer (2 * kOnsetFrame);
    float prev[bins] = {};

    std::vector<float> rawFull (frames), rawLow (frames);

    for (size_t i = 0; i < frames; ++i)
    {
        if (i % 1024 == 0 && isCancelled (cancel))
            return {};

        const float* x = mono.data() + i * kOnsetHop;
        for (int k = 0; k < kOnsetFrame; ++k)
            buffer[(size_t) k] = x[k] * window[k];
        std::fill (buffer.begin() + kOnsetFrame, buffer.end(), 0.0f);
        fft.performRealOnlyForwardTransform (buffer.data(), true);

        float fullSum = 0.0f, lowSum = 0.0f;
        for (int k = 1; k < bins; ++k)
        {
            const float re = buffer[(size_t) (2 * k)], im = buffer[(size_t) (2 * k + 1)];
            const float c = std::log (1.0f + 100.0f * std::sqrt (re * re + im * im));
            const float d = std::max (0.0f, c - prev[k]);
            fullSum += d;
            if (k <= 9)
                lowSum += d;
            prev[k] = c;
        }
        rawFull[i] = fullSum;
        rawLow[i] = lowSum;
    }

    onsets.full = detrend (rawFull);
    onsets.low = detrend (rawLow);
    return onsets;
}
} // namespace zuv::analysis
