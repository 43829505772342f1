/*
 * Turns an audio buffer into a low-rate mono signal and that signal into onset envelopes. decimate
 * averages the channels and neighbouring samples into one stream. onsetEnvelopes measures how much
 * each short frame's log spectrum rises over the frame before, then passes both raw curves through
 * detrend so that only peaks above the local mean stay.
 */
#include "analysis/Onsets.h"

#include "analysis/PairedFft.h"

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
    // Capped before the cast, since converting a double beyond the int range is undefined.
    return r > 1.0e6 ? 1000000 : (int) r;
}

MonoSignal decimate (const juce::AudioBuffer<float>& buffer, double sampleRateHz)
{
    MonoSignal mono;
    const int r = decimationFactor (sampleRateHz);
    // The true rate after decimation, not a fixed 11025: 48000 Hz gives r = 4 and 12000 Hz.
    mono.rate = sampleRateHz / r;

    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() <= 0)
        return mono;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : left;
    // Up to r - 1 samples left over at the end are dropped.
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
        // The window shrinks at the ends: value 0 is averaged over 33 values, value 40 over 65
        // when enough follow.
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

    // At least 1536 samples get here, which gives 16 frames; the last one ends at least one hop
    // before the signal does.
    const size_t frames = (m - kOnsetFrame) / kOnsetHop;
    constexpr int bins = kOnsetFrame / 2 + 1;

    // Order 9 means 512 points and must match kOnsetFrame.
    PairedFft fft (9);
    float prev[bins] = {};
    float magnitude[2][bins];

    std::vector<float> rawFull (frames), rawLow (frames);

    // Frames go through the transform in pairs; the flux is then taken frame by frame in order.
    for (size_t i = 0; i < frames; i += 2)
    {
        if (i % 1024 == 0 && isCancelled (cancel))
            return {};

        const bool pair = i + 1 < frames;
        const float* x = mono.data() + i * kOnsetHop;
        fft.magnitudes (x, pair ? x + kOnsetHop : nullptr, magnitude[0], pair ? magnitude[1] : nullptr);

        for (size_t f = 0; f < (pair ? 2u : 1u); ++f)
        {
            float fullSum = 0.0f, lowSum = 0.0f;
            for (int k = 1; k < bins; ++k)
            {
                const float c = std::log (1.0f + 100.0f * magnitude[f][k]);
                const float d = std::max (0.0f, c - prev[k]);
                fullSum += d;
                if (k <= 9)
                    lowSum += d;
                // Carried across pairs too; as prev starts at zero, the first frame's flux is its
                // whole log spectrum.
                prev[k] = c;
            }
            rawFull[i + f] = fullSum;
            rawLow[i + f] = lowSum;
        }
    }

    onsets.full = detrend (rawFull);
    onsets.low = detrend (rawLow);
    return onsets;
}
} // namespace zuv::analysis
