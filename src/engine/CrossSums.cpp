/*
 * Computes a run of dot products of b against shifted windows of a, either in plain C++ or with
 * AVX2 and FMA. crossSums picks the path by its wide argument, and both paths meet in finishSum,
 * which fixes the order of the final additions. They agree bit for bit only while both split the
 * work into the same four partial sums, so a change to one loop has to be made in the other.
 */
#include "engine/CrossSums.h"

#include <juce_core/juce_core.h>

#if defined(__GNUC__) && defined(__x86_64__)
    #define QUIBE_WIDE_SUMS 1
    #include <immintrin.h>
#else
    #define QUIBE_WIDE_SUMS 0
#endif

namespace zuv
{
namespace
{
inline double finishSum (double s0, double s1, double s2, double s3, const double* x, const double* b, int body,
                         int length) noexcept
{
    double sum = (s0 + s1) + (s2 + s3);
    for (int j = body; j < length; ++j)
        sum += x[j] * b[j];
    return sum;
}

void portableSums (const double* a, const double* b, int length, int first, int stride, int count, double* out) noexcept
{
    // Rounds length down to a multiple of four: a length of 10 gives a body of 8, and finishSum
    // adds j = 8 and 9 one by one.
    const int body = length & ~3;
    for (int m = 0; m < count; ++m)
    {
        const double* x = a + first + m * stride;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int j = 0; j < body; j += 4)
        {
            s0 += x[j] * b[j];
            s1 += x[j + 1] * b[j + 1];
            s2 += x[j + 2] * b[j + 2];
            s3 += x[j + 3] * b[j + 3];
        }
        out[m] = finishSum (s0, s1, s2, s3, x, b, body, length);
    }
}

#if QUIBE_WIDE_SUMS
// The target attribute confines AVX2 and FMA code generation to the functions that carry it, so
// the portable path needs neither.
__attribute__ ((target ("avx2,fma"))) inline double finishLanes (__m256d acc, const double* x, const double* b, int body,
                                                                 int length) noexcept
{
    alignas (32) double lanes[4];
    // Lane k holds the partial sum of the j with j modulo 4 equal to k, matching s0 to s3 of the
    // portable loop.
    _mm256_store_pd (lanes, acc);
    return finishSum (lanes[0], lanes[1], lanes[2], lanes[3], x, b, body, length);
}

/** The same sums, eight offsets at a time so eight independent chains share each load of b. */
__attribute__ ((target ("avx2,fma"))) void wideSums (const double* a, const double* b, int length, int first, int stride,
                                                     int count, double* out) noexcept
{
    const int body = length & ~3;
    int m = 0;
    // A count of 19 takes two turns here, for m = 0 to 15, and leaves three sums to the
    // single-offset loop below.
    for (; m + 8 <= count; m += 8)
    {
        const double* x = a + first + m * stride;
        __m256d acc[8];
        for (auto& v : acc)
            v = _mm256_setzero_pd();

        for (int j = 0; j < body; j += 4)
        {
            const __m256d r = _mm256_loadu_pd (b + j);
            for (int k = 0; k < 8; ++k)
                acc[k] = _mm256_fmadd_pd (_mm256_loadu_pd (x + k * stride + j), r, acc[k]);
        }

        for (int k = 0; k < 8; ++k)
            out[m + k] = finishLanes (acc[k], x + k * stride, b, body, length);
    }

    for (; m < count; ++m)
    {
        const double* x = a + first + m * stride;
        __m256d acc = _mm256_setzero_pd();
        for (int j = 0; j < body; j += 4)
            acc = _mm256_fmadd_pd (_mm256_loadu_pd (x + j), _mm256_loadu_pd (b + j), acc);
        out[m] = finishLanes (acc, x, b, body, length);
    }
}

#endif
} // namespace

bool crossSumsWideAvailable() noexcept
{
#if QUIBE_WIDE_SUMS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

void crossSums (const double* a, const double* b, int length, int first, int stride, int count, double* out, bool wide) noexcept
{
#if QUIBE_WIDE_SUMS
    if (wide)
    {
        wideSums (a, b, length, first, stride, count, out);
        return;
    }
#endif
    juce::ignoreUnused (wide);
    portableSums (a, b, length, first, stride, count, out);
}
} // namespace zuv
