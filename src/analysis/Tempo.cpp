/*
 * Finds a track's tempo as the strongest peak in the spectrum of its onset envelope. The envelope
 * loses its mean and is transformed; each bin from 60 to 200 BPM is scored together with its
 * double, quadruple, half and quarter tempo, and the winner is refined between bins and folded
 * into one octave. A cancel flag checked between the steps ends the work with 0, which is also the
 * result for no tempo.
 */
#include "analysis/Tempo.h"

#include "analysis/Onsets.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace zuv::analysis
{
double foldTempo (double bpm) noexcept
{
    // Zero or infinity would keep one of the loops below running forever.
    if (! std::isfinite (bpm) || bpm <= 0.0)
        return 0.0;
    while (bpm < 88.0)
        bpm *= 2.0;
    while (bpm >= 176.0)
        bpm *= 0.5;
    return bpm;
}

double coarseTempo (const std::vector<float>& full, double frameRateHz, const std::atomic<bool>* cancel)
{
    constexpr int half = kTempoSize / 2;
    if (full.empty() || ! std::isfinite (frameRateHz) || frameRateHz <= 0.0)
        return 0.0;

    // The candidate bins and the peak search around them must lie inside the spectrum: a very low
    // frame rate makes the bins so narrow that 200 BPM lies past its end.
    const double delta = frameRateHz * 60.0 / (double) kTempoSize;
    // At 100 frames per second delta is about 0.00572 BPM, so the candidates are bins 10486 to
    // 34952.
    const double kminD = std::ceil (60.0 / delta), kmaxD = std::floor (200.0 / delta);
    if (! (kmaxD <= (double) (half - 2)) || kminD < 4.0)
        return 0.0;
    const int kmin = (int) kminD, kmax = (int) kmaxD;

    const size_t used = std::min (full.size(), (size_t) kTempoSize);
    double sum = 0.0;
    for (size_t i = 0; i < used; ++i)
        sum += full[i];
    const double mean = sum / (double) used;

    // The in-place real transform needs twice its size in floats; a shorter envelope stays
    // zero-padded.
    std::vector<float> y ((size_t) kTempoSize * 2, 0.0f);
    for (size_t i = 0; i < used; ++i)
        y[i] = (float) (full[i] - mean);

    if (isCancelled (cancel))
        return 0.0;

    {
        juce::dsp::FFT fft (kTempoOrder);
        fft.performRealOnlyForwardTransform (y.data(), true);
    }

    // Magnitudes overwrite the front of the transform buffer: bin j's pair sits at 2j, past j.
    float* mag = y.data();
    for (int j = 0; j <= half; ++j)
    {
        const float re = y[(size_t) (2 * j)], im = y[(size_t) (2 * j + 1)];
        mag[j] = std::sqrt (re * re + im * im);
    }

    const double tol = 0.03 / delta;
    auto windowMax = [&] (double c) -> double
    {
        const double loD = std::max (1.0, std::floor (c - tol));
        const double hiD = std::min ((double) (half - 1), std::ceil (c + tol));
        // A multiple past the end of the spectrum leaves an empty range and adds nothing.
        if (! (loD <= hiD))
            return 0.0;
        float best = 0.0f;
        bool any = false;
        for (int j = (int) loD; j <= (int) hiD; ++j)
        {
            if (! any || mag[j] > best)
                best = mag[j];
            any = true;
        }
        return best;
    };

    double bestScore = 0.0;
    int bestK = -1;
    for (int k = kmin; k <= kmax; ++k)
    {
        if ((k - kmin) % 4096 == 0 && isCancelled (cancel))
            return 0.0;

        const double bpm = k * delta;
        const double octaves = std::log2 (bpm / 120.0);
        // A bell curve over octaves around 120 BPM: 60 BPM, one octave away, keeps about 0.71 of
        // its score.
        const double prior = std::exp (-0.5 * octaves * octaves / 1.44);
        double s = mag[k];
        s += 0.5 * windowMax (2.0 * bpm / delta);
        s += 0.25 * windowMax (4.0 * bpm / delta);
        s += 0.5 * windowMax (0.5 * bpm / delta);
        s += 0.25 * windowMax (0.25 * bpm / delta);
        const double score = prior * s;
        if (score > bestScore)
        {
            bestScore = score;
            bestK = k;
        }
    }

    if (bestK < 0)
        return 0.0;

    // The harmonics can lift a bin beside the real peak, and the parabola below needs a local
    // maximum in its middle.
    int p = bestK;
    for (int j = bestK - 3; j <= bestK + 3; ++j)
    {
        if (j < 2 || j > half - 2)
            continue;
        if (mag[j] > mag[p])
            p = j;
    }

    const double a = mag[p - 1], b = mag[p], c = mag[p + 1];
    const double den = a - 2.0 * b + c;
    double shift = 0.0;
    // Magnitudes 2, 4, 3 give den -3 and a shift of 0.17 bins towards the larger neighbour; a flat
    // top keeps the bin centre.
    if (std::abs (den) > 1e-12)
        shift = std::clamp (0.5 * (a - c) / den, -0.5, 0.5);
    const double tempo = foldTempo (p * delta + shift * delta);

    if (isCancelled (cancel))
        return 0.0;
    return tempo;
}
} // namespace zuv::analysis
