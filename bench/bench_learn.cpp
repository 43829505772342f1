// MIDI learn mode's cost on the message thread, on a 1500 x 900 editor whose panels hold 150
// tagged controls (five of them with two choices), 60 of them mapped:
// - the learn overlay's paint over the editor (veil, 150 outlines, 60 labels, the banner), the
//   median of 31 paints; target at most 3 ms. For scale, in the same run: the editor's own full
//   paint under it, and the veil alone (the floor of any overlay covering the window).
// - collectLearnables over the editor's tree, as entering learn mode runs it, the median of 31
//   runs of 100 calls; target at most 0.5 ms. For scale: a bare walk over the same tree.
// - one 500 ms tick of the settings panel (refreshOutputs, then refreshMidi) on a fake device
//   host with three output pairs and 16 MIDI inputs, as it runs while the panel is open and
//   nothing changes, the median of 31 runs of 100 ticks; target under 1 ms. For scale: the host
//   calls alone that a tick makes (the floor of any tick that asks the device).
//
// The summary lines come last, one per topic, in the order the topics run:
// learn: overlay_ms=<x> collect_ms=<x>
// settings: tick_ms=<x>

#include "BenchSupport.h"
#include "app/QuibeProcessor.h"
#include "control/LearnOverlay.h"
#include "control/SettingsPanel.h"
#include "support/FakeDeviceHost.h"
#include "ui/QuibeEditor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench = zuv::bench;
using bench::kFrameMs;

namespace
{
constexpr int kRuns = 31;

/** The median of kRuns runs of work, in milliseconds, divided by perRun. */
double medianMs (const std::function<void()>& work, int perRun = 1)
{
    return bench::medianMs (kRuns,
                            [&]
                            {
                                for (int k = 0; k < perRun; ++k)
                                    work();
                            })
           / perRun;
}

/** The editor's panels filled with tagged controls in rows, as the real panels are: each control
    inside a small untagged group, as knobs and buttons sit in their rows. */
struct TaggedTree
{
    TaggedTree (QuibeEditor& editor, zuv::MidiMapper& mapper)
    {
        struct Share
        {
            juce::Component* panel;
            int controls;
        };
        const Share shares[] = { { &editor.deckA, 50 }, { &editor.mixer, 30 }, { &editor.deckB, 50 }, { &editor.browser, 20 } };

        int index = 0;
        for (const auto& share : shares)
        {
            const auto area = share.panel->getLocalBounds().reduced (6);
            const int perRow = 10, rows = (share.controls + perRow - 1) / perRow;
            const int cellW = area.getWidth() / perRow, cellH = juce::jmax (1, area.getHeight() / rows);
            for (int row = 0; row < rows; ++row)
            {
                auto& group = *groups.emplace_back (std::make_unique<juce::Component>());
                share.panel->addAndMakeVisible (group);
                group.setBounds (area.getX(), area.getY() + row * cellH, area.getWidth(), cellH);
                for (int i = 0; i < perRow && row * perRow + i < share.controls; ++i)
                {
                    auto& control = *controls.emplace_back (std::make_unique<juce::Component>());
                    group.addAndMakeVisible (control);
                    control.setBounds (i * cellW + 4, 10, cellW - 8, cellH - 20);
                    const auto target = "control" + juce::String (index);
                    if (index % 30 == 7)
                        zuv::tagLearnableMenu (control, { { target + "Up", 4, 0.0f, "Browse up (previous track)" },
                                                          { target + "Down", 4, 0.0f, "Browse down (next track)" } });
                    else
                        zuv::tagLearnable (control, target, 0);

                    // 60 of the 150 mapped: two of every five.
                    if (index % 5 < 2)
                        mapper.mappings.push_back ({ index % 2 == 0, 1 + index % 16, index % 128,
                                                     index % 30 == 7 ? target + "Up" : target, index % 30 == 7 ? 4 : 0, 0.0f });
                    ++index;
                }
            }
        }
        mapper.rebuild();
    }

    std::vector<std::unique_ptr<juce::Component>> groups, controls;
};

int countVisible (const juce::Component& root)
{
    int n = 0;
    for (const auto* child : root.getChildren())
        if (child->isVisible())
            n += 1 + countVisible (*child);
    return n;
}

/** Learn mode's figures; returns the summary line. */
std::string benchLearn (QuibeProcessor& p)
{
    QuibeEditor editor (p);
    editor.stopTimer();
    editor.setVisible (true);
    TaggedTree tree (editor, p.midiMap);

    editor.setLearnMode (true);
    auto& overlay = *editor.learnOverlay;
    std::printf ("learn mode: %zu learnables, %zu mappings, at %d x %d\n", overlay.learnables.size(), p.midiMap.mappings.size(),
                 editor.getWidth(), editor.getHeight());
    p.midiMap.arm ("control3", 0, 0.0f); // one control armed, as while waiting for the controller

    juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    overlay.setVisible (false);
    const double editorMs = medianMs ([&] { bench::paintWhole (editor, canvas); });
    overlay.setVisible (true);
    const double overlayMs = medianMs ([&] { bench::paintWhole (overlay, canvas); });
    const double veilMs = medianMs (
        [&]
        {
            juce::Graphics g (canvas);
            g.fillAll (juce::Colour (0x66000000));
        });
    std::printf ("overlay paint: %.3f ms (%.1f %% of a frame), %.2f x the editor's own full paint (%.3f ms), "
                 "%.2f x the veil alone (%.3f ms)\n",
                 overlayMs, 100.0 * overlayMs / kFrameMs, overlayMs / editorMs, editorMs, overlayMs / veilMs, veilMs);

    std::vector<zuv::Learnable> found;
    found.reserve (256);
    const std::vector<const juce::Component*> excluded { &overlay };
    const double collectMs = medianMs (
        [&]
        {
            found.clear();
            zuv::collectLearnables (editor, found, excluded);
        },
        100);
    int visible = 0;
    const double walkMs = medianMs ([&] { visible = countVisible (editor); }, 100);
    std::printf ("collectLearnables: %.4f ms for %zu of %d visible components, %.2f x a bare walk of the tree (%.4f ms)\n",
                 collectMs, found.size(), visible, collectMs / walkMs, walkMs);

    editor.setLearnMode (false);
    char line[128];
    std::snprintf (line, sizeof line, "learn: overlay_ms=%.3f collect_ms=%.4f", overlayMs, collectMs);
    return line;
}
/** The settings panel's tick; returns the summary line. */
std::string benchSettings (QuibeProcessor& p)
{
    zuv::test::FakeDeviceHost host;
    host.open (juce::BigInteger (0xF));
    for (int i = 0; i < 16; ++i)
        host.inputs.push_back ({ "midi-" + juce::String (i), "Controller " + juce::String (i), i % 3 == 0 });
    p.midiMap.mappings.push_back ({ false, 1, 7, "xfader", 0, 0.0f });

    zuv::SettingsPanel panel (p);
    panel.stopTimer();
    std::printf ("settings panel: %d x %d, %d pairs, %d input toggles\n", panel.getWidth(), panel.getHeight(),
                 (int) panel.routing.pairs.size(), panel.midiToggles.size());

    const double tickMs = medianMs ([&] { panel.timerCallback(); }, 100);
    volatile size_t sink = 0; // keeps the calls from being optimised away
    const double hostMs = medianMs (
        [&]
        {
            auto* h = zuv::deviceHost();
            sink = sink + (size_t) h->hasDevice() + (size_t) h->deviceName().length() + (size_t) h->outputNames().size()
                   + (size_t) h->activeOutputs().countNumberOfSetBits() + h->midiInputs().size();
        },
        100);
    std::printf ("settings tick: %.4f ms (%.2f %% of a frame), %.2f x the host calls alone (%.4f ms)\n", tickMs,
                 100.0 * tickMs / kFrameMs, tickMs / hostMs, hostMs);

    p.midiMap.mappings.clear();
    char line[128];
    std::snprintf (line, sizeof line, "settings: tick_ms=%.4f", tickMs);
    return line;
}
} // namespace

int main()
{
    bench::isolateHome ("learn");
    const juce::ScopedJuceInitialiser_GUI juce;

    std::vector<std::string> summaries;
    {
        QuibeProcessor p;
        summaries.push_back (benchLearn (p));
        summaries.push_back (benchSettings (p));
    }

    for (const auto& s : summaries)
        std::printf ("%s\n", s.c_str());
    return 0;
}
