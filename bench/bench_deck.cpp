// Renders both decks at 48 kHz in 64- and 512-frame blocks, plain and keylocked, and times the
// keylocked cases against SoundTouch and Rubber Band (R2 engine, real-time mode) stretching the
// same input at the same ratio. CPU time is the thread's own, so other load on the machine
// matters less. Cost ratios above 1 mean the deck engine is slower than the reference.
#include "engine/DeckEngine.h"

#include <rubberband/RubberBandStretcher.h>
#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kTrackSec = 40.0;
constexpr double kRenderSec = 20.0;

double threadCpuSec()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** Something music-like: a few detuned partials, a pulsing low end and some noise. */
zuv::TrackAudioPtr makeMusic (unsigned seed, double rate = kRate)
{
    auto track = std::make_shared<zuv::TrackAudio>();
    track->sampleRate = rate;
    const int frames = (int) (kTrackSec * rate);
    track->buffer.setSize (2, frames);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const double kick = std::exp (-12.0 * std::fmod (t, 0.5)) * std::sin (2 * M_PI * 55.0 * t);
        const double pad = 0.2 * std::sin (2 * M_PI * 220.0 * t) + 0.15 * std::sin (2 * M_PI * 277.2 * t)
                           + 0.1 * std::sin (2 * M_PI * 329.6 * t);
        track->buffer.setSample (0, i, (float) (0.4 * kick + pad) + noise (random));
        track->buffer.setSample (1, i, (float) (0.4 * kick + 0.9 * pad) + noise (random));
    }
    return track;
}

struct DeckFigures
{
    double realtime[2] = {}; // per deck
};

/** Both decks render side by side, each timed on its own. */
DeckFigures renderDecks (const zuv::TrackAudioPtr& a, const zuv::TrackAudioPtr& b, int blockSize, bool keylock, double ratio)
{
    zuv::DeckEngine decks[2];
    const zuv::TrackAudioPtr tracks[2] = { a, b };
    zuv::DeckEngine::Control control;
    control.keylock = keylock;
    control.tempoRatio = ratio;

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    for (int d = 0; d < 2; ++d)
    {
        decks[d].prepare (kRate, blockSize);
        decks[d].setTrack (tracks[d], 1.0, 1);
        decks[d].post (zuv::DeckEngine::Cmd::Play);
        decks[d].process (left.data(), right.data(), 0, control, nullptr);
    }

    // The decks take turns in stretches of about 85 ms, each stretch timed as a whole, so the
    // clock's own cost stays out of the figures even at 64-frame blocks.
    const int blocks = (int) (kRenderSec * kRate / blockSize);
    const int stretch = std::max (1, 4096 / blockSize);
    double cpu[2] = {};
    for (int first = 0; first < blocks; first += stretch)
        for (int d = 0; d < 2; ++d)
        {
            const int last = std::min (blocks, first + stretch);
            const double start = threadCpuSec();
            for (int i = first; i < last; ++i)
                decks[d].process (left.data(), right.data(), blockSize, control, nullptr);
            cpu[d] += threadCpuSec() - start;
        }

    DeckFigures figures;
    const double seconds = blocks * blockSize / kRate;
    for (int d = 0; d < 2; ++d)
        figures.realtime[d] = seconds / std::max (cpu[d], 1e-9);
    return figures;
}

std::vector<float> interleave (const zuv::TrackAudio& track)
{
    const int n = track.numFrames();
    std::vector<float> out ((size_t) n * 2);
    for (int i = 0; i < n; ++i)
    {
        out[(size_t) i * 2] = track.buffer.getSample (0, i);
        out[(size_t) i * 2 + 1] = track.buffer.getSample (1, i);
    }
    return out;
}

/** CPU seconds SoundTouch takes for kRenderSec of output at the tempo ratio. */
double soundTouchCost (const zuv::TrackAudio& track, double ratio, int blockSize)
{
    const auto input = interleave (track);
    soundtouch::SoundTouch st;
    st.setSampleRate ((unsigned) kRate);
    st.setChannels (2);
    st.setTempo (ratio);

    std::vector<float> out ((size_t) blockSize * 2 * 4);
    const long wanted = (long) (kRenderSec * kRate);
    long produced = 0;
    size_t read = (size_t) kRate; // start at 1 s, like the decks
    const double start = threadCpuSec();
    while (produced < wanted && read + (size_t) blockSize < (size_t) track.numFrames())
    {
        st.putSamples (input.data() + read * 2, (unsigned) blockSize);
        read += (size_t) blockSize;
        unsigned got;
        while ((got = st.receiveSamples (out.data(), (unsigned) blockSize * 4)) > 0)
            produced += got;
    }
    const double cpu = threadCpuSec() - start;
    return cpu * (double) wanted / (double) std::max (produced, 1L);
}

/** CPU seconds Rubber Band (R2, real-time) takes for kRenderSec of output at the tempo ratio. */
double rubberBandCost (const zuv::TrackAudio& track, double ratio, int blockSize)
{
    using RB = RubberBand::RubberBandStretcher;
    RB rb ((size_t) kRate, 2, RB::OptionProcessRealTime | RB::OptionEngineFaster, 1.0 / ratio);
    rb.setMaxProcessSize ((size_t) blockSize);

    std::vector<float> outL ((size_t) blockSize * 8), outR ((size_t) blockSize * 8);
    float* outs[2] = { outL.data(), outR.data() };
    const long wanted = (long) (kRenderSec * kRate);
    long produced = 0;
    size_t read = (size_t) kRate;
    const double start = threadCpuSec();
    while (produced < wanted && read + (size_t) blockSize < (size_t) track.numFrames())
    {
        const size_t n = std::min ((size_t) blockSize, std::max<size_t> (rb.getSamplesRequired(), 1));
        const float* ins[2] = { track.buffer.getReadPointer (0) + read, track.buffer.getReadPointer (1) + read };
        rb.process (ins, n, false);
        read += n;
        int available;
        while ((available = rb.available()) > 0)
            produced += (long) rb.retrieve (outs, std::min ((size_t) available, outL.size()));
    }
    const double cpu = threadCpuSec() - start;
    return cpu * (double) wanted / (double) std::max (produced, 1L);
}
} // namespace

int main()
{
    const auto a = makeMusic (1), b = makeMusic (2);
    const double ratios[] = { 0.92, 1.08 };
    const int blockSizes[] = { 64, 512 };

    double worstKeylock = 1e300, worstVsSoundTouch = 0.0, worstVsRubberBand = 0.0;

    for (int blockSize : blockSizes)
    {
        const auto plain = renderDecks (a, b, blockSize, false, 1.0);
        std::printf ("plain            block %3d: deck A %7.1fx  deck B %7.1fx real time\n", blockSize, plain.realtime[0],
                     plain.realtime[1]);
    }

    for (double ratio : ratios)
        for (int blockSize : blockSizes)
        {
            const double stCost = soundTouchCost (*a, ratio, blockSize);
            const double rbCost = rubberBandCost (*a, ratio, blockSize);
            const auto locked = renderDecks (a, b, blockSize, true, ratio);
            const double slowest = std::min (locked.realtime[0], locked.realtime[1]);
            const double ourCost = kRenderSec / slowest;
            std::printf (
                "ratio %.2f block %3d: keylock deck A %7.1fx  deck B %7.1fx | soundtouch %7.1fx | rubberband %6.1fx real time"
                " | cost vs soundtouch %.3f, vs rubberband %.3f\n",
                ratio, blockSize, locked.realtime[0], locked.realtime[1], kRenderSec / stCost, kRenderSec / rbCost,
                ourCost / stCost, ourCost / rbCost);
            worstKeylock = std::min (worstKeylock, slowest);
            worstVsSoundTouch = std::max (worstVsSoundTouch, ourCost / stCost);
            worstVsRubberBand = std::max (worstVsRubberBand, ourCost / rbCost);
        }

    // Not part of the summary: tracks at 44.1 kHz on a 48 kHz device, where every grain read
    // also resamples.
    const auto a44 = makeMusic (1, 44100.0), b44 = makeMusic (2, 44100.0);
    for (double ratio : ratios)
    {
        const auto locked = renderDecks (a44, b44, 512, true, ratio);
        std::printf ("ratio %.2f block 512, 44.1 kHz tracks: keylock deck A %7.1fx  deck B %7.1fx real time\n", ratio,
                     locked.realtime[0], locked.realtime[1]);
    }

    std::printf ("deck: keylock_realtime=%.1f vs_soundtouch=%.3f vs_rubberband=%.3f\n", worstKeylock, worstVsSoundTouch,
                 worstVsRubberBand);
    return 0;
}
