#include "analysis/BeatPhase.h"

#include "analysis/Filters.h"
#include "analysis/Onsets.h"
#include "analysis/Stats.h"
#include "analysis/Tempo.h"

#include <cmath>

namespace zuv::analysis
{
namespace
{
/** Wraps t into [0, period). */
double wrapPhase (double t, double period) noexcept
{
    double offset = t - std::floor (t / period) * period;
    if (offset < 0.0)
        offset += period;
    if (offset >= period || offset < 0.0)
        offset = 0.0;
    return offset;
}

/** The rise envelope's positive values with their times, so each trial fold skips the zeros. */
struct RiseSamples
{
    explicit RiseSamples (const std::vector<float>& rise)
    {
        for (size_t j = 0; j < rise.size(); ++j)
            if (rise[j] > 0.0f)
            {
                times.push_back ((double) j * 0.001);
                values.push_back (rise[j]);
            }
    }

    std::vector<double> fold (double bpm) const
    {
        if (! std::isfinite (bpm) || bpm <= 0.0)
            return {};
        const double period = 60.0 / bpm;
        const double nD = std::max (8.0, std::round (period / 0.002));
        if (! (nD <= 1.0e7))
            return {};
        const size_t n = (size_t) nD;
        std::vector<double> h (n, 0.0);
        const double scale = (double) n / period;
        for (size_t i = 0; i < times.size(); ++i)
        {
            const double tj = times[i];
            const double phase = tj - std::floor (tj / period) * period;
            auto bin = truncOr (phase * scale, 0);
            bin = std::clamp<int64_t> (bin, 0, (int64_t) n - 1);
            h[(size_t) bin] += values[i];
        }
        std::vector<double> profile (n);
        for (size_t b = 0; b < n; ++b)
            profile[b] = 0.25 * h[(b + n - 1) % n] + 0.5 * h[b] + 0.25 * h[(b + 1) % n];
        return profile;
    }

    std::vector<double> times;
    std::vector<float> values;
};
} // namespace

std::vector<float> riseEnvelope (const std::vector<float>& mono, double rateHz)
{
    std::vector<float> level;
    if (mono.empty() || ! std::isfinite (rateHz) || rateHz <= 0.0)
        return level;

    const auto fs = (float) rateHz;
    Svf2 lowPass (fs, 150.0f);
    const float release = std::exp (-1.0f / (0.01f * fs));
    level.reserve ((size_t) (mono.size() * 1000.0 / rateHz) + 2);

    float e = 0.0f, emax = 0.0f;
    double t = 0.0;
    const double step = 0.001 * rateHz;
    for (size_t i = 0; i < mono.size(); ++i)
    {
        e = std::max (e * release, std::abs (lowPass.lowPass (mono[i])));
        if ((double) i >= t)
        {
            level.push_back (e);
            emax = std::max (emax, e);
            t += step;
        }
    }

    std::vector<float> rise (level.size(), 0.0f);
    if (level.size() < 4)
        return rise;
    const float floorLevel = std::max (0.003f * emax, 1e-6f);
    for (size_t j = 3; j < level.size(); ++j)
        rise[j] = std::max (0.0f, 20.0f * std::log10 ((level[j] + floorLevel) / (level[j - 3] + floorLevel)));
    return rise;
}

std::vector<double> riseProfile (const std::vector<float>& rise, double bpm)
{
    return RiseSamples (rise).fold (bpm);
}

double profileScore (const std::vector<double>& profile) noexcept
{
    double sum = 0.0, peak = 0.0;
    for (size_t i = 0; i < profile.size(); ++i)
    {
        sum += profile[i];
        if (i == 0 || profile[i] > peak)
            peak = profile[i];
    }
    if (! (sum > 0.0))
        return 0.0;
    return peak * (double) profile.size() / sum;
}

std::complex<double> beatSpectrum (const std::vector<float>& envelope, double rateHz, double bpm)
{
    const double omega = bpm * 2.0 * juce::MathConstants<double>::pi / 60.0 / rateHz;
    const std::complex<double> rotation (std::cos (omega), -std::sin (omega));
    std::complex<double> z (1.0, 0.0), sum (0.0, 0.0);
    for (size_t i = 0; i < envelope.size(); ++i)
    {
        sum += (double) envelope[i] * z;
        z *= rotation;
        if (i % 4096 == 4095)
            z /= std::abs (z);
    }
    return sum;
}

double roundTempo (double tempo, bool clear, double bestScore, double wholeScore) noexcept
{
    const double whole = std::round (tempo);
    if (std::abs (tempo - whole) < 0.1 && (! clear || wholeScore > 0.97 * bestScore))
        return whole;
    return std::round (tempo * 100.0) / 100.0;
}

double phaseFromProfile (const std::vector<double>& profile, double bpm) noexcept
{
    const size_t n = profile.size();
    if (n == 0 || ! std::isfinite (bpm) || bpm <= 0.0)
        return 0.0;
    const double period = 60.0 / bpm;

    size_t p = 0;
    for (size_t i = 1; i < n; ++i)
        if (profile[i] > profile[p])
            p = i;

    const double a = profile[(p + n - 1) % n], b = profile[p], c = profile[(p + 1) % n];
    const double den = a - 2.0 * b + c;
    double shift = 0.0;
    if (std::abs (den) > 1e-12)
        shift = std::clamp (0.5 * (a - c) / den, -0.5, 0.5);
    const double t = ((double) p + 0.5 + shift) * period / (double) n - 0.0045;
    return wrapPhase (t, period);
}

TempoEstimate detectTempo (const std::vector<float>& mono, double rateHz, const std::atomic<bool>* cancel)
{
    if (! std::isfinite (rateHz) || rateHz <= 0.0)
        return {};

    const Onsets onsets = onsetEnvelopes (mono, cancel);
    if (onsets.full.empty())
        return {};

    const double frameRate = rateHz / kOnsetHop;
    const double coarse = coarseTempo (onsets.full, frameRate, cancel);
    if (coarse <= 0.0)
        return {};

    const RiseSamples rise (riseEnvelope (mono, rateHz));
    if (isCancelled (cancel))
        return {};

    double best = 0.0, bestTempo = coarse;
    for (double trial = coarse - 0.2; trial <= coarse + 0.2 + 1e-9; trial += 0.005)
    {
        const double s = profileScore (rise.fold (trial));
        if (s > best)
        {
            best = s;
            bestTempo = trial;
        }
    }
    if (isCancelled (cancel))
        return {};

    // The rhythm counts as clear when its fold beats a one-second fold by 30 %. When a whole number
    // of beats fits into that second without drifting by a beat over the track (120 BPM), the
    // one-second fold is the beat fold itself and would never let a steady track count as clear;
    // it is then taken at 0.8 s, which no whole number of such beats fills.
    const double trackSec = (double) mono.size() / rateHz;
    const double beatsPerSecond = bestTempo / 60.0;
    const bool secondHoldsBeats = std::round (beatsPerSecond) >= 1.0
                                  && std::abs (beatsPerSecond - std::round (beatsPerSecond)) * trackSec < 1.0;
    const double reference = 1.3 * profileScore (rise.fold (secondHoldsBeats ? 75.0 : 60.0));
    const bool clear = best > 1.5 && best > reference;
    const double fine = clear ? bestTempo : coarse;

    const double whole = std::round (fine);
    const double wholeScore = (clear && std::abs (fine - whole) < 0.1) ? profileScore (rise.fold (whole)) : 0.0;
    const double tempo = roundTempo (fine, clear, best, wholeScore);
    if (! std::isfinite (tempo) || tempo <= 0.0)
        return {};

    const double period = 60.0 / tempo;
    double offset = 0.0;
    if (clear)
    {
        offset = phaseFromProfile (rise.fold (tempo), tempo);
    }
    else
    {
        double sumFull = 0.0, sumLow = 0.0;
        for (auto v : onsets.full)
            sumFull += v;
        for (auto v : onsets.low)
            sumLow += v;
        const auto& envelope = sumLow > 0.02 * sumFull ? onsets.low : onsets.full;

        const double omega = 2.0 * juce::MathConstants<double>::pi * tempo / 60.0 / frameRate;
        const auto z = beatSpectrum (envelope, frameRate, tempo);
        const double theta = std::atan2 (z.imag(), z.real());
        const double framesPerBeat = 2.0 * juce::MathConstants<double>::pi / omega;
        double i0 = std::fmod (-theta / omega, framesPerBeat);
        if (i0 < 0.0)
            i0 += framesPerBeat;
        const double t = ((double) kOnsetHop * i0 + 256.0) / rateHz;
        offset = std::fmod (t, period);
        if (offset < 0.0)
            offset += period;
        if (! (offset >= 0.0 && offset < period))
            offset = 0.0;
    }

    if (! std::isfinite (offset))
        return {};
    return { tempo, offset };
}
} // namespace zuv::analysis
