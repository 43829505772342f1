#include "analysis/Structure.h"

#include "analysis/BeatPhase.h"
#include "analysis/Filters.h"
#include "analysis/Stats.h"

#include <algorithm>
#include <cmath>

namespace zuv::analysis
{
namespace
{
enum Label : int32_t
{
    intro = 0,
    main = 1,
    pause = 2, // a break
    build = 3,
    drop = 4,
    outro = 5
};

/** Picks, among the slots still allowed, the one with the largest summed score when it beats every
    other allowed slot by half again and stands out from chance: its sum lies more than two standard
    deviations above the share one slot would get if the same scores fell on the slots at random.
    A few small outliers (noise, or a change that a near-identical render does not repeat) can meet
    the ratio alone. scores holds the scores whose slot is their index modulo the number of slots;
    otherwise gives fallback. */
int strongestSlot (const std::vector<double>& scores, const std::vector<bool>& allowed, int fallback)
{
    const size_t n = allowed.size();
    std::vector<double> sums (n, 0.0);
    double total = 0.0, squares = 0.0;
    for (size_t i = 0; i < scores.size(); ++i)
    {
        sums[i % n] += scores[i];
        total += scores[i];
        squares += scores[i] * scores[i];
    }

    int best = -1;
    for (size_t q = 0; q < n; ++q)
        if (allowed[q] && (best < 0 || sums[q] > sums[(size_t) best]))
            best = (int) q;
    if (best < 0)
        return fallback;
    double second = 0.0;
    for (size_t q = 0; q < n; ++q)
        if (allowed[q] && (int) q != best)
            second = std::max (second, sums[q]);
    const double top = sums[(size_t) best];
    const double ratio = second > 0.0 ? top / second : (top > 0.0 ? 10.0 : 0.0);
    const double share = 1.0 / (double) n;
    const double chance = total * share + 2.0 * std::sqrt (squares * share * (1.0 - share));
    return ratio >= 1.5 && top > chance ? best : fallback;
}

/** Per row, the share of its change from the row before that is new: the signed change of each
    feature compared with the change of the same slot one cycle (`cycle` rows) earlier. A cycle that
    repeats the one before gives 0; rows of the first cycle, with nothing to compare, give 1. */
std::vector<double> newChangeShares (const std::vector<FeatureRow>& features, size_t cycle)
{
    const size_t m = features.size();
    std::vector<double> shares (m, 1.0);
    for (size_t i = cycle + 1; i < m; ++i)
    {
        double change = 0.0, fresh = 0.0;
        for (size_t j = 0; j < 3; ++j)
        {
            const double now = features[i][j] - features[i - 1][j];
            const double before = features[i - cycle][j] - features[i - cycle - 1][j];
            change += std::abs (now);
            fresh += std::abs (now - before);
        }
        shares[i] = change > 0.0 ? std::min (1.0, fresh / change) : 0.0;
    }
    return shares;
}

/** The first allowed slot at or after slot start, going round; start itself when none is. */
int firstAllowedFrom (const std::vector<bool>& allowed, int start)
{
    const int n = (int) allowed.size();
    for (int i = 0; i < n; ++i)
        if (allowed[(size_t) ((start + i) % n)])
            return (start + i) % n;
    return start;
}

/** Whether the log levels of a lie clearly above those of b, compared pair by pair: the mean
    difference is more than three standard errors above 0 (a difference that the spread of the pairs
    cannot explain) and more than 1 dB (less is not heard; a loop rendered sample-exact repeats even
    an inaudible difference with no spread at all). Needs at least three pairs. */
bool clearlyAbove (const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min (a.size(), b.size());
    if (n < 3)
        return false;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += a[i] - b[i];
    const double mean = sum / (double) n;
    double squares = 0.0;
    for (size_t i = 0; i < n; ++i)
        squares += (a[i] - b[i] - mean) * (a[i] - b[i] - mean);
    const double standardError = std::sqrt (squares / (double) (n - 1) / (double) n);
    const double oneDecibel = std::log (10.0) / 20.0;
    return mean > 3.0 * standardError && mean > oneDecibel;
}

/** The slots of a cycle of `slots` beats that may hold its first beat, judged by the kick: a slot
    whose kick is clearly weaker than another slot's of the same cycle is not the cycle's start.
    Cycles start at beat `offset`; only whole cycles from beat `from` on count. accent holds one
    value per beat. */
std::vector<bool> accentedSlots (const std::vector<double>& accent, size_t offset, size_t from, size_t slots)
{
    std::vector<std::vector<double>> values (slots);
    for (size_t start = offset; start + slots <= accent.size(); start += slots)
        if (start >= from)
            for (size_t q = 0; q < slots; ++q)
                values[q].push_back (accent[start + q]);
    std::vector<bool> allowed (slots, true);
    for (size_t q = 0; q < slots; ++q)
        for (size_t r = 0; r < slots; ++r)
            if (r != q && clearlyAbove (values[r], values[q]))
                allowed[q] = false;
    return allowed;
}

/** Natural log of each row's energies over a floor of 0.001 of the band's largest. */
std::vector<FeatureRow> logFeatures (const std::vector<FeatureRow>& energies)
{
    FeatureRow largest { 1e-12, 1e-12, 1e-12 };
    for (const auto& row : energies)
        for (size_t j = 0; j < 3; ++j)
            largest[j] = std::max (largest[j], row[j]);
    std::vector<FeatureRow> features (energies.size());
    for (size_t i = 0; i < energies.size(); ++i)
        for (size_t j = 0; j < 3; ++j)
            features[i][j] = std::log (energies[i][j] + 0.001 * largest[j]);
    return features;
}
} // namespace

std::vector<double> changeOutliers (const std::vector<FeatureRow>& features, size_t skip)
{
    const size_t m = features.size();
    std::vector<double> scores (m, 0.0);
    if (m == 0)
        return scores;

    std::vector<double> change (m, 0.0);
    for (size_t i = 1; i < m; ++i)
        change[i] = std::abs (features[i][0] - features[i - 1][0]) + std::abs (features[i][1] - features[i - 1][1])
                    + std::abs (features[i][2] - features[i - 1][2]);

    auto upperMedian = [m] (std::vector<double> values)
    {
        std::nth_element (values.begin(), values.begin() + (ptrdiff_t) (m / 2), values.end());
        return values[m / 2];
    };
    const double median = upperMedian (change);
    std::vector<double> deviation (m);
    for (size_t i = 0; i < m; ++i)
        deviation[i] = std::abs (change[i] - median);
    const double mad = std::max (1e-6, upperMedian (deviation));

    // Written as i + 2 < m so a list of fewer than two rows scores nothing instead of wrapping.
    for (size_t i = skip; i + 2 < m; ++i)
        scores[i] = std::max (0.0, (change[i] - median) / mad - 2.0);
    return scores;
}

std::pair<int, int> kickRun (const std::vector<bool>& kickBars)
{
    const int bars = (int) kickBars.size();
    int firstStart = -1, lastEnd = -1;
    int runStart = -1, gap = 0;
    auto close = [&] (int end)
    {
        if (end - runStart >= 4)
        {
            if (firstStart < 0)
                firstStart = runStart;
            lastEnd = end;
        }
        runStart = -1;
        gap = 0;
    };

    for (int k = 0; k < bars; ++k)
    {
        if (kickBars[(size_t) k])
        {
            if (runStart < 0)
                runStart = k;
            gap = 0;
        }
        else if (runStart >= 0)
        {
            if (gap == 0)
                gap = 1; // a single bar without kick is bridged
            else
                close (k - 1);
        }
    }
    if (runStart >= 0)
        close (bars - gap);

    if (firstStart < 0)
        return { -1, -1 };
    return { firstStart, lastEnd };
}

Structure detectStructure (const std::vector<float>& mono, double rateHz, double bpm, double tempoFirstBeat)
{
    Structure s;
    s.firstBeat = tempoFirstBeat;
    if (mono.empty() || ! std::isfinite (rateHz) || rateHz <= 0.0 || ! std::isfinite (bpm) || bpm <= 0.0
        || ! std::isfinite (tempoFirstBeat))
        return s;

    const size_t n = mono.size();
    const double period = 60.0 / bpm;

    // The tempo stage places a beat a few milliseconds before its attack and wraps it into the first
    // period, so a track whose first beat strikes at time 0 gets its second beat as the first one.
    // That first beat is the likeliest downbeat of all; it is counted again here (its grid time a
    // hair below 0 is read as 0).
    const double firstBeat = tempoFirstBeat - period >= -kBeatLeadSec - 1e-9 ? tempoFirstBeat - period : tempoFirstBeat;
    const int32_t beats = truncToInt (std::floor (((double) n / rateHz - firstBeat) / period), 0);
    if (beats < 16)
        return s;
    const auto B = (size_t) beats;

    // One pass: band energies and the presence energy per beat, and the kick envelope per millisecond.
    const auto fs = (float) rateHz;
    Svf2 low (fs, 150.0f), high (fs, 3000.0f), presenceHigh (fs, 200.0f), presenceLow (fs, 3000.0f);
    const float release = std::exp (-1.0f / (0.01f * fs));
    std::vector<FeatureRow> energy (B, FeatureRow { 0.0, 0.0, 0.0 });
    std::vector<double> presence (B, 0.0);
    std::vector<float> kickEnvelope;
    kickEnvelope.reserve ((size_t) ((double) n * 1000.0 / rateHz) + 2);

    float e = 0.0f;
    double t = 0.0;
    const double msStep = rateHz / 1000.0;
    for (size_t i = 0; i < n; ++i)
    {
        const float x = mono[i];
        const float lo = low.lowPass (x);
        e = std::max (e * release, std::abs (lo));
        if ((double) i >= t)
        {
            kickEnvelope.push_back (e);
            t += msStep;
        }
        const float hi = high.highPass (x);
        const float mid = x - lo - hi;
        const float pr = presenceLow.lowPass (presenceHigh.highPass (x));

        const double b = std::floor (((double) i / rateHz - firstBeat) / period);
        if (b >= 0.0 && b < (double) B)
        {
            const auto k = (size_t) b;
            energy[k][0] += (double) lo * (double) lo;
            energy[k][1] += (double) mid * (double) mid;
            energy[k][2] += (double) hi * (double) hi;
            presence[k] += (double) pr * (double) pr;
        }
    }

    // First audible beat.
    std::vector<double> total (B);
    for (size_t b = 0; b < B; ++b)
        total[b] = energy[b][0] + energy[b][1] + energy[b][2];
    const double threshold = 0.05 * percentile (total, 0.5);
    size_t f = B - 1;
    for (size_t b = 0; b + 1 < B; ++b)
        if (total[b] >= threshold)
        {
            f = b;
            break;
        }

    // Kick beats on the tempo stage's grid.
    auto envelopeAt = [&kickEnvelope] (double sec) -> float
    {
        const int64_t index = truncOr (sec * 1000.0, -1);
        return index < 0 || index >= (int64_t) kickEnvelope.size() ? 0.0f : kickEnvelope[(size_t) index];
    };
    std::vector<double> peak (B, 0.0), pre (B, 1e9);
    for (size_t d = 0; d < B; ++d)
    {
        const double td = firstBeat + (double) d * period;
        for (double u = td - 0.005; u < td + 0.07; u += 0.001)
            peak[d] = std::max (peak[d], (double) envelopeAt (u));
        for (double u = td - 0.07; u < td - 0.005; u += 0.001)
            pre[d] = std::min (pre[d], (double) envelopeAt (u));
    }
    const double p90 = percentile (peak, 0.9);
    std::vector<bool> kickBeat (B);
    for (size_t d = 0; d < B; ++d)
        kickBeat[d] = peak[d] > 0.3 * p90 && peak[d] > 1.6 * pre[d];

    // How hard the low band strikes on each beat, in log units so that a bar's loud and soft
    // passages weigh alike.
    const double largestPeak = std::max (1e-12, *std::max_element (peak.begin(), peak.end()));
    std::vector<double> accent (B);
    for (size_t d = 0; d < B; ++d)
        accent[d] = std::log (peak[d] + 0.001 * largestPeak);

    // Downbeat: the beat slot in the bar where the sound changes most. On a drum loop the largest
    // changes are the pattern's own (kick to snare, snare to a hat alone, a kick that comes and goes
    // on the third beat), and a change that repeats bar after bar tells the length of the bar, not
    // where it starts: each change counts by the share of it that the bar before did not already
    // make. The first beat of a bar carries its strongest kick, so a slot whose kick is clearly
    // weaker than another's is no downbeat: the changes decide among the others, and the first
    // audible beat falls to the next slot that may be one.
    const auto beatFeatures = logFeatures (energy);
    const auto beatScores = changeOutliers (beatFeatures, f + 2);
    const auto fresh = newChangeShares (beatFeatures, 4);
    std::vector<double> weighted (B);
    for (size_t b = 0; b < B; ++b)
        weighted[b] = beatScores[b] * fresh[b];
    const auto candidates = accentedSlots (accent, 0, f, 4);
    const auto phase = (size_t) strongestSlot (weighted, candidates, firstAllowedFrom (candidates, (int) (f % 4)));
    const double downbeat = std::max (0.0, firstBeat + (double) phase * period);
    s.firstBeat = downbeat;

    const size_t N = B - phase;
    const size_t K = N / 4;
    const double bar = 4.0 * period;
    std::vector<FeatureRow> barEnergy (K, FeatureRow { 0.0, 0.0, 0.0 });
    for (size_t k = 0; k < K; ++k)
        for (size_t q = 0; q < 4; ++q)
            for (size_t j = 0; j < 3; ++j)
                barEnergy[k][j] += energy[phase + 4 * k + q][j];

    // Phrase start: the bar slot in eight where the sound changes most. When every other bar line
    // strikes clearly harder than the ones between, the tempo is most likely twice the music's and
    // the bars in between are half bars: a phrase starts on a bar of the harder kind.
    if (N >= 64)
    {
        const size_t firstBar = (f + 3 >= phase) ? (f + 3 - phase) / 4 : 0;
        const auto barScores = changeOutliers (logFeatures (barEnergy), firstBar + 2);
        std::vector<double> barAccent (K);
        for (size_t k = 0; k < K; ++k)
            barAccent[k] = accent[phase + 4 * k];
        const auto parity = accentedSlots (barAccent, 0, firstBar, 2);
        std::vector<bool> phraseCandidates (8);
        for (size_t r = 0; r < 8; ++r)
            phraseCandidates[r] = parity[r % 2];
        const int phraseBar = strongestSlot (barScores, phraseCandidates,
                                             firstAllowedFrom (phraseCandidates, (int) (firstBar % 8)));
        s.phraseStart = downbeat + phraseBar * bar;
    }

    s.kickBars.resize (K);
    for (size_t k = 0; k < K; ++k)
    {
        int kicks = 0;
        for (size_t q = 0; q < 4; ++q)
            kicks += kickBeat[phase + 4 * k + q] ? 1 : 0;
        s.kickBars[k] = kicks >= 3;
    }
    const auto [runStart, runEnd] = kickRun (s.kickBars);
    if (runStart >= 0)
    {
        s.kickStart = downbeat + runStart * bar;
        s.kickEnd = downbeat + runEnd * bar;
    }

    if (s.phraseStart >= 0.0)
    {
        const double offset = std::round ((s.phraseStart - downbeat) / bar);
        if (N >= 64 && offset >= 0.0 && offset < 8.0)
            s.sections = labelSections (s, (int) offset, bar,
                                        [&] (int k)
                                        {
                                            double sum = 0.0;
                                            for (size_t q = 0; q < 4; ++q)
                                            {
                                                const size_t b = phase + 4 * (size_t) k + q;
                                                sum += presence[b] + energy[b][2];
                                            }
                                            return sum;
                                        });
    }
    return s;
}

std::vector<Section> labelSections (const Structure& structure, int phraseOffset, double barSec,
                                    const std::function<double (int)>& presence)
{
    struct Phrase
    {
        int32_t startBar = 0, endBar = 0;
        bool kick = false;
        double level = 0.0, rise = 0.0;
        int32_t label = main;
    };

    const int K = (int) structure.kickBars.size();
    std::vector<int> bounds;
    if (phraseOffset > 0)
        bounds.push_back (0);
    for (int v = std::max (0, phraseOffset); v < K; v += 8)
        bounds.push_back (v);
    if (bounds.size() > 1 && K - bounds.back() <= 3)
        bounds.pop_back(); // a closing phrase of fewer than four bars joins the one before
    if (bounds.empty() || K <= 0)
        return {};

    std::vector<double> u ((size_t) K);
    double maxU = 1e-12;
    for (int k = 0; k < K; ++k)
    {
        u[(size_t) k] = presence (k);
        maxU = std::max (maxU, u[(size_t) k]);
    }
    const double eps = 0.001 * maxU;

    std::vector<Phrase> phrases;
    for (size_t i = 0; i < bounds.size(); ++i)
    {
        Phrase p;
        p.startBar = bounds[i];
        p.endBar = i + 1 < bounds.size() ? bounds[i + 1] : K;
        const int len = p.endBar - p.startBar;
        int kicks = 0;
        double sum = 0.0;
        for (int k = p.startBar; k < p.endBar; ++k)
        {
            kicks += structure.kickBars[(size_t) k] ? 1 : 0;
            sum += u[(size_t) k];
        }
        p.kick = 2 * kicks >= len;
        p.level = 10.0 * std::log10 (sum / len + eps);
        if (len >= 2)
        {
            const int e = std::min (len / 2, 2);
            double head = u[(size_t) p.startBar], tail = u[(size_t) p.endBar - 1];
            if (len >= 4)
            {
                head += u[(size_t) p.startBar + 1];
                tail += u[(size_t) p.endBar - 2];
            }
            p.rise = 10.0 * std::log10 ((tail / e + eps) / (head / e + eps));
        }
        phrases.push_back (p);
    }

    const int count = (int) phrases.size();
    int firstKick = -1, lastKick = -1;
    std::vector<double> kickLevels;
    for (int i = 0; i < count; ++i)
        if (phrases[(size_t) i].kick)
        {
            if (firstKick < 0)
                firstKick = i;
            lastKick = i;
            kickLevels.push_back (phrases[(size_t) i].level);
        }

    if (firstKick >= 0)
    {
        const double weak = percentile (kickLevels, 0.75) - 3.0;
        for (int i = 0; i < count; ++i)
        {
            auto& p = phrases[(size_t) i];
            if (p.kick)
                p.label = main;
            else if (i < firstKick)
                p.label = intro;
            else if (i > lastKick)
                p.label = outro;
            else
                p.label = p.rise >= 4.0 ? build : pause;
        }

        // Quiet kick phrases at either end belong to the intro or the outro.
        int a = firstKick;
        while (a <= lastKick && phrases[(size_t) a].kick && phrases[(size_t) a].level < weak)
            ++a;
        for (int i = firstKick; i < a; ++i)
            phrases[(size_t) i].label = intro;
        int j = lastKick;
        while (j >= 0 && phrases[(size_t) j].kick && phrases[(size_t) j].level < weak)
            --j;
        for (int i = j + 1; i <= lastKick; ++i)
            phrases[(size_t) i].label = outro;

        // The two kick phrases after a break or a build are its drop.
        if (count >= 2)
            for (int i = 0; i + 1 < count; ++i)
            {
                const auto label = phrases[(size_t) i].label;
                if (label != pause && label != build)
                    continue;
                for (int k = i + 1; k <= i + 2 && k < count && phrases[(size_t) k].label == main; ++k)
                    phrases[(size_t) k].label = drop;
            }
    }

    std::vector<Section> sections;
    for (const auto& p : phrases)
    {
        if (sections.empty())
            sections.push_back ({ 0.0, p.label });
        else if (p.label != sections.back().label)
            sections.push_back ({ structure.firstBeat + p.startBar * barSec, p.label });
    }
    return sections;
}
} // namespace zuv::analysis
