#pragma once

#include <atomic>
#include <vector>

namespace zuv::analysis
{
/** Tempo and beat phase of a track. */
struct TempoEstimate
{
    double bpm = 0.0;    ///< 0 when no tempo was found
    double offset = 0.0; ///< seconds of the first beat, 0 <= offset < 60 / bpm
};

inline constexpr int kTempoOrder = 20;
inline constexpr int kTempoSize = 1 << kTempoOrder;

/** Coarse tempo from the full-band onset envelope at onset frame rate frameRateHz, folded into
    [88, 176) BPM; 0 when no candidate scores above zero, when the candidate range does not fit
    the spectrum (a frame rate far too low) or when cancel is seen set. */
double coarseTempo (const std::vector<float>& full, double frameRateHz, const std::atomic<bool>* cancel);

/** Folds a tempo into [88, 176) by doubling and halving; non-positive or non-finite gives 0. */
double foldTempo (double bpm) noexcept;

/** Onset envelopes, coarse tempo, fine tempo and beat phase of a mono signal at rateHz. */
TempoEstimate detectTempo (const std::vector<float>& mono, double rateHz, const std::atomic<bool>* cancel);
} // namespace zuv::analysis
