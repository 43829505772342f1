/*
 * Rates a stretch of a track by gathering its total power, its power above 3000 Hz and a series of
 * 5 ms high-band frame energies in one pass. Sharp jumps between frames are counted as attacks per
 * beat. Tempo, loudness, brightness and attack density are then each scaled to 0..1 and combined
 * by weight into the rating.
 */
#include "analysis/Energy.h"

#include "analysis/Filters.h"
#include "analysis/Stats.h"

#include <algorithm>
#include <cmath>

namespace zuv::analysis
{
namespace
{
double clampUnit (double v) noexcept
{
    return v < 0.0 ? 0.0 : std::min (1.0, v);
}
} // namespace

int32_t rateEnergy (const std::vector<float>& mono, double rateHz, double bpm, double kickStart, double kickEnd)
{
    const auto n = (int64_t) mono.size();
    if (! std::isfinite (rateHz) || rateHz <= 0.0 || ! std::isfinite (bpm) || bpm <= 0.0)
        return 0;

    int64_t start = 0, end = n;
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
    // The filter starts up to 50 ms early so that its settling is over before power is counted.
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
        if ((i - start) % frameLength == frameLength - 1)
        {
            frames.push_back (frame);
            frame = 0.0;
        }
    }

    // Keeps the brightness logarithm finite when nothing lies above the cutoff.
    highPower += 1e-12;
    const double meanPower = power / (double) len;
    if (! (meanPower >= 1e-8))
        return 0;
    const double loudness = 10.0 * std::log10 (meanPower);
    const double brightness = 10.0 * std::log10 (highPower / power);

    // Sharp attacks above 3000 Hz: a 5 ms frame well above the quietest of the four before it.
    const double floorLevel = 1e-4 * percentile (frames, 0.9) + 1e-12;
    int count = 0;
    const size_t numFrames = frames.size();
    if (numFrames >= 5)
    {
        // The start value lets the earliest frame count; afterwards attacks must be at least 10
        // frames, about 50 ms, apart.
        int64_t last = -100;
        for (size_t d = 4; d < numFrames; ++d)
        {
            const double quietest = std::min ({ frames[d - 4], frames[d - 3], frames[d - 2], frames[d - 1] });
            if (frames[d] > 2.5 * (quietest + floorLevel) && (int64_t) d - last >= 10)
            {
                ++count;
                last = (int64_t) d;
            }
        }
    }
    const double beats = (double) len / rateHz * bpm / 60.0;
    const double density = count / beats;

    // The weights add up to 1, which keeps the rating in 1..10. For 128 BPM, -10 dB, brightness
    // -17 dB and 4 attacks per beat: 0.24 + 0.24 + 0.075 + 0.125 = 0.68, and 1 + round (6.12) = 7.
    double score = 0.3 * clampUnit ((bpm - 112.0) / 20.0);
    score += 0.3 * clampUnit ((loudness + 18.0) / 10.0);
    score += 0.15 * clampUnit ((brightness + 24.0) / 14.0);
    score += 0.25 * clampUnit ((density - 2.0) * 0.25);
    if (! std::isfinite (score))
        return 0;
    return 1 + (int32_t) std::round (9.0 * score);
}
} // namespace zuv::analysis
