/*
 * Derives three separate results from a track: an energy rating, a key and a gain. rateEnergy
 * filters one region of the mono signal in a single pass, gathers its power and short frame
 * energies, and blends tempo, loudness, brightness and attack density into one score. detectKey
 * runs chroma and then keyFromChroma, which tests every tonic through correlation. autoGain reads
 * the multichannel buffer instead and averages the power of its louder blocks. No state passes
 * from one result to another.
 */
#include "analysis/Rating.h"

#include "analysis/Filters.h"
#include "analysis/Stats.h"

#include "analysis/PairedFft.h"

#include <cmath>

namespace zuv::analysis
{
namespace
{
double clampUnit (double v) noexcept { return v < 0.0 ? 0.0 : std::min (1.0, v); }

constexpr int kKeyOrder = 13;
constexpr int kKeyFrame = 1 << kKeyOrder;

// Krumhansl-Kessler probe-tone ratings, tonic first, in semitone steps.
constexpr double kMajorProfile[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr double kMinorProfile[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// Subtracting both means and dividing by both spreads makes the result independent of the chroma's
// overall level, so sums from long and short tracks compare alike. A chroma with no variance
// returns -1, below the 0 a key has to beat.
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

int32_t rateEnergy (const std::vector<float>& mono, double rateHz, double bpm, double kickStart, double kickEnd)
{
    const auto n = (int64_t) mono.size();
    if (!std::isfinite (rateHz) || rateHz <= 0.0 || !std::isfinite (bpm) || bpm <= 0.0)
        return 0;

    int64_t start = 0, end = n;
    // Also false when either time is NaN, so the whole signal is used then.
    if (kickEnd > kickStart)
    {
        start = std::clamp<int64_t> (truncToInt (kickStart * rateHz, 0), 0, n);
        end = std::clamp<int64_t> (truncToInt (kickEnd * rateHz, 0), 0, n);
    }
    const int64_t len = end - start;
    if (len <= 0 || len < truncOr (4.0 * rateHz, 0))
        return 0;

    const auto fs = (float) rateHz;
    Svf2 high (fs, 3000.0f);
    const int64_t frameLength = std::max<int64_t> (1, truncOr (0.005 * rateHz, 1));
    std::vector<double> frames;
    frames.reserve ((size_t) (len / frameLength) + 1);

    double power = 0.0, highPower = 0.0, frame = 0.0;
    // The filter starts up to 50 ms before the region, 551 samples at 11025 Hz, so its settling
    // from rest is not taken for an attack. These samples are filtered but not counted.
    const int64_t warmUp = std::max<int64_t> (0, start - truncOr (0.05 * rateHz, 0));
    for (int64_t i = warmUp; i < end; ++i)
    {
        const float x = mono[(size_t) i];
        const float hp = high.highPass (x);
        if (i < start)
            continue;
        power += (double) x * (double) x;
        const double h2 = (double) hp * (double) hp;
        highPower += h2;
        frame += h2;
        // Frames are counted from start, not from warmUp; at 11025 Hz each has 55 samples, and an
        // unfinished last frame is dropped.
        if ((i - start) % frameLength == frameLength - 1)
        {
            frames.push_back (frame);
            frame = 0.0;
        }
    }

    // Keeps the logarithm below finite when nothing lies above 3000 Hz.
    highPower += 1e-12;
    const double meanPower = power / (double) len;
    // Below -80 dB counts as silence. Written as a negation so that a NaN power also returns, and
    // power is above 0 for the division below.
    if (!(meanPower >= 1e-8))
        return 0;
    const double loudness = 10.0 * std::log10 (meanPower);
    const double brightness = 10.0 * std::log10 (highPower / power);

    // Sharp attacks above 3000 Hz: a 5 ms frame well above the quietest of the four before it.
    const double floorLevel = 1e-4 * percentile (frames, 0.9) + 1e-12;
    int count = 0;
    const size_t numFrames = frames.size();
    if (numFrames >= 5)
    {
        int64_t last = -100;
        for (size_t d = 4; d < numFrames; ++d)
        {
            const double quietest = std::min ({frames[d - 4], frames[d - 3], frames[d - 2], frames[d - 1]});
            // At least 10 frames, about 50 ms, must separate two attacks, so one hit spread over
            // several frames counts once.
            if (frames[d] > 2.5 * (quietest + floorLevel) && (int64_t) d - last >= 10)
            {
                ++count;
                last = (int64_t) d;
            }
        }
    }
    // 60 seconds at 120 bpm is 120 beats; 480 attacks then give a density of 4.
    const double beats = (double) len / rateHz * bpm / 60.0;
    const double density = count / beats;

    // Each part runs from 0 to 1 over its range, here 112 to 132 bpm, and the weights add up to 1.
    // 132 bpm, -18 dB loudness, -24 dB brightness and 6 attacks per beat give 0.3 + 0 + 0 + 0.25 =
    // 0.55, so the rating is 1 + round (4.95) = 6.
    double score = 0.3 * clampUnit ((bpm - 112.0) / 20.0);
    score += 0.3 * clampUnit ((loudness + 18.0) / 10.0);
    score += 0.15 * clampUnit ((brightness + 24.0) / 14.0);
    score += 0.25 * clampUnit ((density - 2.0) * 0.25);
    if (!std::isfinite (score))
        return 0;
    return 1 + (int32_t) std::round (9.0 * score);
}

std::array<double, 12> chroma (const std::vector<float>& mono, double rateHz)
{
    std::array<double, 12> sum{};
    const size_t n = mono.size();
    if (n < (size_t) kKeyFrame || !std::isfinite (rateHz) || rateHz <= 0.0)
        return sum;

    constexpr int bins = kKeyFrame / 2;
    std::vector<float> window (kKeyFrame);
    for (int k = 0; k < kKeyFrame; ++k)
        window[(size_t) k] =
            0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) k / (float) kKeyFrame);

    // The pitch class and weight of every bin between 100 and 2000 Hz, computed once.
    std::vector<int> pitchClass ((size_t) bins, -1);
    std::vector<float> weight ((size_t) bins, 0.0f);
    int firstBin = bins, lastBin = 0;
    for (int b = 1; b < bins; ++b)
    {
        // Bins are rateHz / 8192 apart, about 1.35 Hz at 11025 Hz, where bins 75 to 1486 are in
        // range.
        const double f = b * rateHz / kKeyFrame;
        if (f < 100.0 || f > 2000.0)
            continue;
        const double p = 69.0 + 12.0 * std::log2 (f / 440.0);
        const double q = std::round (p);
        pitchClass[(size_t) b] = (int) (((int64_t) q % 12 + 12) % 12);
        // A bin 0.25 semitones off its note weighs 0.5; one half a semitone off weighs nothing.
        weight[(size_t) b] = (float) std::max (0.0, 1.0 - 2.0 * std::abs (p - q));
        firstBin = std::min (firstBin, b);
        lastBin = std::max (lastBin, b);
    }

    PairedFft fft (kKeyOrder);
    std::vector<float> magnitude[2]{std::vector<float> ((size_t) bins + 1), std::vector<float> ((size_t) bins + 1)};
    auto addFrame = [&] (const std::vector<float>& mag)
    {
        double frameChroma[12] = {};
        for (int b = firstBin; b <= lastBin; ++b)
            if (pitchClass[(size_t) b] >= 0)
                frameChroma[pitchClass[(size_t) b]] += (double) (weight[(size_t) b] * mag[(size_t) b]);
        double largest = frameChroma[0];
        for (int i = 1; i < 12; ++i)
            largest = std::max (largest, frameChroma[i]);
        if (largest > 1e-6 && std::isfinite (largest))
            for (int i = 0; i < 12; ++i)
                sum[(size_t) i] += frameChroma[i] / largest;
    };

    // Half-overlapping frames, two per transform.
    const size_t hop = kKeyFrame / 2;
    for (size_t s = 0; s + kKeyFrame <= n; s += 2 * hop)
    {
        const bool pair = s + hop + kKeyFrame <= n;
        fft.magnitudes (mono.data() + s, pair ? mono.data() + s + hop : nullptr, window.data(), magnitude[0].data(),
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

float autoGain (const juce::AudioBuffer<float>& buffer, double sampleRateHz)
{
    if (buffer.getNumChannels() < 1 || !std::isfinite (sampleRateHz) || sampleRateHz <= 0.0)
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
    for (int64_t j = 0; (j + 1) * block <= length; ++j)
    {
        double blockSum = 0.0;
        for (int64_t i = j * block; i < (j + 1) * block; ++i)
        {
            // NaN and infinite samples enter the filters as silence, since a bad value could
            // otherwise stay in their state.
            const float hl = leftFilter.highPass (finite (left[i]));
            const float hr = rightFilter.highPass (finite (right[i]));
            blockSum += (double) hl * (double) hl + (double) hr * (double) hr;
        }
        // Averaged over both channels, so a one-channel buffer read twice has the same power as
        // its single channel.
        const double pw = blockSum / (2.0 * (double) block);
        if (pw > 1e-5 && std::isfinite (pw))
        {
            sum += pw;
            ++count;
        }
    }
    if (count == 0)
        return 0.0f;
    const float gain = (float) (-10.0 * std::log10 (sum / (double) count)) + -11.0f;
    if (!std::isfinite (gain))
        return gain > 0.0f ? 12.0f : -12.0f;
    // A mean power of 0.0001 is -40 dB and asks for 29 dB, which is cut to 12.
    return std::clamp (gain, -12.0f, 12.0f);
}
} // namespace zuv::analysis
