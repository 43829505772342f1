#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <vector>

namespace zuv::analysis
{
/** Magnitude spectra of two real frames from one complex transform of the framework's FFT: the
    first frame rides in the real part, the second in the imaginary part, and the two spectra are
    separated by their conjugate symmetry. Half the work of two real-input transforms. Every frame
    is weighted by a periodic Hann window of the frame size on the way in. */
class PairedFft
{
public:
    explicit PairedFft (int order)
        : fft (order)
        , size ((size_t) 1 << order)
        , in (size)
        , out (size)
        , window (size)
    {
        for (size_t k = 0; k < size; ++k)
            window[k] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) k / (float) size);
    }

    size_t frameSize() const noexcept { return size; }

    /** Writes |X_k| for k = 0 .. size / 2 of the windowed frames a and b (b may be null for a lone
        frame). */
    void magnitudes (const float* a, const float* b, float* magA, float* magB) noexcept
    {
        for (size_t k = 0; k < size; ++k)
            in[k] = { a[k] * window[k], b != nullptr ? b[k] * window[k] : 0.0f };
        fft.perform (in.data(), out.data(), false);
        const size_t half = size / 2;
        for (size_t k = 0; k <= half; ++k)
        {
            // Plain square roots: std::abs of a complex goes through the much slower hypot.
            const auto z = out[k];
            const auto c = std::conj (out[(size - k) & (size - 1)]);
            const auto sum = z + c;
            magA[k] = 0.5f * std::sqrt (sum.real() * sum.real() + sum.imag() * sum.imag());
            if (magB != nullptr)
            {
                const auto diff = z - c;
                magB[k] = 0.5f * std::sqrt (diff.real() * diff.real() + diff.imag() * diff.imag());
            }
        }
    }

private:
    juce::dsp::FFT fft;
    size_t size;
    std::vector<std::complex<float>> in, out;
    std::vector<float> window;
};
} // namespace zuv::analysis
