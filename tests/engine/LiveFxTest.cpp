#include "engine/LiveFx.h"
#include "engine/Signals.h"

#include <gtest/gtest.h>

using namespace zuv::test;
using zuv::dsp::FxType;

namespace
{
/** Drives one effect unit over a signal in blocks, with the deck's clock at a fixed tempo. */
struct FxRun
{
    double rate = 48000.0;
    double tempo = 128.0;
    int blockSize = 256;
    zuv::dsp::LiveFx fx;

    explicit FxRun (double sampleRate = 48000.0, int block = 256)
        : rate (sampleRate)
        , blockSize (block)
    {
        fx.prepare (rate, blockSize);
    }

    /** Processes [from, to) of s; on decides per block start. */
    void run (Stereo& s, size_t from, size_t to, const std::function<bool (size_t)>& on, FxType type, float param,
              float amount = 0.6f)
    {
        for (size_t start = from; start < to; start += (size_t) blockSize)
        {
            const int n = (int) std::min<size_t> ((size_t) blockSize, to - start);
            const double beat = (double) start / rate * tempo / 60.0;
            fx.process (s.left.data() + start, s.right.data() + start, n, on (start), (int) type, param, amount, tempo, beat);
        }
    }
};

const char* nameOf (FxType type)
{
    const char* names[] = { "echo", "reverb", "roll", "gate", "flanger", "crush" };
    return names[(int) type];
}
} // namespace

TEST (LiveFx, ParameterPicksTableEntries)
{
    using zuv::dsp::beatsFor;
    EXPECT_EQ (beatsFor (zuv::dsp::echoBeats, 0.0f), 0.25);
    EXPECT_EQ (beatsFor (zuv::dsp::echoBeats, 1.0f), 2.0);
    EXPECT_EQ (beatsFor (zuv::dsp::echoBeats, 0.7f), 1.0);
    EXPECT_EQ (beatsFor (zuv::dsp::rollBeats, 1.0f), 1.0);
    EXPECT_EQ (beatsFor (zuv::dsp::rollBeats, 0.0f), 0.125);
    EXPECT_EQ (beatsFor (zuv::dsp::gateBeats, 1.0f), 0.125);
    EXPECT_EQ (beatsFor (zuv::dsp::flangerBeats, 1.0f), 8.0);
    EXPECT_EQ (beatsFor (zuv::dsp::flangerBeats, -3.0f), 1.0);
}

TEST (LiveFx, LinesAreSizedForTheRate)
{
    zuv::dsp::LiveFx fx;
    fx.prepare (44100.0, 512);
    EXPECT_EQ (fx.echoLineLength(), 262144);
    EXPECT_EQ (fx.rollLineLength(), 131072);
    EXPECT_EQ (fx.flangerLineLength(), 1024);
}

// Switching each effect on and off, at each of its lengths, moves a sine by no more than the
// sine itself or the running effect does: no click on the way in or out.
TEST (LiveFx, SwitchingNeverClicks)
{
    struct Case
    {
        FxType type;
        int lengths;
    };
    const Case cases[] = { { FxType::echo, 5 },    { FxType::roll, 4 },   { FxType::gate, 4 },
                           { FxType::flanger, 4 }, { FxType::reverb, 2 }, { FxType::crush, 2 } };

    const double rate = 48000.0;
    const size_t onAt = 56 * 256, offAt = 337 * 256, total = (size_t) (3.0 * rate);
    const size_t window = (size_t) (0.03 * rate);
    const auto dry = sine (220.0, rate, total);
    const float dryStep = largestStep (dry, 0, total);

    for (const auto& c : cases)
    {
        for (int index = 0; index < c.lengths; ++index)
        {
            const float param = ((float) index + 0.5f) / (float) c.lengths;
            FxRun run (rate);
            auto s = dry;
            run.run (
                s, 0, total, [&] (size_t start) { return start >= onAt && start < offAt; }, c.type, param);

            const float steady = largestStep (s, onAt + window, offAt);
            const float allowed = 1.25f * std::max (dryStep, steady) + 0.005f;
            EXPECT_LE (largestStep (s, onAt, onAt + window), allowed) << nameOf (c.type) << " on, length " << index;
            EXPECT_LE (largestStep (s, offAt, offAt + window), allowed) << nameOf (c.type) << " off, length " << index;
        }
    }
}

// Changing the type while the unit is on: the old effect fades or rings out as the new one
// fades in, never with a step beyond what either effect makes by itself.
TEST (LiveFx, ChangingTypeNeverClicks)
{
    const double rate = 48000.0;
    const size_t switchAt = 75 * 256, total = switchAt + (size_t) (0.4 * rate);
    const size_t window = (size_t) (0.03 * rate);
    const auto dry = sine (220.0, rate, total);
    const float dryStep = largestStep (dry, 0, total);

    for (int from = 0; from < 6; ++from)
    {
        for (int to = 0; to < 6; ++to)
        {
            if (from == to)
                continue;
            FxRun run (rate);
            auto s = dry;
            run.run (
                s, 0, switchAt, [] (size_t) { return true; }, (FxType) from, 0.6f);
            run.run (
                s, switchAt, total, [] (size_t) { return true; }, (FxType) to, 0.6f);

            const float steady = std::max (largestStep (s, window, switchAt), largestStep (s, switchAt + window, total));
            EXPECT_LE (largestStep (s, switchAt, switchAt + window), 1.25f * std::max (dryStep, steady) + 0.005f)
                << nameOf ((FxType) from) << " to " << nameOf ((FxType) to);
        }
    }
}

// Letting go of a roll while it repeats: the repeat keeps playing under the fade-out.
TEST (LiveFx, RollReleaseFadesFromTheRepeat)
{
    const double rate = 48000.0;
    FxRun run (rate, 64);
    // A ramp makes the repeat and the live audio far apart when the roll is released.
    Stereo s ((size_t) rate);
    for (size_t i = 0; i < s.size(); ++i)
        s.left[i] = s.right[i] = -0.8f + 1.6f * (float) i / (float) s.size();

    const size_t offAt = 40000;
    run.run (
        s, 0, s.size(), [&] (size_t start) { return start < offAt; }, FxType::roll, 0.4f);
    // The fade takes 5 ms: well under the 1.6/48000-per-sample ramp plus a 5 ms blend of a 0.8 gap.
    EXPECT_LT (largestStep (s, offAt, offAt + 2000), 0.02f);
    EXPECT_NEAR (s.left[offAt + 4000], -0.8f + 1.6f * (float) (offAt + 4000) / (float) s.size(), 1e-4f);
}

// A length shortened during the capture below what is already captured ends the capture at
// once; the roll then repeats at the new length instead of falling silent.
TEST (LiveFx, RollShortenedDuringCaptureRepeats)
{
    const double rate = 48000.0;
    FxRun run (rate);
    auto s = sine (331.0, rate, (size_t) rate, 0.5f);
    const size_t shortenAt = 10240;
    const auto shortLength = (size_t) (0.125 * 60.0 / run.tempo * rate); // 2812 samples

    run.run (
        s, 0, shortenAt, [] (size_t) { return true; }, FxType::roll, 0.99f);
    run.run (
        s, shortenAt, s.size(), [] (size_t) { return true; }, FxType::roll, 0.0f);

    const size_t from = shortenAt + 3 * shortLength;
    EXPECT_GT (rms (s.left, from, from + shortLength), 0.2);
    // A single-precision level settles a few millionths below 1, so the live audio leaks in at
    // about -100 dB.
    for (size_t i = from; i < from + shortLength; ++i)
        ASSERT_NEAR (s.left[i], s.left[i + shortLength], 2e-5f) << i;
}

// The first pass of a roll is the live audio itself; then the captured beats repeat, at least
// 64 samples long.
TEST (LiveFx, RollPlaysLiveThenRepeats)
{
    struct Case
    {
        double rate, tempo;
        float param;
        size_t period;
    };
    const Case cases[] = {
        { 48000.0, 128.0, 0.99f, 22500 }, // 1 beat
        { 48000.0, 128.0, 0.3f, 5625 },   // 1/4 beat
        { 1000.0, 400.0, 0.0f, 64 },      // 1/8 beat would be 18 samples
    };

    for (const auto& c : cases)
    {
        FxRun run (c.rate, 64);
        run.tempo = c.tempo;
        const auto original = sine (c.rate / 37.3, c.rate, 5 * c.period + 2000, 0.5f);
        auto s = original;
        run.run (
            s, 0, s.size(), [] (size_t) { return true; }, FxType::roll, c.param);

        for (size_t i = 0; i + 64 < c.period; ++i)
            ASSERT_EQ (s.left[i], original.left[i]) << c.period << " at " << i;
        const size_t from = 3 * c.period;
        for (size_t i = from; i < from + c.period; ++i)
            ASSERT_NEAR (s.left[i], s.left[i + c.period], 2e-5f) << c.period << " at " << i;
        EXPECT_GT (rms (s.left, from, from + c.period), 0.05) << c.period; // repeating, not silent
    }
}

TEST (LiveFx, EchoRepeatsOnTheBeat)
{
    const double rate = 44100.0;
    FxRun run (rate);
    const size_t impulseAt = 8192;
    Stereo s ((size_t) (2.0 * rate));
    s.left[impulseAt] = s.right[impulseAt] = 1.0f;

    const float amount = 0.6f;
    const float wet = 0.25f + 0.55f * amount, feedback = 0.3f + 0.4f * amount;
    run.run (
        s, 0, s.size(), [] (size_t) { return true; }, FxType::echo, 0.7f, amount); // 1 beat

    // 128 bpm, 1 beat: 20671.875 samples, split between the two neighbours by the interpolation.
    const size_t first = impulseAt + 20671;
    EXPECT_NEAR (s.left[first], wet * 0.125f, 1e-3f);
    EXPECT_NEAR (s.left[first + 1], wet * 0.875f, 1e-3f);
    EXPECT_NEAR (std::abs (s.left[first - 1]) + std::abs (s.left[first + 2]), 0.0f, 1e-4f);

    // The second repeat is dulled by the tone filter but keeps its area: wet x feedback.
    double area = 0.0;
    for (size_t i = impulseAt + 41343 - 20; i < impulseAt + 41343 + 400; ++i)
        area += s.left[i];
    EXPECT_NEAR (area, wet * feedback, 0.01);
    EXPECT_LT (s.left[impulseAt + 41344], 0.8f * wet * feedback);
}

TEST (LiveFx, EchoRingsOutAfterSwitchOff)
{
    const double rate = 8000.0;
    FxRun run (rate, 512);
    auto s = sine (200.0, rate, (size_t) (20.0 * rate));
    const size_t offAt = (size_t) rate;
    std::fill (s.left.begin() + (long) offAt, s.left.end(), 0.0f);
    std::fill (s.right.begin() + (long) offAt, s.right.end(), 0.0f);

    const auto on = [&] (size_t start) { return start < offAt; };
    run.run (s, 0, offAt + 8192, on, FxType::echo, 0.3f);
    EXPECT_TRUE (run.fx.isRunning());
    EXPECT_GT (rms (s.left, offAt + 4000, offAt + 8192), 0.01); // repeats continue

    run.run (s, offAt + 8192, s.size(), on, FxType::echo, 0.3f);
    EXPECT_FALSE (run.fx.isRunning());
}

TEST (LiveFx, CrushQuantisesAndHolds)
{
    const double rate = 44100.0;
    FxRun run (rate);
    auto s = sine (97.0, rate, 8192, 0.9f);
    run.run (
        s, 0, s.size(), [] (size_t) { return true; }, FxType::crush, 0.0f, 1.0f);

    for (size_t i = 2048; i < s.size(); ++i)
    {
        ASSERT_EQ (s.left[i] * 4.0f, std::round (s.left[i] * 4.0f)) << i; // 4 steps per unit
        if ((i % 2) == 0)
            ASSERT_EQ (s.left[i], s.left[i - 1]) << i; // 22050 Hz hold: pairs of samples
    }
}

TEST (LiveFx, TempoAbove400CountsAs400)
{
    const auto original = sine (150.0, 48000.0, 48000);
    std::vector<float> outputs[2];
    int k = 0;
    for (double tempo : { 400.0, 1000.0 })
    {
        FxRun run;
        run.tempo = tempo;
        auto s = original;
        inBlocks (
            s, 256,
            [&] (float* l, float* r, int n, size_t start)
            { run.fx.process (l, r, n, true, (int) FxType::gate, 0.9f, 0.6f, tempo, (double) start / 48000.0 * 400.0 / 60.0); });
        outputs[k++] = s.left;
    }
    EXPECT_EQ (outputs[0], outputs[1]);
}

// Hours of use in minutes: at a low rate every line wraps many times while each effect is
// switched on and off; the sanitizer build watches every index.
TEST (LiveFx, LongRunsWrapEveryLine)
{
    const double rate = 8000.0;
    for (int type = 0; type < 6; ++type)
    {
        FxRun run (rate, 100);
        run.tempo = 20.0;
        auto s = sine (123.0, rate, (size_t) (30.0 * rate), 0.7f);
        run.run (
            s, 0, s.size(), [&] (size_t start) { return (start / 10400) % 3 != 2; }, (FxType) type, 1.0f, 1.0f);

        for (float v : s.left)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 8.0f) << nameOf ((FxType) type);
    }
}

TEST (LiveFx, IdleUnitLeavesAudioUntouched)
{
    zuv::dsp::LiveFx fx;
    fx.prepare (48000.0, 256);
    const auto original = sine (440.0, 48000.0, 256);
    auto s = original;
    fx.process (s.left.data(), s.right.data(), 256, false, 0, 0.5f, 0.6f, 128.0, 0.0);
    EXPECT_EQ (s.left, original.left);
    EXPECT_FALSE (fx.isRunning());
}

// A block longer than prepared is worked through in prepared-size pieces and sounds the same.
TEST (LiveFx, OversizedBlockMatchesPreparedBlocks)
{
    const auto original = sine (300.0, 48000.0, 4096);
    auto a = original, b = original;
    zuv::dsp::LiveFx small, large;
    small.prepare (48000.0, 256);
    large.prepare (48000.0, 256);

    for (int type = 0; type < 6; ++type)
    {
        for (size_t start = 0; start < a.size(); start += 256)
            small.process (a.left.data() + start, a.right.data() + start, 256, true, type, 0.5f, 0.6f, 128.0,
                           (double) start / 48000.0 * 128.0 / 60.0);
        large.process (b.left.data(), b.right.data(), 4096, true, type, 0.5f, 0.6f, 128.0, 0.0);
    }
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a.left[i], b.left[i], 1e-5f) << i;
}
