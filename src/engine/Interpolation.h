#pragma once

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
    #define QUIBE_INTERPOLATION_SSE 1
    #include <emmintrin.h>
    #include <xmmintrin.h>
#else
    #define QUIBE_INTERPOLATION_SSE 0
#endif

/** Catmull-Rom interpolation of track audio, one frame at a time or in runs at a fixed step.
    Every path takes the same single-precision steps, so a frame gives the same bits whichever
    path reads it: the keylock search and plain playback hear the same track. Audio thread, no
    state. */
namespace zuv::interpolation
{
/** Catmull-Rom through y0..y1 with neighbours ym1 and y2, in single precision. */
inline float cubic (float ym1, float y0, float y1, float y2, float f) noexcept
{
    const float c = 0.5f * (y1 - ym1);
    const float b = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float a = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((a * f + b) * f + c) * f + y0;
}

#if QUIBE_INTERPOLATION_SSE
/** cubic() for four frames at once, operation for operation. */
inline __m128 cubic4 (__m128 ym1, __m128 y0, __m128 y1, __m128 y2, __m128 f) noexcept
{
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 c = _mm_mul_ps (half, _mm_sub_ps (y1, ym1));
    const __m128 b = _mm_sub_ps (
        _mm_add_ps (_mm_sub_ps (ym1, _mm_mul_ps (_mm_set1_ps (2.5f), y0)), _mm_mul_ps (_mm_set1_ps (2.0f), y1)),
        _mm_mul_ps (half, y2));
    const __m128 a = _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y2, ym1)), _mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y0, y1)));
    return _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (a, f), b), f), c), f), y0);
}
#endif

/** The frame at index i plus fraction f of a track of n frames (channels inL, inR); points
    outside the track count as silence. */
inline void cubicFrame (const float* inL, const float* inR, int n, int i, float f, float& left, float& right) noexcept
{
    if (i >= 1 && i + 2 < n)
    {
        left = cubic (inL[i - 1], inL[i], inL[i + 1], inL[i + 2], f);
        right = cubic (inR[i - 1], inR[i], inR[i + 1], inR[i + 2], f);
        return;
    }

    auto at = [n] (const float* data, int index) { return index >= 0 && index < n ? data[index] : 0.0f; };
    left = cubic (at (inL, i - 1), at (inL, i), at (inL, i + 1), at (inL, i + 2), f);
    right = cubic (at (inR, i - 1), at (inR, i), at (inR, i + 1), at (inR, i + 2), f);
}

/** Smallest j in 0 .. count with start + j * step >= limit (count when none); step > 0. */
inline int firstReaching (double start, double step, int count, double limit) noexcept
{
    if (! (start < limit))
        return 0;

    const double estimate = std::ceil ((limit - start) / step);
    int j = estimate >= (double) count ? count : (int) estimate;
    while (j > 0 && start + (double) (j - 1) * step >= limit)
        --j;
    while (j < count && start + (double) j * step < limit)
        ++j;
    return j;
}

/** Frames start + j * step for j in [from, to), all lying where the four interpolation points
    are inside the track (1 <= t < n - 2). With mono the two channels' sum goes to outA, and
    outB (then null) is never touched, not even offset. */
template <bool mono>
void plainRun (const float* inL, const float* inR, int n, double start, double step, int from, int to, float* outA,
               float* outB) noexcept
{
    int j = from;
    if (step == 1.0)
    {
        // Whole-frame steps keep the fraction, so the points are contiguous runs.
        const double t0 = start + (double) from;
        const int i0 = (int) t0;
        const float f = (float) (t0 - (double) i0);
        const int end = std::min (to, from + (n - 2 - i0));
        const float* __restrict l = inL + i0;
        const float* __restrict r = inR + i0;
        float* __restrict a = outA + from;
        float* __restrict b = mono ? nullptr : outB + from;
        const int m = end - from;
        for (int k = 0; k < m; ++k)
        {
            const float vl = cubic (l[k - 1], l[k], l[k + 1], l[k + 2], f);
            const float vr = cubic (r[k - 1], r[k], r[k + 1], r[k + 2], f);
            if constexpr (mono)
                a[k] = vl + vr;
            else
            {
                a[k] = vl;
                b[k] = vr;
            }
        }
        j = std::max (from, end);
    }

#if QUIBE_INTERPOLATION_SSE
    // Four frames at a time: each frame's four points are one load, transposed so that the
    // cubic runs across the four frames with the same single-precision steps as cubic().
    for (; j + 4 <= to; j += 4)
    {
        int index[4];
        alignas (16) float fractions[4];
        for (int u = 0; u < 4; ++u)
        {
            const double t = start + (double) (j + u) * step;
            index[u] = (int) t;
            fractions[u] = (float) (t - (double) index[u]);
        }
        const __m128 f = _mm_load_ps (fractions);
        auto channel = [&] (const float* in)
        {
            __m128 ym1 = _mm_loadu_ps (in + index[0] - 1), y0 = _mm_loadu_ps (in + index[1] - 1);
            __m128 y1 = _mm_loadu_ps (in + index[2] - 1), y2 = _mm_loadu_ps (in + index[3] - 1);
            _MM_TRANSPOSE4_PS (ym1, y0, y1, y2);
            return cubic4 (ym1, y0, y1, y2, f);
        };
        const __m128 vl = channel (inL), vr = channel (inR);
        if constexpr (mono)
            _mm_storeu_ps (outA + j, _mm_add_ps (vl, vr));
        else
        {
            _mm_storeu_ps (outA + j, vl);
            _mm_storeu_ps (outB + j, vr);
        }
    }
#endif

    for (; j < to; ++j)
    {
        const double t = start + (double) j * step;
        const int i = (int) t;
        const float f = (float) (t - (double) i);
        const float vl = cubic (inL[i - 1], inL[i], inL[i + 1], inL[i + 2], f);
        const float vr = cubic (inR[i - 1], inR[i], inR[i + 1], inR[i + 2], f);
        if constexpr (mono)
            outA[j] = vl + vr;
        else
        {
            outA[j] = vl;
            outB[j] = vr;
        }
    }
}
} // namespace zuv::interpolation
