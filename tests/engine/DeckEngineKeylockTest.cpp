// Keylock: pitch kept while the playhead moves at the playback rate.
#include "engine/DeckEngineTestRig.h"

#include <gtest/gtest.h>

namespace zuv::test
{
namespace
{
/** Frequency from the zero crossings (rising, linearly interpolated) of a steady tone. */
double measureHz (const std::vector<float>& signal, size_t from, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < signal.size(); ++i)
    {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            // Linear interpolation gives a fractional sample time: -0.1 at index 9 and 0.3 at
            // index 10 give 9 + 0.25. The strict test on the earlier sample keeps the divisor from
            // being zero.
            const double t = (double) (i - 1) + signal[i - 1] / (double) (signal[i - 1] - signal[i]);
            // The first crossing only marks the start, so crossings counts whole periods between
            // first and last.
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    // With fewer than two crossings there is no period to measure and the result is 0, which also
    // avoids a division by zero.
    return crossings > 0 ? crossings / ((last - first) / rate) : 0.0;
}

// Largest jump between neighbouring samples at or after from; callers pass 128 to leave out the
// fade-in.
float maxStep (const std::vector<float>& signal, size_t from)
{
    float worst = 0.0f;
    for (size_t i = from + 1; i < signal.size(); ++i)
        worst = std::max (worst, std::abs (signal[i] - signal[i - 1]));
    return worst;
}

/** Several partials with no common period, so no grain offset but the right one matches. */
TrackAudioPtr makeChord (int frames, double rate)
{
    // Adding ch to the second partial's phase makes the two channels differ.
    return makeTrack (frames, rate,
                      [=] (int i, int ch)
                      {
                          const double t = i / rate;
                          return (float) (0.3 * std::sin (2 * M_PI * 220.0 * t) + 0.2 * std::sin (2 * M_PI * 331.7 * t + ch)
                                          + 0.1 * std::sin (2 * M_PI * 1234.5 * t));
                      });
}

TEST (DeckKeylock, AtSpeedOneEqualsPlainPlayback)
{
    // Track rates equal to and unlike the output's; the loop makes grains cross its seam.
    const struct
    {
        double trackRate;
        // Zero means no loop. At 120 bpm, 1.7 beats last 0.85 s and 0.3 beats 0.15 s, so 3 s of
        // playback wraps several times.
        double loopBeats;
    } cases[] = { { 48000.0, 0.0 }, { 44100.0, 0.0 }, { 48000.0, 1.7 }, { 44100.0, 0.3 } };

    for (const auto& c : cases)
    {
        DeckRig plain { 48000.0 }, locked { 48000.0 };
        for (auto* rig : { &plain, &locked })
        {
            rig->engine.setGrid (120.0, 0.0);
            rig->load (makeChord (10 * (int) c.trackRate, c.trackRate), 1.0);
            rig->control.quantize = false;
            if (c.loopBeats > 0.0)
                rig->engine.post (Cmd::BeatLoop, c.loopBeats);
        }
        locked.control.keylock = true;
        locked.block (0); // switched while stopped: no crossfade to compare against
        plain.engine.post (Cmd::Play);
        locked.engine.post (Cmd::Play);

        std::vector<float> a, b;
        plain.renderInto (a, 3.0, 480);
        locked.renderInto (b, 3.0, 480);

        float worst = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max (worst, std::abs (a[i] - b[i]));
        SCOPED_TRACE (testing::Message() << c.trackRate << " Hz track, loop " << c.loopBeats);
        EXPECT_LT (worst, 1e-4f);
        EXPECT_NEAR (locked.engine.positionSec.load(), plain.engine.positionSec.load(), 1e-9);
    }
}

/** The stretcher written the plain way: every score summed directly, every frame read one by
    one through a second engine's readFrame (same track, same loop). The engine's own search
    uses running energies, vector sums and span reads; its output must be the same. */
struct PlainStretcher
{
    // Keeps a reference to reader, which must outlive this object. step is track frames per output
    // sample at native pitch (44100 / 48000 = 0.91875); rate is how far the playhead moves per
    // output sample. startFrames counts track frames, not seconds.
    PlainStretcher (const DeckEngine& reader, double outputRate, double trackRate, double speed, double startFrames)
        : reader (reader)
        , step (trackRate / outputRate)
        , speed (speed)
        , position (startFrames)
        , rate (speed * trackRate / outputRate)
    {
        // At 48 kHz a hop is 960 samples, a grain two hops (1920), and the search reaches 480
        // samples to either side.
        hop = (int) std::lround (0.02 * outputRate);
        search = (int) std::lround (0.01 * outputRate);
        window.resize ((size_t) (2 * hop));
        // Dividing by the full 2 * hop makes window[i] + window[i + hop] equal 1, so overlapping
        // grains that agree add up to the unchanged signal.
        for (int i = 0; i < 2 * hop; ++i)
            window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) (2 * hop));
        accum.assign ((size_t) (2 * hop), 0.0f);
        out.assign ((size_t) hop, 0.0f);
        // Marks the output as used up, so the first call to sample builds a grain.
        next = hop;
    }

    // Both channels choose one common offset. The sum isn't halved, as a common gain barely
    // touches the ranking of the scores.
    double mono (double t) const
    {
        float l, r;
        reader.readFrame (t, l, r);
        return (double) (l + r);
    }

    // Places one grain by overlap-add and leaves one hop of finished output in out. It must run
    // once per hop, with position at the first sample of that hop.
    void makeGrain()
    {
        const double hopSrc = hop * step;
        // Grains play at native pitch, so only their middle can sit on the playhead: y + hopSrc
        // equals position + hopSrc * speed. With hopSrc 882 and speed 1.08 the grain starts 70.56
        // frames ahead of position; below speed 1 it starts behind.
        double y = position + hopSrc * (speed - 1.0);
        if (reset)
            std::fill (accum.begin(), accum.end(), 0.0f);
        else
        {
            const int length = search; // the correlation length equals the search range
            std::vector<double> reference ((size_t) length), candidates ((size_t) (length + 2 * search));
            // The reference is the audio that follows on from the previous grain's first half,
            // which is what the new grain will overlap.
            for (int j = 0; j < length; ++j)
                reference[(size_t) j] = mono (nextRef + j * step);
            // Index search holds the unshifted position, so k stands for a shift of k - search
            // output samples.
            for (int j = 0; j < length + 2 * search; ++j)
                candidates[(size_t) j] = mono (y + (j - search) * step);
            auto score = [&] (int k)
            {
                double cross = 0.0, energy = 0.0;
                for (int j = 0; j < length; ++j)
                {
                    cross += candidates[(size_t) (k + j)] * reference[(size_t) j];
                    energy += candidates[(size_t) (k + j)] * candidates[(size_t) (k + j)];
                }
                // The reference's energy is the same for every k and can be left out. The small
                // constant turns silence into a score of 0 instead of a division by zero.
                return cross / std::sqrt (energy + 1e-9);
            };
            // Starting from no shift and replacing only on a strictly better score means ties,
            // such as silence, leave the grain where it was.
            double best = score (search);
            int b = search;
            for (int k = 0; k <= 2 * search; k += 4)
                if (const double s = score (k); s > best)
                    best = s, b = k;
            // Three steps either way cover the gaps of the coarse pass. The bounds are fixed
            // before the loop, so a new best doesn't move the range, and the clamp keeps k + j
            // inside candidates.
            const int from = std::max (b - 3, 0), to = std::min (b + 3, 2 * search);
            for (int k = from; k <= to; ++k)
                if (const double s = score (k); s > best)
                    best = s, b = k;
            // Converts the shift to track frames: b = 500 with search 480 moves y by 20 * 0.91875
            // = 18.375 frames.
            y += (b - search) * step;
        }

        for (int j = 0; j < 2 * hop; ++j)
        {
            float l, r;
            reader.readFrame (y + j * step, l, r);
            // After a reset no older grain fades out under the first half, so it gets full weight;
            // the second half is still windowed for the next grain to overlap.
            accum[(size_t) j] += l * (reset && j < hop ? 1.0f : window[(size_t) j]);
        }
        // The first half is now complete. The second half moves down to wait for the next grain,
        // and the space behind it must be cleared because grains are added in.
        std::copy (accum.begin(), accum.begin() + hop, out.begin());
        std::copy (accum.begin() + hop, accum.end(), accum.begin());
        std::fill (accum.begin() + hop, accum.end(), 0.0f);
        // Uses the shifted y, so the next search continues what was really written, not the ideal
        // position.
        nextRef = y + hopSrc;
        reset = false;
        next = 0;
    }

    /** The next left sample of a deck started at startFrames, with its fade-in. */
    float sample (double loopIn, double loopOut)
    {
        if (next >= hop)
            makeGrain();
        float v = out[(size_t) next++];
        if (faded < 128)
            v *= ((float) faded++ + 0.5f) / 128.0f;
        // Advances after the output, so makeGrain sees the position of the sample about to be
        // heard. Subtracting the loop length keeps the overshoot past loop out.
        position += rate;
        if (loopOut > loopIn && position >= loopOut)
            position -= loopOut - loopIn;
        return v;
    }

    const DeckEngine& reader;
    double step, speed, position, rate, nextRef = 0.0;
    int hop, search, next, faded = 0;
    bool reset = true;
    std::vector<float> window, accum, out;
};

TEST (DeckKeylock, GivesThePlainAlgorithmsOutput)
{
    const struct
    {
        double ratio, loopBeats;
    } cases[] = { { 0.92, 0.0 }, { 1.08, 0.0 }, { 0.92, 1.7 }, { 1.08, 0.3 } };

    for (const auto& c : cases)
    {
        const double outputRate = 48000.0, trackRate = 44100.0;
        const auto track = makeChord (10 * 44100, trackRate);
        DeckRig deck { outputRate }, reader { outputRate };
        for (auto* rig : { &deck, &reader })
        {
            rig->engine.setGrid (120.0, 0.0);
            rig->load (track, 1.0);
            rig->control.quantize = false;
            if (c.loopBeats > 0.0)
                rig->engine.post (Cmd::BeatLoop, c.loopBeats);
            // An empty block applies the posted commands, so the reader has the same loop as the
            // deck although it never plays.
            rig->block (0);
        }
        deck.control.keylock = true;
        deck.control.tempoRatio = c.ratio;
        deck.block (0); // switched while stopped: no crossfade
        deck.engine.post (Cmd::Play);
        std::vector<float> rendered;
        deck.renderInto (rendered, 2.0, 480);

        const bool looping = c.loopBeats > 0.0;
        const double loopIn = looping ? reader.engine.loopInSec.load() * trackRate : 0.0;
        const double loopOut = looping ? reader.engine.loopOutSec.load() * trackRate : 0.0;
        PlainStretcher plain (reader.engine, outputRate, trackRate, c.ratio, 1.0 * trackRate);
        float worst = 0.0f;
        // sample carries state, so it must be called exactly once per rendered sample, in order.
        for (float v : rendered)
            worst = std::max (worst, std::abs (v - plain.sample (loopIn, loopOut)));
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << ", loop " << c.loopBeats);
        EXPECT_LT (worst, 1e-5f);
    }
}

struct RatioCase
{
    double ratio, trackRate;
};

class DeckKeylockRatio : public ::testing::TestWithParam<RatioCase>
{
};

TEST_P (DeckKeylockRatio, KeepsPitchWhilePositionMovesAtTheRate)
{
    const double ratio = GetParam().ratio, trackRate = GetParam().trackRate;
    DeckRig rig { 48000.0 };
    rig.load (makeSine (20 * (int) trackRate, trackRate, 440.0, 0.5f), 1.0);
    rig.control.keylock = true;
    rig.control.tempoRatio = ratio;
    rig.engine.post (Cmd::Play);

    std::vector<float> out;
    rig.renderInto (out, 4.0, 512);

    const double hz = measureHz (out, 4800, 48000.0);
    // A cent is 1/1200 of an octave, about 0.25 Hz here. Unlocked playback at ratio 1.08 would be
    // some 133 cents sharp.
    const double cents = 1200.0 * std::log2 (hz / 440.0);
    EXPECT_LT (std::abs (cents), 1.0) << hz << " Hz";
    EXPECT_NEAR (rig.engine.positionSec.load(), 1.0 + (double) out.size() / 48000.0 * ratio, 1e-6);

    // Grain seams: the sine's largest natural step is 2 pi f A / rate.
    const float natural = 0.5f * 2.0f * (float) M_PI * 440.0f / 48000.0f;
    EXPECT_LT (maxStep (out, 128), 1.25f * natural);

    // Grains placed out of phase would beat against each other: the level stays put.
    float lowest = 1.0f, highest = 0.0f;
    // Each 480-sample window holds 4.4 periods of the sine, so its peak shows the level there.
    for (size_t w = 4800; w + 480 <= out.size(); w += 480)
    {
        float peak = 0.0f;
        for (size_t i = w; i < w + 480; ++i)
            peak = std::max (peak, std::abs (out[i]));
        lowest = std::min (lowest, peak);
        highest = std::max (highest, peak);
    }
    // Two equally weighted grains about 23 degrees apart in phase would already pull the peak of
    // 0.5 down to 0.49.
    EXPECT_GT (lowest, 0.49f);
    EXPECT_LT (highest, 0.51f);
}

INSTANTIATE_TEST_SUITE_P (Ratios, DeckKeylockRatio,
                          ::testing::Values (RatioCase { 0.92, 48000.0 }, RatioCase { 1.08, 48000.0 },
                                             RatioCase { 0.92, 44100.0 }, RatioCase { 1.08, 44100.0 },
                                             RatioCase { 0.75, 48000.0 }, RatioCase { 1.25, 44100.0 }),
                          [] (const auto& info)
                          {
                              // Test names may hold no dot, so 0.92 becomes ratio92; rounding
                              // guards against products just under a whole number.
                              return "ratio" + std::to_string ((int) std::lround (info.param.ratio * 100)) + "_track"
                                     + std::to_string ((int) info.param.trackRate);
                          });

TEST (DeckKeylock, JumpStartsTheNewAudioAtFullWeight)
{
    // Left is 0.5 before 2 s and -0.5 after: after a jump the first hop is only new audio.
    DeckRig rig { 48000.0 };
    rig.load (makeTrack (10 * 48000, 48000.0, [] (int i, int) { return i < 96000 ? 0.5f : -0.5f; }), 0.5);
    rig.control.keylock = true;
    rig.control.tempoRatio = 0.92;
    rig.engine.post (Cmd::Play);
    rig.block (4096);
    rig.engine.post (Cmd::Seek, 3.0, DeckEngine::kExactSeek);
    // 960 samples are exactly one hop at 48 kHz. The check skips the first 128, where the old
    // audio is still fading out.
    rig.block (960);
    for (int i = 128; i < 960; ++i)
        ASSERT_FLOAT_EQ (rig.left[(size_t) i], -0.5f) << i;
}

TEST (DeckKeylock, GrainsReadSilenceOutsideTheTrack)
{
    DeckRig rig { 48000.0 };
    // Only 960 frames remain, which last 1920 samples at half speed, so grains reach past the end
    // and most of the 0.2 s lies after it.
    rig.load (makeConstant (48000, 48000.0, 0.5f), 0.98);
    rig.control.keylock = true;
    rig.control.tempoRatio = 0.5;
    rig.engine.post (Cmd::Play);
    std::vector<float> out;
    rig.renderInto (out, 0.2);
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 0.55f); // the cubic overshoots the cut a little
    EXPECT_TRUE (rig.engine.hasEnded.load());
}
} // namespace
} // namespace zuv::test
