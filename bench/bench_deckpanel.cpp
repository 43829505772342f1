// One deck panel's share of a 60 Hz frame (16.67 ms), headless, in the interface's look, with a
// generated five-minute track loaded through the loader pool, four hot cues set (two of them in
// the scrolling view) and the deck playing a minute in:
// - paint: the whole panel with its two waveform views, 33 buttons, the tempo fader, two boxes
//   and two knobs painted into an image at the editor's 1500 x 900 deck size (579 x 453), median
//   of 200;
// - paint2560: the same at the 2560 x 1600 deck size (1109 x 514);
// - hotcue_repaint: the eight hot cue buttons asked to repaint (as a hot cue set, deleted or
//   loaded with a new track asks), the areas taken from a RepaintRecorder and the panel painted
//   clipped to them, as the window would paint them, at 579 x 453, median of 200.
//
// Last line: deckpanel: paint_pct=<x> paint2560_pct=<x> hotcue_repaint_pct=<x>

#include "app/QuibeProcessor.h"
#include "support/MessagePump.h"
#include "support/RepaintRecorder.h"
#include "ui/DeckPanel.h"
#include "ui/TezzLookAndFeel.h"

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

namespace
{
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kRuns = 200;

std::string isolateHome()
{
    char pattern[] = "/tmp/quibe-bench-deckpanel.XXXXXX";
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
juce::File writeTrack (const juce::File& file, double seconds, double bpm)
{
    constexpr double rate = 44100.0;
    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, frames);
    std::mt19937 random (3);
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

double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** The median of kRuns runs of f (after ten unmeasured ones), in percent of a frame. */
double medianPct (const std::function<void()>& f)
{
    std::vector<double> times;
    for (int i = -10; i < kRuns; ++i)
    {
        const double start = nowMs();
        f();
        if (i >= 0)
            times.push_back (nowMs() - start);
    }
    std::sort (times.begin(), times.end());
    return 100.0 * times[times.size() / 2] / kFrameMs;
}

double fullPaintPct (zuv::DeckPanel& panel, int width, int height)
{
    panel.setSize (width, height);
    juce::Image canvas (juce::Image::ARGB, width, height, true);
    return medianPct (
        [&]
        {
            juce::Graphics g (canvas);
            panel.paintEntireComponent (g, true);
        });
}
} // namespace

int main()
{
    const auto home = isolateHome();
    const juce::ScopedJuceInitialiser_GUI juce;

    QuibeProcessor p;
    p.prepareToPlay (48000.0, 512);

    const juce::File folder (juce::String (home) + "/tracks");
    folder.createDirectory();
    p.loadTrack (0, writeTrack (folder.getChildFile ("a.wav"), 300.0, 124.0));
    const bool loaded = zuv::test::pumpUntil ([&] { return p.deckInfo[0].audio != nullptr && ! p.deckInfo[0].loading; }, 300000);
    if (! loaded)
    {
        std::fprintf (stderr, "the track did not load\n");
        return 1;
    }
    std::printf ("track loaded and analysed (%.1f bpm)\n", p.deckInfo[0].bpm);

    // Four hot cues, two of them inside the scrolling view's 8 s around 60 s.
    auto& info = p.deckInfo[0];
    info.hotcues = { 12.0, 58.5, -1.0, 61.0, -1.0, 150.0, -1.0, -1.0 };
    ++info.changeCounter;

    auto& engine = p.engines[0];
    engine.post (zuv::DeckEngine::Cmd::Seek, 60.0, zuv::DeckEngine::kExactSeek);
    engine.post (zuv::DeckEngine::Cmd::Play);
    juce::AudioBuffer<float> audio (4, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
        p.processBlock (audio, midi);
    zuv::test::pumpFor (50);
    if (! engine.isPlaying.load())
        std::fprintf (stderr, "warning: the deck is not playing\n");

    zuv::TezzLookAndFeel look;
    zuv::DeckPanel panel (p, 0);
    panel.setLookAndFeel (&look);
    panel.sendLookAndFeelChange();
    panel.setVisible (true);

    const double paint = fullPaintPct (panel, 579, 453);
    const double paint2560 = fullPaintPct (panel, 1109, 514);

    panel.setSize (579, 453);
    auto& recorder = zuv::test::RepaintRecorder::attachTo (panel);
    juce::Image canvas (juce::Image::ARGB, 579, 453, true);
    double areaPx = 0.0;
    const double hotcues = medianPct (
        [&]
        {
            for (auto& button : panel.hotcueButtons)
                button->repaint();
            const auto areas = recorder.take();
            areaPx = 0.0;
            for (const auto& r : areas)
                areaPx += (double) r.getWidth() * r.getHeight();
            juce::Graphics g (canvas);
            g.reduceClipRegion (areas);
            panel.paintEntireComponent (g, true);
        });

    panel.setLookAndFeel (nullptr);

    std::printf ("frame budget %.2f ms; medians of %d\n", kFrameMs, kRuns);
    std::printf ("full paint at 579 x 453: %.2f %% of a frame\n", paint);
    std::printf ("full paint at 1109 x 514: %.2f %% of a frame\n", paint2560);
    std::printf ("eight hot cue buttons repainted (%.0f px): %.2f %% of a frame\n", areaPx, hotcues);
    std::printf ("targets: paint_pct <= 15, paint2560_pct <= 25, hotcue_repaint_pct <= 2: %s\n",
                 paint <= 15.0 && paint2560 <= 25.0 && hotcues <= 2.0 ? "met" : "MISSED");
    std::printf ("deckpanel: paint_pct=%.1f paint2560_pct=%.1f hotcue_repaint_pct=%.1f\n", paint, paint2560, hotcues);
    return 0;
}
