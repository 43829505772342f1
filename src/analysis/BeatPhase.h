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

/** How far ahead of the rise's peak the tempo stage places a beat; the structure stage reads the
    grid it gives with the same lead. */
inline constexpr double kBeatLeadSec = 0.0045;

/** First-beat time from the profile peak of a clear rhythm, kBeatLeadSec ahead of it, in [0, 60 / bpm). */
double phaseFromProfile (const std::vector<double>& profile, double bpm) noexcept;

/** Where in the beat the onsets above the low band fall: the full-band flux less the low-band flux
    of every onset frame (frame i at the centre of its window, (64 i + 256) / rateHz), folded at the
    beat period of bpm into bins of one onset frame and circularly smoothed. Empty for a tempo or
    rate that is not a positive finite number. */
std::vector<double> upperProfile (const std::vector<float>& full, const std::vector<float>& low, double rateHz, double bpm);

/** The first-beat time a profile's peak gives, each bin standing for its centre less leadSec, refined
    between its neighbours; in [0, 60 / bpm). */
double profilePeakTime (const std::vector<double>& profile, double bpm, double leadSec) noexcept;

/** The beat decision. A bass line can carry its strongest low onsets on the off-beat while the drums
    and everything above sit on the beat, so the low band's loudest rise alone does not decide: when
    the onsets above the low band are clear (upper profile score above 1.5), every peak of either
    profile is a candidate, scored by its own height plus the other profile's highest value within
    two onset hops, each in units of its profile's mean, and the best one is the beat (placed by the
    rise's peak where the rise has one that close). Otherwise, a clear rise profile (riseClear)
    decides by its peak; neither clear gives -1, which leaves the decision to the caller. */
double choosePhase (const std::vector<double>& rise, bool riseClear, const std::vector<double>& upper, double bpm);
} // namespace zuv::analysis
