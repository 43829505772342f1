/*
 * Finds a track's tempo and first-beat time by folding onset measures at the beat period.
 * detectTempo refines a coarse tempo with trial folds of the low-band rise, rounds it, then has
 * choosePhase weigh that rise against the onsets above the low band. When neither profile is
 * clear, the phase of an onset envelope's Fourier component at the beat frequency places the beat.
 * Profiles are circular, so the first and last bins are neighbours, and beat times are wrapped
 * into one period before they are returned.
 */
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
    // Adding period to a tiny negative offset can round to period itself, which lies outside the
    // half-open range; that is the same beat position as 0.
    if (offset >= period || offset < 0.0)
        offset = 0.0;
    return offset;
}

/** The rise envelope's positive values with their times, so each trial fold skips the zeros. */
struct RiseSamples
{
    // Index j of the envelope stands for j milliseconds. Dropping the zeros once pays off because
    // detectTempo folds the same samples some 80 times.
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
        // At 120 BPM the period of 0.5 s gives 250 bins. A tiny bpm makes the count huge or
        // infinite, and the check below stops that before it reaches the cast and the allocation.
        const double nD = std::max (8.0, std::round (period / 0.002));
        if (! (nD <= 1.0e7))
            return {};
        const size_t n = (size_t) nD;
        std::vector<double> h (n, 0.0);
        const double scale = (double) n / period;
        for (size_t i = 0; i < times.size(); ++i)
        {
            // At 120 BPM a rise at 1.301 s has phase 0.301 s and, at 500 bins per second, lands in
            // bin 150. The clamp catches a phase that rounds up to a full period.
            const double tj = times[i];
            const double phase = tj - std::floor (tj / period) * period;
            auto bin = truncOr (phase * scale, 0);
            bin = std::clamp<int64_t> (bin, 0, (int64_t) n - 1);
            h[(size_t) bin] += values[i];
        }
        std::vector<double> profile (n);
        // The weights add up to 1, so smoothing keeps the sum and with it the mean that
        // profileScore divides by. Adding n before subtracting 1 keeps the unsigned index from
        // wrapping at bin 0.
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
        // A peak follower: it jumps to a louder sample at once and falls to 1/e in 10 ms, which
        // bridges the gaps between the half-waves of a bass note.
        e = std::max (e * release, std::abs (lowPass.lowPass (mono[i])));
        // t stays fractional so the 1 ms grid does not drift. At 11025 Hz the step is 11.025
        // samples, and levels are taken at samples 0, 12, 23, 34 and so on.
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
    // The floor keeps faint noise from showing as steep rises and the logarithm defined in
    // silence. A jump from silence to the loudest level gives 20 * log10 (1.003 / 0.003), about 50
    // dB.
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
    // Peak divided by mean: the profile 1, 1, 1, 5 gives 5 * 4 / 8 = 2.5.
    return peak * (double) profile.size() / sum;
}

std::complex<double> beatSpectrum (const std::vector<float>& envelope, double rateHz, double bpm)
{
    const double omega = bpm * 2.0 * juce::MathConstants<double>::pi / 60.0 / rateHz;
    // Multiplying z by this fixed rotation replaces a sine and cosine per sample. Rounding slowly
    // moves z off the unit circle, so the loop rescales it every 4096 samples.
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
    // With a clear rhythm, 127.96 and a best score of 2.0, a whole-number score of 1.95 gives 128,
    // while 1.90 misses the limit of 1.94 and leaves 127.96.
    const double whole = std::round (tempo);
    if (std::abs (tempo - whole) < 0.1 && (! clear || wholeScore > 0.97 * bestScore))
        return whole;
    return std::round (tempo * 100.0) / 100.0;
}

double phaseFromProfile (const std::vector<double>& profile, double bpm) noexcept
{
    return profilePeakTime (profile, bpm, kBeatLeadSec);
}

namespace
{
/** Time of bin p of a profile refined between its circular neighbours, less leadSec, unwrapped. */
double refinedBinTime (const std::vector<double>& profile, size_t p, double period, double leadSec) noexcept
{
    const size_t n = profile.size();
    // Fits a parabola through the bin and its neighbours. Heights 1, 4, 3 give den = -4 and a
    // shift of 0.25 bin towards the higher neighbour; a nearly flat top gets no shift. The lead
    // can make the result negative, so callers must wrap it.
    const double a = profile[(p + n - 1) % n], b = profile[p], c = profile[(p + 1) % n];
    const double den = a - 2.0 * b + c;
    double shift = 0.0;
    if (std::abs (den) > 1e-12)
        shift = std::clamp (0.5 * (a - c) / den, -0.5, 0.5);
    return ((double) p + 0.5 + shift) * period / (double) n - leadSec;
}

// The earliest bin wins a tie. An empty profile also yields 0, so the caller must rule that out
// before indexing with it.
size_t peakBin (const std::vector<double>& profile) noexcept
{
    size_t p = 0;
    for (size_t i = 1; i < profile.size(); ++i)
        if (profile[i] > profile[p])
            p = i;
    return p;
}

/** Circular distance between two times within one period. */
double circularDistance (double a, double b, double period) noexcept
{
    // In a period of 0.5 s, 0.49 and 0.01 are 0.02 apart, not 0.48.
    const double d = std::abs (wrapPhase (a - b, period));
    return std::min (d, period - d);
}
} // namespace

double profilePeakTime (const std::vector<double>& profile, double bpm, double leadSec) noexcept
{
    const size_t n = profile.size();
    if (n == 0 || ! std::isfinite (bpm) || bpm <= 0.0)
        return 0.0;
    const double period = 60.0 / bpm;
    return wrapPhase (refinedBinTime (profile, peakBin (profile), period, leadSec), period);
}

std::vector<double> upperProfile (const std::vector<float>& full, const std::vector<float>& low, double rateHz, double bpm)
{
    if (! std::isfinite (bpm) || bpm <= 0.0 || ! std::isfinite (rateHz) || rateHz <= 0.0)
        return {};
    const double period = 60.0 / bpm;
    // Bins are one onset hop wide because the frames are spaced that far apart; finer bins could
    // be left empty by the frame spacing alone.
    const double hopSec = (double) kOnsetHop / rateHz;
    const double nD = std::max (8.0, std::round (period / hopSec));
    if (! (nD <= 1.0e7))
        return {};
    const size_t n = (size_t) nD;
    std::vector<double> h (n, 0.0);
    const double scale = (double) n / period;
    const size_t frames = std::min (full.size(), low.size());
    for (size_t i = 0; i < frames; ++i)
    {
        const float v = full[i] - low[i];
        if (! (v > 0.0f))
            continue;
        // The time is the centre of the frame's window, which is why choosePhase reads this
        // profile without a lead.
        const double t = ((double) kOnsetHop * (double) i + 0.5 * kOnsetFrame) / rateHz;
        const double phase = t - std::floor (t / period) * period;
        const auto bin = std::clamp<int64_t> (truncOr (phase * scale, 0), 0, (int64_t) n - 1);
        h[(size_t) bin] += v;
    }
    std::vector<double> profile (n);
    for (size_t b = 0; b < n; ++b)
        profile[b] = 0.25 * h[(b + n - 1) % n] + 0.5 * h[b] + 0.25 * h[(b + 1) % n];
    return profile;
}

namespace
{
/** Local maxima of a circular profile (plateaus count once per bin), above 0. */
std::vector<size_t> profilePeaks (const std::vector<double>& profile)
{
    std::vector<size_t> peaks;
    const size_t n = profile.size();
    // A bin may equal its left neighbour but must exceed its right one, so a plateau such as 1, 3,
    // 3, 1 reports its last bin alone, and a completely flat profile has no peak.
    for (size_t b = 0; b < n; ++b)
        if (profile[b] > 0.0 && profile[b] >= profile[(b + n - 1) % n] && profile[b] > profile[(b + 1) % n])
            peaks.push_back (b);
    return peaks;
}

/** The largest value of a profile within reachSec of time t, in units of the profile's mean. */
double heightNear (const std::vector<double>& profile, double mean, double t, double period, double reachSec)
{
    const size_t n = profile.size();
    if (n == 0 || ! (mean > 0.0))
        return 0.0;
    const double binSec = period / (double) n;
    const auto centre = (int64_t) std::floor (wrapPhase (t, period) / binSec);
    // Rounding up makes the window cover at least reachSec: 11.6 ms over 2 ms bins reads 6 bins on
    // either side. k can be negative or pass the end, and % keeps the sign, hence the second
    // addition of n before the index is formed.
    const auto reach = (int64_t) std::ceil (reachSec / binSec);
    double height = 0.0;
    for (int64_t k = centre - reach; k <= centre + reach; ++k)
        height = std::max (height, profile[(size_t) (((k % (int64_t) n) + (int64_t) n) % (int64_t) n)]);
    return height / mean;
}

double meanOf (const std::vector<double>& profile)
{
    double sum = 0.0;
    for (auto v : profile)
        sum += v;
    return profile.empty() ? 0.0 : sum / (double) profile.size();
}
} // namespace

double choosePhase (const std::vector<double>& rise, bool riseClear, const std::vector<double>& upper, double bpm)
{
    if (! std::isfinite (bpm) || bpm <= 0.0)
        return -1.0;
    const double period = 60.0 / bpm;
    const bool upperClear = ! upper.empty() && profileScore (upper) > 1.5;
    if (! upperClear)
        return riseClear && ! rise.empty() ? phaseFromProfile (rise, bpm) : -1.0;

    // Every peak of either profile is a candidate beat; it scores the height of both profiles at
    // its place, each in units of its own mean, read within two onset hops (the two profiles place
    // one attack that far apart at most; further and a second, later rise of the same beat would
    // borrow its attack). The time comes from the rise where it has its peak, which pins the attack
    // to the millisecond.
    constexpr double reachSec = 2.0 * kOnsetHop / 11025.0;
    const double riseMean = meanOf (rise), upperMean = meanOf (upper);
    const auto risePeaks = profilePeaks (rise);
    struct Candidate
    {
        double time, score;
    };
    // For example, an off-beat bass note with a rise of 3.0 and an upper height of 0.5 scores 3.5
    // and loses to a beat with 2.0 and 2.5. The divisions by a mean are defined because a peak is
    // above 0 and folded profiles hold no negative values.
    std::vector<Candidate> candidates;
    for (auto b : risePeaks)
    {
        const double t = refinedBinTime (rise, b, period, kBeatLeadSec);
        candidates.push_back ({ t, rise[b] / riseMean + heightNear (upper, upperMean, t, period, reachSec) });
    }
    for (auto b : profilePeaks (upper))
    {
        const double t = refinedBinTime (upper, b, period, 0.0);
        // Where the rise has a peak close by, that peak already stands for this attack.
        bool covered = false;
        for (auto r : risePeaks)
            covered = covered || circularDistance (refinedBinTime (rise, r, period, kBeatLeadSec), t, period) <= reachSec;
        if (covered)
            continue;
        candidates.push_back ({ t, upper[b] / upperMean + heightNear (rise, riseMean, t, period, reachSec) });
    }
    if (candidates.empty())
        return -1.0;
    // On equal scores the first candidate wins, and those from the rise were added first. Their
    // times may still lie outside the period, so the winner is wrapped here.
    const auto best = std::max_element (candidates.begin(), candidates.end(),
                                        [] (const Candidate& x, const Candidate& y) { return x.score < y.score; });
    return wrapPhase (best->time, period);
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

    // Starting from 0 with a strict comparison leaves the coarse tempo in place when no trial
    // scores, as in a track without low-band rises.
    double best = 0.0, bestTempo = coarse;
    // The step has to be this fine because errors add up: at 128 BPM, 0.005 BPM moves a beat five
    // minutes in by about 12 ms. The 1e-9 keeps accumulated rounding from dropping the last trial.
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
    // Over 300 s, 120.1 BPM drifts by 0.5 beat against the second and takes the 0.8 s fold (75
    // BPM); 128 BPM drifts by 40 beats and takes the one-second fold (60 BPM).
    const double beatsPerSecond = bestTempo / 60.0;
    const bool secondHoldsBeats = std::round (beatsPerSecond) >= 1.0
                                  && std::abs (beatsPerSecond - std::round (beatsPerSecond)) * trackSec < 1.0;
    const double reference = 1.3 * profileScore (rise.fold (secondHoldsBeats ? 75.0 : 60.0));
    const bool clear = best > 1.5 && best > reference;
    const double fine = clear ? bestTempo : coarse;

    const double whole = std::round (fine);
    // The 0 is a placeholder: in the cases that skip this fold, roundTempo decides without reading
    // wholeScore.
    const double wholeScore = (clear && std::abs (fine - whole) < 0.1) ? profileScore (rise.fold (whole)) : 0.0;
    const double tempo = roundTempo (fine, clear, best, wholeScore);
    if (! std::isfinite (tempo) || tempo <= 0.0)
        return {};

    const double period = 60.0 / tempo;
    // Both profiles are folded afresh at the rounded tempo, since the offset has to belong to the
    // tempo that is returned with it.
    double offset = choosePhase (rise.fold (tempo), clear, upperProfile (onsets.full, onsets.low, rateHz, tempo), tempo);
    if (offset < 0.0)
    {
        double sumFull = 0.0, sumLow = 0.0;
        for (auto v : onsets.full)
            sumFull += v;
        for (auto v : onsets.low)
            sumLow += v;
        // The low band is preferred for the fallback unless it holds 2 % or less of the full-band
        // onset sum.
        const auto& envelope = sumLow > 0.02 * sumFull ? onsets.low : onsets.full;

        const double omega = 2.0 * juce::MathConstants<double>::pi * tempo / 60.0 / frameRate;
        const auto z = beatSpectrum (envelope, frameRate, tempo);
        // An envelope peaking at frame i0 gives the phase -omega * i0, so i0 is -theta / omega. A
        // theta of -pi/2 means a quarter beat. omega must match the one beatSpectrum uses.
        const double theta = std::atan2 (z.imag(), z.real());
        const double framesPerBeat = 2.0 * juce::MathConstants<double>::pi / omega;
        double i0 = std::fmod (-theta / omega, framesPerBeat);
        if (i0 < 0.0)
            i0 += framesPerBeat;
        // The 256 samples move the time from the frame's start to the centre of its window.
        const double t = ((double) kOnsetHop * i0 + 256.0) / rateHz;
        offset = std::fmod (t, period);
        if (offset < 0.0)
            offset += period;
        if (! (offset >= 0.0 && offset < period))
            offset = 0.0;
    }

    // A NaN is not below 0 and would pass the fallback above unnoticed, so it is caught here.
    if (! std::isfinite (offset))
        return {};
    return { tempo, offset };
}
} // namespace zuv::analysis
