#pragma once

#include <complex>
#include <vector>

namespace zuv::analysis
{
/** How steeply the level below 150 Hz climbs, one value per millisecond, in dB per 3 ms (0 or above). */
std::vector<float> riseEnvelope (const std::vector<float>& mono, double rateHz);

/** The rise envelope folded at the beat period of bpm into bins of about 2 ms, circularly smoothed.
    Empty for a tempo that is not a positive finite number. */
std::vector<double> riseProfile (const std::vector<float>& rise, double bpm);

/** Peak-to-mean ratio of a profile; 0 when its sum is not positive. A flat profile scores 1. */
double profileScore (const std::vector<double>& profile) noexcept;

/** Fourier component of an envelope sampled at rateHz at the beat frequency of bpm. */
std::complex<double> beatSpectrum (const std::vector<float>& envelope, double rateHz, double bpm);

/** Rounds the fine tempo: to a whole number when it lies within 0.1 of one and either the rhythm
    is unclear or the whole number's profile keeps above 0.97 of bestScore; otherwise to 0.01. */
double roundTempo (double tempo, bool clear, double bestScore, double wholeScore) noexcept;

/** First-beat time from the profile peak of a clear rhythm, in [0, 60 / bpm). */
double phaseFromProfile (const std::vector<double>& profile, double bpm) noexcept;
} // namespace zuv::analysis
