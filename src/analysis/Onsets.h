#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace zuv::analysis
{
/** The track as one channel near 11025 Hz, which every stage but the gain works on. */
struct MonoSignal
{
    std::vector<float> samples;
    double rate = 0.0; ///< Hz
};

/** The two detrended spectral-flux envelopes, one value per onset frame (hop 64, frame 512). */
struct Onsets
{
    std::vector<float> full; ///< whole spectrum
    std::vector<float> low;  ///< bins 1..9 only
};

inline constexpr int kOnsetHop = 64;
inline constexpr int kOnsetFrame = 512;

/** Decimation factor for a sample rate: sampleRate / 11025 rounded to nearest (halves to even), at least 1. */
int decimationFactor (double sampleRateHz) noexcept;

/** Mixes channels 0 and 1 (channel 0 twice for a one-channel buffer) and decimates. Samples that are
    NaN or infinite count as silence, so nothing later sees them. */
MonoSignal decimate (const juce::AudioBuffer<float>& buffer, double sampleRateHz);

/** Removes a centred 65-frame running mean and keeps what stays above it. */
std::vector<float> detrend (const std::vector<float>& envelope);

/** Spectral-flux envelopes of the mono signal; empty when the signal is 1535 samples or shorter
    or when cancel (may be null) is seen set. */
Onsets onsetEnvelopes (const std::vector<float>& mono, const std::atomic<bool>* cancel);

inline bool isCancelled (const std::atomic<bool>* cancel) noexcept
{
    return cancel != nullptr && cancel->load();
}
} // namespace zuv::analysis
