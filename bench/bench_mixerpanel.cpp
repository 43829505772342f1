// The mixer panel's share of a 60 Hz frame (16.67 ms), headless, at the editor's 310 x 453:
// - paint: the whole panel with its 13 knobs, 9 buttons, 3 faders and 3 meters painted into an
//   image (median of 200);
// - meters: one frame of the meter work while levels move, as the editor's timer does it (the
//   three setLevels calls) plus painting the areas they asked to repaint, clipped as the window
//   would clip them (median of 600);
// - silence: 180 frames of silence after full-scale peaks, counting the frames in which any meter
//   asked for a repaint (the level falls for about 40 frames, the held peak waits 40 and then
//   falls segment by segment; after that a silent meter must stay quiet).
//
// Last line: mixerpanel: paint_pct=<x> meters_frame_pct=<x> silent_repaint_frames=<n>

#include "BenchSupport.h"
#include "app/QuibeProcessor.h"
#include "support/RepaintRecorder.h"
#include "ui/MixerPanel.h"
#include "ui/TezzLookAndFeel.h"

#include <cstdio>
#include <random>

namespace bench = zuv::bench;
using bench::kFrameMs;

namespace
{
constexpr int kWidth = 310, kHeight = 453;
constexpr int kPaintRuns = 200, kMeterFrames = 600, kSilentFrames = 180;

/** The editor's meter feed for one frame: each deck's peak as both sides, the master's two. */
void feed (zuv::MixerPanel& panel, float a, float b, float left, float right)
{
    panel.channels[0]->meter.setLevels (a, a);
    panel.channels[1]->meter.setLevels (b, b);
    panel.masterMeter.setLevels (left, right);
}
} // namespace

int main()
{
    bench::isolateHome ("mixerpanel");
    const juce::ScopedJuceInitialiser_GUI juce;

    QuibeProcessor processor;
    zuv::TezzLookAndFeel look;
    zuv::MixerPanel panel (processor);
    panel.setLookAndFeel (&look);
    panel.sendLookAndFeelChange();
    panel.setSize (kWidth, kHeight);
    panel.setVisible (true);
    auto& recorder = zuv::test::RepaintRecorder::attachTo (panel);
    juce::Image canvas (juce::Image::ARGB, kWidth, kHeight, true);

    // Full paint, with the meters showing levels so their segments are drawn lit.
    feed (panel, 0.8f, 0.5f, 0.7f, 0.6f);
    const double paintPct = bench::framePct (bench::medianMs (
        kPaintRuns, [&] { bench::paintWhole (panel, canvas); }, 10));
    recorder.take();

    // Moving levels: music-like peaks between -20 dB and 0 dB, a new value every frame.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> peak (0.1f, 1.0f);
    float a = 0.0f, b = 0.0f, l = 0.0f, r = 0.0f;
    const auto meters = bench::runFrames (
        kMeterFrames, 60, panel, recorder, canvas,
        [&]
        {
            a = peak (random);
            b = peak (random);
            l = peak (random);
            r = peak (random);
        },
        [&] { feed (panel, a, b, l, r); });
    const double metersPct = bench::framePct (bench::median (meters.ms));

    // Full-scale peaks for a second, then silence.
    for (int i = 0; i < 60; ++i)
        feed (panel, 1.0f, 1.0f, 1.0f, 1.0f);
    recorder.take();
    int silentRepaints = 0, lastRepaint = -1;
    for (int frame = 0; frame < kSilentFrames; ++frame)
    {
        feed (panel, 0.0f, 0.0f, 0.0f, 0.0f);
        if (! recorder.take().isEmpty())
        {
            ++silentRepaints;
            lastRepaint = frame;
        }
    }
    const bool quietAtTheEnd = lastRepaint < kSilentFrames - 40;

    panel.setLookAndFeel (nullptr);

    std::printf ("frame budget %.2f ms\n", kFrameMs);
    std::printf ("full paint at %d x %d: %.2f %% of a frame (median of %d)\n", kWidth, kHeight, paintPct, kPaintRuns);
    std::printf (
        "meter frame with moving levels: %.2f %% of a frame (median of %d), %d frames painted, %.0f px each on average\n",
        metersPct, kMeterFrames, meters.paintedFrames, meters.meanPaintedPx());
    std::printf ("silence after full-scale peaks: %d of %d frames asked for a repaint, the last at frame %d%s\n", silentRepaints,
                 kSilentFrames, lastRepaint, quietAtTheEnd ? "" : " (within the last 40)");
    std::printf ("targets: paint_pct <= 10, meters_frame_pct <= 3, silent_repaint_frames <= 80 and none in the last 40: %s\n",
                 paintPct <= 10.0 && metersPct <= 3.0 && silentRepaints <= 80 && quietAtTheEnd ? "met" : "MISSED");
    std::printf ("mixerpanel: paint_pct=%.1f meters_frame_pct=%.1f silent_repaint_frames=%d\n", paintPct, metersPct,
                 silentRepaints);
    return 0;
}
