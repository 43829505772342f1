// The deck panels' per-tick work, headless, in the real editor (its own timer stopped) with two
// generated two-minute tracks loaded through the loader pool and taken by the engines, both decks
// stopped at their cue points:
// - refresh_us: refresh() of both panels with nothing changed, in microseconds, median of 10000
//   (each panel's repaints recorded and dropped between runs, as a window would collect them);
// - header_pct: the header strip of one panel (579 x 56, every text of the header: title,
//   artist, time, length, tempo, offset and key) painted as a frame paints it, clipped to the
//   strip, in percent of a 16.67 ms frame, median of 1000; the whole panel's paint is printed
//   beside it as the reference;
// - idle_extra_px: over 120 editor ticks (two seconds, so every half-second phase of the blink
//   passes), the area the deck panels ask to repaint outside both header strips and the four
//   waveform views, in pixels, summed over the ticks.
//
// Last line: deckrefresh: refresh_us=<x> header_pct=<x> idle_extra_px=<n>

#include "BenchSupport.h"
#include "app/QuibeProcessor.h"
#include "support/MessagePump.h"
#include "support/RepaintRecorder.h"
#include "ui/DeckView.h"
#include "ui/QuibeEditor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace bench = zuv::bench;

int main()
{
    const auto home = bench::isolateHome ("deckrefresh");
    const juce::ScopedJuceInitialiser_GUI juce;

    QuibeProcessor p;
    p.prepareToPlay (48000.0, 512);

    const auto folder = home.getChildFile ("tracks");
    folder.createDirectory();
    if (! bench::loadDecks (p, { bench::writeTrack (folder.getChildFile ("a.wav"), 120.0, 124.0, 1),
                                 bench::writeTrack (folder.getChildFile ("b.wav"), 120.0, 128.0, 2) }))
    {
        std::fprintf (stderr, "the tracks did not load\n");
        return 1;
    }

    // Every text of the header: the generated files carry no tags, and the key may be unknown.
    for (size_t d = 0; d < 2; ++d)
    {
        auto& info = p.deckInfo[d];
        info.title = d == 0 ? "Generated kick, bass and chords (extended mix)" : "Second generated track";
        info.artist = "Quibe benchmark";
        if (info.key < 0)
            info.key = 9;
    }

    // The engines take the tracks, stopped at their cue points.
    juce::AudioBuffer<float> audio (4, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
        p.processBlock (audio, midi);
    zuv::test::pumpFor (50);
    for (int d = 0; d < 2; ++d)
    {
        const auto view = zuv::readDeck (p, d, juce::Time::getMillisecondCounterHiRes());
        if (! view.hasTrack || ! view.atCue())
        {
            std::fprintf (stderr, "deck %d is not stopped at its cue point\n", d);
            return 1;
        }
    }
    std::printf ("tracks loaded and analysed (%.1f and %.1f bpm), both stopped at their cue points\n", p.deckInfo[0].bpm,
                 p.deckInfo[1].bpm);

    QuibeEditor editor (p);
    editor.stopTimer(); // the bench drives the ticks
    editor.setVisible (true);
    editor.setSize (1500, 900);
    std::array<zuv::DeckPanel*, 2> panels { &editor.deckA, &editor.deckB };
    std::array<zuv::test::RepaintRecorder*, 2> recorders {};
    for (size_t d = 0; d < 2; ++d)
        recorders[d] = &zuv::test::RepaintRecorder::attachTo (*panels[d]);

    // What every tick repaints: each panel's header strip and its two views.
    std::array<juce::RectangleList<int>, 2> everyTick;
    for (size_t d = 0; d < 2; ++d)
    {
        auto& panel = *panels[d];
        everyTick[d].add ({ 0, 0, panel.getWidth(), std::min (56, panel.getHeight()) });
        everyTick[d].add (panel.scrollingView.getBounds());
        everyTick[d].add (panel.overviewView.getBounds());
    }

    // A first tick fills the labels and sets the lights.
    editor.timerCallback();
    for (auto* r : recorders)
        r->take();

    // refresh() of both panels, nothing changed.
    std::vector<double> refreshes;
    refreshes.reserve (10000);
    for (int i = -1000; i < 10000; ++i)
    {
        const double start = bench::nowMs();
        editor.deckA.refresh();
        editor.deckB.refresh();
        const double end = bench::nowMs();
        for (auto* r : recorders)
            r->take();
        if (i >= 0)
            refreshes.push_back (end - start);
    }
    const double refreshUs = 1000.0 * bench::median (refreshes);

    // One header strip as a frame paints it, and the whole panel for reference.
    auto& panel = editor.deckA;
    const juce::Rectangle<int> strip (0, 0, panel.getWidth(), 56);
    juce::Image stripCanvas (juce::Image::ARGB, panel.getWidth(), 56, true);
    const double headerMs = bench::medianMs (
        1000,
        [&]
        {
            juce::Graphics g (stripCanvas);
            g.reduceClipRegion (strip);
            panel.paintEntireComponent (g, true);
        },
        100);
    juce::Image panelCanvas (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    const double panelMs = bench::medianMs (
        200, [&] { bench::paintWhole (panel, panelCanvas); }, 20);
    const double headerPct = bench::framePct (headerMs);

    // Two seconds of editor ticks with both decks idle at their cue points.
    long extraPx = 0;
    int extraTicks = 0, fullTicks = 0;
    for (int tick = 0; tick < 120; ++tick)
    {
        editor.timerCallback();
        bool extra = false;
        for (size_t d = 0; d < 2; ++d)
        {
            auto areas = recorders[d]->take();
            bool whole = true;
            for (const auto& r : everyTick[d])
                whole = whole && areas.containsRectangle (r);
            fullTicks += whole ? 1 : 0;
            areas.subtract (everyTick[d]);
            extraPx += (long) bench::areaPx (areas);
            extra = extra || ! areas.isEmpty();
        }
        extraTicks += extra ? 1 : 0;
        juce::Thread::sleep (16);
    }

    std::printf ("refresh() of both panels, nothing changed: %.2f us (median of 10000)\n", refreshUs);
    std::printf ("header strip %dx56: %.3f ms, %.2f %% of a frame (the whole panel: %.3f ms, %.2f %%; median of 1000)\n",
                 panel.getWidth(), headerMs, headerPct, panelMs, bench::framePct (panelMs));
    std::printf ("idle decks over 120 ticks: headers and views repainted on %d of 240 panel ticks; %ld px beyond them, on %d "
                 "ticks\n",
                 fullTicks, extraPx, extraTicks);
    std::printf ("targets: refresh_us <= 50, header_pct <= 3, idle_extra_px = 0: %s\n",
                 refreshUs <= 50.0 && headerPct <= 3.0 && extraPx == 0 ? "met" : "MISSED");
    std::printf ("deckrefresh: refresh_us=%.2f header_pct=%.2f idle_extra_px=%ld\n", refreshUs, headerPct, extraPx);
    return 0;
}
