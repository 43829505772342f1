// The interface's share of a 60 Hz frame (16.67 ms): one frame is the editor's timer tick plus
// the painting of what that tick asked to repaint (the editor painted into an image clipped to
// those areas, as the window would be), with both decks playing generated five-minute tracks
// loaded through the loader pool. The audio between frames (two 512-frame blocks at 48 kHz) and
// the message loop are run but not timed. 600 frames at 1500 x 900 and at 2560 x 1600, and the
// median of nine full repaints at 1500 x 900. Later interface work runs it again with its panels.
//
// Last line: ui: frame_median_pct=<x> frame_p99_pct=<x> frame2560_median_pct=<x> full_paint_pct=<x>

#include "app/QuibeProcessor.h"
#include "support/MessagePump.h"
#include "support/RepaintRecorder.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"
#include "ui/QuibeEditor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kFrames = 600;

std::string isolateHome()
{
    char pattern[] = "/tmp/quibe-bench-ui.XXXXXX";
    const char* folder = mkdtemp (pattern);
    if (folder == nullptr)
    {
        std::perror ("mkdtemp");
        std::exit (1);
    }
    const std::string config = std::string (folder) + "/.config";
    juce::File (config).createDirectory();
    setenv ("HOME", folder, 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    return folder;
}

/** A music-like track as a 16-bit WAV: a kick on every beat, a bass line, a chord and some noise. */
juce::File writeTrack (const juce::File& file, double seconds, double bpm, unsigned seed)
{
    constexpr double rate = 44100.0;
    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, frames);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double beatFrames = 60.0 / bpm * rate;

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const double sinceBeat = std::fmod ((double) i, beatFrames) / rate;
        const double kick = std::exp (-sinceBeat * 18.0)
                            * std::sin (2.0 * M_PI * 55.0 * sinceBeat * (1.0 + 2.0 * std::exp (-sinceBeat * 40.0)));
        const double bass = 0.25 * std::sin (2.0 * M_PI * 82.4 * t);
        const double chord = 0.1 * (std::sin (2.0 * M_PI * 440.0 * t) + std::sin (2.0 * M_PI * 554.4 * t));
        const float hat = 0.04f * noise (random);
        buffer.setSample (0, i, (float) (0.5 * kick + bass + chord) + hat);
        buffer.setSample (1, i, (float) (0.5 * kick + bass - chord) - hat);
    }

    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    if (writer == nullptr)
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        std::exit (1);
    }
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/** Delivers what waits on the message loop (loader completions, parameter updates, timers). */
void pumpPending()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Figures
{
    double medianPct = 0.0, p99Pct = 0.0;
    int paintedFrames = 0;
    double meanAreaPx = 0.0;
};

Figures runFrames (QuibeProcessor& p, QuibeEditor& editor, zuv::test::RepaintRecorder& recorder, juce::Image& canvas)
{
    juce::AudioBuffer<float> audio (4, kBlock);
    juce::MidiBuffer midi;
    std::vector<double> times;
    Figures f;
    double areaSum = 0.0;

    for (int frame = -60; frame < kFrames; ++frame) // a second of warm-up
    {
        p.processBlock (audio, midi);
        p.processBlock (audio, midi);
        pumpPending();

        const double start = nowMs();
        editor.timerCallback();
        const auto areas = recorder.take();
        if (! areas.isEmpty())
        {
            juce::Graphics g (canvas);
            g.reduceClipRegion (areas);
            editor.paintEntireComponent (g, true);
        }
        const double end = nowMs();

        if (frame >= 0)
        {
            times.push_back (end - start);
            if (! areas.isEmpty())
            {
                ++f.paintedFrames;
                for (const auto& r : areas)
                    areaSum += (double) r.getWidth() * r.getHeight();
            }
        }
    }

    std::sort (times.begin(), times.end());
    f.medianPct = 100.0 * times[times.size() / 2] / kFrameMs;
    f.p99Pct = 100.0 * times[(size_t) (0.99 * (double) (times.size() - 1))] / kFrameMs;
    f.meanAreaPx = f.paintedFrames > 0 ? areaSum / f.paintedFrames : 0.0;
    return f;
}

/** The median of nine runs of paint, in percent of a frame. */
double medianPct (const std::function<void()>& paint)
{
    std::vector<double> times;
    for (int i = 0; i < 9; ++i)
    {
        const double start = nowMs();
        paint();
        times.push_back (nowMs() - start);
    }
    std::sort (times.begin(), times.end());
    return 100.0 * times[times.size() / 2] / kFrameMs;
}

double fullPaintPct (QuibeEditor& editor)
{
    juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    return medianPct (
        [&]
        {
            juce::Graphics g (canvas);
            editor.paintEntireComponent (g, true);
        });
}

/** The top bar's repaint with the logo and glow kept from the last resize, against building the
    outline and blurring its glow in every paint. */
void printTopBar (QuibeEditor& editor)
{
    juce::Image canvas (juce::Image::ARGB, editor.getWidth(), 42, true);
    const double kept = medianPct (
        [&]
        {
            juce::Graphics g (canvas);
            editor.paintEntireComponent (g, true);
        });
    const double rebuilt = medianPct (
        [&]
        {
            juce::Graphics g (canvas);
            editor.paintEntireComponent (g, true);
            const auto logo = zuv::logoPath ("QUIBE");
            juce::DropShadow (zuv::colours::logoGlow, 10, {}).drawForPath (g, logo);
            g.setColour (zuv::colours::logo);
            g.fillPath (logo);
        });
    std::printf ("top bar repaint: %.2f %% of a frame with the logo kept, %.2f %% building it in every paint\n", kept, rebuilt);
}
} // namespace

int main()
{
    const auto home = isolateHome();
    const juce::ScopedJuceInitialiser_GUI juce;

    QuibeProcessor p;
    p.prepareToPlay (kRate, kBlock);

    const juce::File folder (juce::String (home) + "/tracks");
    folder.createDirectory();
    const auto a = writeTrack (folder.getChildFile ("a.wav"), 300.0, 124.0, 1);
    const auto b = writeTrack (folder.getChildFile ("b.wav"), 300.0, 128.0, 2);

    const double loadStart = nowMs();
    p.loadTrack (0, a);
    p.loadTrack (1, b);
    const bool loaded = zuv::test::pumpUntil (
        [&]
        {
            return p.deckInfo[0].audio != nullptr && p.deckInfo[1].audio != nullptr && ! p.deckInfo[0].loading
                   && ! p.deckInfo[1].loading;
        },
        300000);
    if (! loaded)
    {
        std::fprintf (stderr, "the tracks did not load\n");
        return 1;
    }
    std::printf ("tracks loaded and analysed in %.1f s (%.1f and %.1f bpm)\n", (nowMs() - loadStart) / 1000.0, p.deckInfo[0].bpm,
                 p.deckInfo[1].bpm);

    for (int d = 0; d < 2; ++d)
        p.engines[(size_t) d].post (zuv::DeckEngine::Cmd::Play);

    QuibeEditor editor (p);
    editor.stopTimer(); // the frames drive it
    editor.setVisible (true);
    auto& recorder = zuv::test::RepaintRecorder::attachTo (editor);

    std::printf ("frame budget %.2f ms; %d frames each\n", kFrameMs, kFrames);
    Figures sizes[2];
    const int widths[2] = { 1500, 2560 }, heights[2] = { 900, 1600 };
    for (int s = 0; s < 2; ++s)
    {
        editor.setSize (widths[s], heights[s]);
        recorder.take(); // the resize repaints everything once
        juce::Image canvas (juce::Image::ARGB, widths[s], heights[s], true);
        sizes[s] = runFrames (p, editor, recorder, canvas);
        std::printf ("%d x %d: median %.2f %%, p99 %.2f %%, %d of %d frames painted, %.0f px each on average\n", widths[s],
                     heights[s], sizes[s].medianPct, sizes[s].p99Pct, sizes[s].paintedFrames, kFrames, sizes[s].meanAreaPx);
    }

    if (! p.engines[0].isPlaying.load() || ! p.engines[1].isPlaying.load())
        std::fprintf (stderr, "warning: a deck was not playing\n");

    editor.setSize (1500, 900);
    const double full = fullPaintPct (editor);
    std::printf ("full repaint at 1500 x 900: %.2f %% of a frame\n", full);
    printTopBar (editor);

    std::printf ("ui: frame_median_pct=%.1f frame_p99_pct=%.1f frame2560_median_pct=%.1f full_paint_pct=%.1f\n",
                 sizes[0].medianPct, sizes[0].p99Pct, sizes[1].medianPct, full);
    return 0;
}
