/*
 * Estimates the musical key of a mono signal. detectKey passes the samples to chroma, which folds
 * the spectrum of half-overlapping frames into twelve pitch classes, and hands the result to
 * keyFromChroma. That rotates the chroma to each tonic and correlates it with a major and a minor
 * profile. The functions keep no state between calls, so chroma and keyFromChroma also work alone.
 */
#include "analysis/Key.h"

#include "analysis/PairedFft.h"

#include <cmath>

namespace zuv::analysis
{
namespace
{

constexpr int kKeyOrder = 13;
constexpr int kKeyFrame = 1 << kKeyOrder;

// Krumhansl-Kessler probe-tone ratings, tonic first, in semitone steps.
constexpr double kMajorProfile[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
constexpr double kMinorProfile[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

// Pearson correlation of the profile with the chroma rotated so that tonic comes first: for tonic
// 9, v[0] is chroma[9]. A flat chroma, all zeros included, has no variance and gives -1, which
// also avoids dividing by zero.
double correlation (const std::array<double, 12>& chroma, int tonic, const double (&profile)[12])
{
    double v[12], meanV = 0.0, meanK = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        v[i] = chroma[(size_t) ((i + tonic) % 12)];
        meanV += v[i];
        meanK += profile[i];
    }
    meanV /= 12.0;
    meanK /= 12.0;
    double a = 0.0, vv = 0.0, vk = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        a += (v[i] - meanV) * (profile[i] - meanK);
        vv += (v[i] - meanV) * (v[i] - meanV);
        vk += (profile[i] - meanK) * (profile[i] - meanK);
    }
    return vv > 0.0 && vk > 0.0 ? a / std::sqrt (vv * vk) : -1.0;
}
} // namespace

std::array<double, 12> chroma (const std::vector<float>& mono, double rateHz)
{
    std::array<double, 12> sum {};
    const size_t n = mono.size();
    if (n < (size_t) kKeyFrame || ! std::isfinite (rateHz) || rateHz <= 0.0)
        return sum;

    constexpr int bins = kKeyFrame / 2;
    // The pitch class and weight of every bin between 100 and 2000 Hz, computed once.
    std::vector<int> pitchClass ((size_t) bins, -1);
    std::vector<float> weight ((size_t) bins, 0.0f);
    // Start values that leave the loop in addFrame empty when no bin falls in the range.
    int firstBin = bins, lastBin = 0;
    for (int b = 1; b < bins; ++b)
    {
        const double f = b * rateHz / kKeyFrame;
        if (f < 100.0 || f > 2000.0)
            continue;
        // MIDI note number with 440 Hz at 69: q = 69 gives class 9, which is A. The weight falls
        // from 1 on the note to 0 halfway to the next.
        const double p = 69.0 + 12.0 * std::log2 (f / 440.0);
        const double q = std::round (p);
        pitchClass[(size_t) b] = (int) (((int64_t) q % 12 + 12) % 12);
        weight[(size_t) b] = (float) std::max (0.0, 1.0 - 2.0 * std::abs (p - q));
        firstBin = std::min (firstBin, b);
        lastBin = std::max (lastBin, b);
    }

    PairedFft fft (kKeyOrder);
    std::vector<float> magnitude[2] { std::vector<float> ((size_t) bins + 1), std::vector<float> ((size_t) bins + 1) };
    auto addFrame = [&] (const std::vector<float>& mag)
    {
        double frameChroma[12] = {};
        for (int b = firstBin; b <= lastBin; ++b)
            if (pitchClass[(size_t) b] >= 0)
                frameChroma[pitchClass[(size_t) b]] += (double) (weight[(size_t) b] * mag[(size_t) b]);
        double largest = frameChroma[0];
        for (int i = 1; i < 12; ++i)
            largest = std::max (largest, frameChroma[i]);
        // Near-silent frames add nothing; any other frame adds exactly 1 to its strongest class,
        // so loud passages do not outweigh quiet ones.
        if (largest > 1e-6 && std::isfinite (largest))
            for (int i = 0; i < 12; ++i)
                sum[(size_t) i] += frameChroma[i] / largest;
    };

    // Half-overlapping frames, two per transform.
    const size_t hop = kKeyFrame / 2;
    for (size_t s = 0; s + kKeyFrame <= n; s += 2 * hop)
    {
        // With 16384 samples the frames start at 0, 4096 and 8192; the last has no partner and
        // goes alone.
        const bool pair = s + hop + kKeyFrame <= n;
        fft.magnitudes (mono.data() + s, pair ? mono.data() + s + hop : nullptr, magnitude[0].data(),
                        pair ? magnitude[1].data() : nullptr);
        addFrame (magnitude[0]);
        if (pair)
            addFrame (magnitude[1]);
    }
    return sum;
}

int32_t keyFromChroma (const std::array<double, 12>& chroma)
{
    int32_t best = -1;
    double bestR = 0.0;
    for (int tonic = 0; tonic < 12; ++tonic)
    {
        const double major = correlation (chroma, tonic, kMajorProfile);
        if (major > bestR)
        {
            bestR = major;
            best = tonic;
        }
        const double minor = correlation (chroma, tonic, kMinorProfile);
        if (minor > bestR)
        {
            bestR = minor;
            // Minor keys follow the twelve major ones: A minor is 12 + 9 = 21.
            best = 12 + tonic;
        }
    }
    return best;
}

int32_t detectKey (const std::vector<float>& mono, double rateHz)
{
    if (mono.size() < (size_t) kKeyFrame)
        return -1;
    return keyFromChroma (chroma (mono, rateHz));
}
} // namespace zuv::analysis
