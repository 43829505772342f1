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

#include "BenchSupport.h"
#include "app/QuibeProcessor.h"
#include "support/MessagePump.h"
#include "support/RepaintRecorder.h"
#include "ui/DeckPanel.h"
#include "ui/TezzLookAndFeel.h"

#include <cstdio>
#include <functional>

namespace bench = zuv::bench;
using bench::kFrameMs;

namespace
{
constexpr int kRuns = 200;

/** The median of kRuns runs of f (after ten unmeasured ones), in percent of a frame. */
double medianPct (const std::function<void()>& f)
{
    return bench::framePct (bench::medianMs (kRuns, f, 10));
}

double fullPaintPct (zuv::DeckPanel& panel, int width, int height)
{
    panel.setSize (width, height);
    juce::Image canvas (juce::Image::ARGB, width, height, true);
    return medianPct ([&] { bench::paintWhole (panel, canvas); });
}
} // namespace

int main()
{
    const auto home = bench::isolateHome ("deckpanel");
    const juce::ScopedJuceInitialiser_GUI juce;

    QuibeProcessor p;
    p.prepareToPlay (48000.0, 512);

    const auto folder = home.getChildFile ("tracks");
    folder.createDirectory();
    if (! bench::loadDecks (p, { bench::writeTrack (folder.getChildFile ("a.wav"), 300.0, 124.0, 3) }))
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
            areaPx = bench::areaPx (bench::paintRecorded (panel, recorder, canvas));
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
