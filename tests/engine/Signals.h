#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace zuv::test
{
/** A stereo test signal as two plain vectors. */
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n = 0)
        : left (n, 0.0f)
        , right (n, 0.0f)
    {
    }
    size_t size() const noexcept { return left.size(); }
};

inline Stereo sine (double frequencyHz, double sampleRate, size_t n, float amplitude = 0.5f)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = amplitude * (float) std::sin (2.0 * M_PI * frequencyHz * (double) i / sampleRate);
    return s;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

inline double toDb (double ratio)
{
    return 20.0 * std::log10 (std::max (ratio, 1e-12));
}

/** The largest step between neighbouring samples of either channel in [from, to). */
inline float largestStep (const Stereo& s, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, s.size()); ++i)
        step = std::max ({ step, std::abs (s.left[i] - s.left[i - 1]), std::abs (s.right[i] - s.right[i - 1]) });
    return step;
}

/** Runs a stereo in-place processor over a signal in blocks of the given size. */
inline void inBlocks (Stereo& s, int blockSize, const std::function<void (float*, float*, int, size_t)>& process)
{
    for (size_t start = 0; start < s.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min<size_t> ((size_t) blockSize, s.size() - start);
        process (s.left.data() + start, s.right.data() + start, n, start);
    }
}
} // namespace zuv::test
