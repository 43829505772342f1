#pragma once

namespace zuv
{
/** Cross sums out[m] = sum over j < length of a[first + m * stride + j] * b[j], for
    m = 0 .. count - 1, as the keylock offset search needs them.

    Every sum is formed in the same order whichever code path runs: four partial sums by j
    modulo 4 over the whole groups of four, combined as (s0 + s1) + (s2 + s3), then the remaining
    j in order. The inputs are floats widened to double, so each product is exact and a fused
    multiply-add rounds exactly like a multiply followed by an add: the wide path gives the same
    bits as the portable one, and so the same grain placement on every machine.

    wide selects the AVX2 path; pass it only when crossSumsWideAvailable() said so. */
void crossSums (const double* a, const double* b, int length, int first, int stride, int count, double* out, bool wide) noexcept;

/** True when this processor runs the wide path (checked once, off the audio thread). */
bool crossSumsWideAvailable() noexcept;
} // namespace zuv
