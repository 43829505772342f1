// The whole block callback against the time a block lasts: both decks playing keylocked with
// effects on, the preview playing and the limiter pulling the master down, at 48 kHz in 512- and
// 64-frame blocks. Prints the median and the worst block as a percentage of the block's
// duration; the last line is the 64-frame figure.

#include "BenchSupport.h"
#include "app/QuibeProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

/** A music-like track: a kick on every beat, a bass line, a chord and some noise. */
zuv::TrackAudioPtr makeTrack (double seconds, double rate, double bpm, unsigned seed)
{
    auto track = std::make_shared<zuv::TrackAudio>();
    track->sampleRate = rate;
    const int frames = (int) (seconds * rate);
    track->buffer.setSize (2, frames);
    // The fixed seed gives the same noise on every run, so runs can be compared.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // Usually a fraction: 124 bpm at 44100 Hz gives about 21338.7 frames. Taking the remainder
    // against this exact value, not a rounded one, keeps the kicks from drifting off the grid set
    // in measure.
    const double beatFrames = 60.0 / bpm * rate;

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const double sinceBeat = std::fmod ((double) i, beatFrames) / rate;
        // The inner exponential lowers the pitch as the beat goes on, the outer one fades the kick
        // out before the next beat.
        const double kick = std::exp (-sinceBeat * 18.0)
                            * std::sin (2.0 * M_PI * 55.0 * sinceBeat * (1.0 + 2.0 * std::exp (-sinceBeat * 40.0)));
        const double bass = 0.3 * std::sin (2.0 * M_PI * 82.4 * t);
        const double chord =
            0.12 * (std::sin (2.0 * M_PI * 440.0 * t) + std::sin (2.0 * M_PI * 554.4 * t) + std::sin (2.0 * M_PI * 659.3 * t));
        const float hat = 0.05f * noise (random);
        // Chord and noise go into the right channel with the opposite sign, so the track is truly
        // stereo while kick and bass stay in the centre.
        track->buffer.setSample (0, i, (float) (0.5 * kick + bass + chord) + hat);
        track->buffer.setSample (1, i, (float) (0.5 * kick + bass - chord) - hat);
    }
    return track;
}

// Values are in the parameter's own units, such as -12 for an EQ or 4 for an effect type, not
// scaled to 0..1.
void set (QuibeProcessor& p, const char* id, float value)
{
    zuv::setParameterValue (p.parameters, id, value);
}

// Percentages of one block's duration: at 100 the callback would take as long as the audio it
// makes.
struct Figures
{
    double medianPct = 0.0, worstPct = 0.0;
};

// Each call builds its own processor and tracks, so nothing carries over from one block size to
// the next.
Figures measure (int blockSize, double seconds)
{
    QuibeProcessor p;
    p.prepareToPlay (kRate, blockSize);

    set (p, "keylock_a", 1.0f);
    set (p, "keylock_b", 1.0f);
    set (p, "tempo_a", 0.5f);   // +4 percent
    set (p, "tempo_b", -0.25f); // -2 percent
    set (p, "fxOn_a", 1.0f);
    set (p, "fxType_a", 1.0f); // reverb
    set (p, "fxOn_b", 1.0f);
    set (p, "fxType_b", 4.0f); // flanger
    set (p, "filter_a", 0.25f);
    set (p, "eqLow_b", -12.0f);
    set (p, "gain_a", 9.0f); // loud enough that the limiter always works
    set (p, "gain_b", 9.0f);
    set (p, "cue_a", 1.0f);
    set (p, "cueMix", 0.5f);

    // The spare 10 s cover the warm-up and the faster deck: at the default 30 s, deck A plays 30.5
    // s at +4 percent, about 31.7 s of its 40.
    const double length = seconds + 10.0;
    // In engine order: deck A, deck B, preview. Two of the rates differ from the 48 kHz output.
    const struct
    {
        double bpm, rate;
        unsigned seed;
    } tracks[] = { { 124.0, 44100.0, 1 }, { 128.0, 48000.0, 2 }, { 120.0, 44100.0, 3 } };
    for (int engine = 0; engine < 3; ++engine)
    {
        auto& e = p.engines[(size_t) engine];
        e.setGrid (tracks[engine].bpm, 0.0);
        e.setTrack (makeTrack (length, tracks[engine].rate, tracks[engine].bpm, tracks[engine].seed), 0.0, 1);
        e.post (zuv::DeckEngine::Cmd::Play);
    }

    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;
    // For 30 s this is 2812 blocks of 512 frames or 22500 of 64.
    const int blocks = (int) (seconds * kRate / blockSize);
    // Half a second of blocks, 46 at 512 frames and 375 at 64, runs first and stays out of the
    // figures.
    const int warmUp = (int) (0.5 * kRate / blockSize);
    std::vector<double> times;
    times.reserve ((size_t) blocks);

    for (int b = 0; b < warmUp + blocks; ++b)
    {
        const auto start = std::chrono::steady_clock::now();
        p.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        if (b >= warmUp)
            times.push_back (std::chrono::duration<double> (end - start).count());
    }

    // Looks only at the state after the last block, and the figures are still printed.
    if (p.limiter.reductionDb.load() <= 0.0f || ! p.engines[2].isPlaying.load())
        std::fprintf (stderr, "warning: the limiter or the preview was idle\n");

    // Sorting puts the median in the middle and the worst block at the back.
    std::sort (times.begin(), times.end());
    const double blockSec = blockSize / kRate;
    Figures f;
    f.medianPct = 100.0 * times[times.size() / 2] / blockSec;
    f.worstPct = 100.0 * times.back() / blockSec;
    std::printf ("%d frames: %d blocks, median %.2f us, worst %.2f us, block %.2f us\n", blockSize, blocks,
                 1e6 * times[times.size() / 2], 1e6 * times.back(), 1e6 * blockSec);
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    zuv::bench::isolateHome ("mixer");
    const juce::ScopedJuceInitialiser_GUI juce;
    // Text that is not a number reads as 0 and so becomes 1 s, which also keeps the list of times
    // from being empty.
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 30.0;

    const auto large = measure (512, seconds);
    std::printf ("mixer512: median_pct=%.3f worst_pct=%.3f\n", large.medianPct, large.worstPct);
    const auto small = measure (64, seconds);
    std::printf ("mixer: median_pct=%.3f worst_pct=%.3f\n", small.medianPct, small.worstPct);
    return 0;
}
