// The interface's share of a 60 Hz frame (16.67 ms): one frame is the editor's timer tick plus
// the painting of what that tick asked to repaint (the editor painted into an image clipped to
// those areas, as the window would be), with both decks playing generated five-minute tracks
// loaded through the loader pool. The audio between frames (two 512-frame blocks at 48 kHz) and
// the message loop are run but not timed. 600 frames at 1500 x 900 and at 2560 x 1600, and the
// median of nine full repaints at 1500 x 900. Later interface work runs it again with its panels.
//
// Last line: ui: frame_median_pct=<x> frame_p99_pct=<x> frame2560_median_pct=<x> full_paint_pct=<x>

#include "BenchSupport.h"
#include "app/QuibeProcessor.h"
#include "support/MessagePump.h"
#include "support/RepaintRecorder.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"
#include "ui/QuibeEditor.h"

#include <cstdio>
#include <functional>

namespace bench = zuv::bench;
using bench::kFrameMs;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kFrames = 600;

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
    const auto frames = bench::runFrames (
        kFrames, 60, editor, recorder, canvas, // a second of warm-up
        [&]
        {
            p.processBlock (audio, midi);
            p.processBlock (audio, midi);
            zuv::test::pumpPending();
        },
        [&] { editor.timerCallback(); });

    Figures f;
    f.medianPct = bench::framePct (bench::median (frames.ms));
    f.p99Pct = bench::framePct (bench::percentile (frames.ms, 0.99));
    f.paintedFrames = frames.paintedFrames;
    f.meanAreaPx = frames.meanPaintedPx();
    return f;
}

/** The median of nine runs of paint, in percent of a frame. */
double medianPct (const std::function<void()>& paint)
{
    return bench::framePct (bench::medianMs (9, paint));
}

double fullPaintPct (QuibeEditor& editor)
{
    juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    return medianPct ([&] { bench::paintWhole (editor, canvas); });
}

/** The top bar's repaint with the logo and glow kept from the last resize, against building the
    outline and blurring its glow in every paint. */
void printTopBar (QuibeEditor& editor)
{
    juce::Image canvas (juce::Image::ARGB, editor.getWidth(), 42, true);
    const double kept = medianPct ([&] { bench::paintWhole (editor, canvas); });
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
    const auto home = bench::isolateHome ("ui");
    const juce::ScopedJuceInitialiser_GUI juce;

    QuibeProcessor p;
    p.prepareToPlay (kRate, kBlock);

    const auto folder = home.getChildFile ("tracks");
    folder.createDirectory();
    const auto a = bench::writeTrack (folder.getChildFile ("a.wav"), 300.0, 124.0, 1);
    const auto b = bench::writeTrack (folder.getChildFile ("b.wav"), 300.0, 128.0, 2);

    const double loadStart = bench::nowMs();
    if (! bench::loadDecks (p, { a, b }))
    {
        std::fprintf (stderr, "the tracks did not load\n");
        return 1;
    }
    std::printf ("tracks loaded and analysed in %.1f s (%.1f and %.1f bpm)\n", (bench::nowMs() - loadStart) / 1000.0,
                 p.deckInfo[0].bpm, p.deckInfo[1].bpm);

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
