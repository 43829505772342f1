// The waveform views' cost, headless, on worst-case content: a random summary, a 200 bpm grid
// with phrases, a loop, the cue and eight hot cues in view, 12 sections and the widest span
// (32 s), the deck playing. Measured as medians, in percent of a 60 Hz frame (16.67 ms):
//   - one paint of the scrolling view at the editor's 1500 x 900 size (563 x 119) and at
//     2560 x 1600 (1093 x 180);
//   - drawWave against a reference that fills the same bars from heights computed beforehand, so
//     the ratio is what finding the maxima adds to the fills themselves;
//   - a rebuild of the overview's image for a 30-minute track at 1093 x 40, in milliseconds;
//   - one overview frame at 563 x 40 with its image kept (compose and overlays).
//
// Last line: waveform: scroll_pct=<x> scroll2560_pct=<x> wave_vs_fills=<r> overview_rebuild_ms=<x> overview_frame_pct=<x>

#include "BenchSupport.h"
#include "app/QuibeProcessor.h"
#include "support/MouseEvents.h"
#include "ui/Colours.h"
#include "ui/OverviewWaveform.h"
#include "ui/ScrollingWaveform.h"
#include "ui/UiClock.h"
#include "ui/WaveformDrawing.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace bench = zuv::bench;
using bench::kFrameMs;
using bench::medianMs;
using bench::paintWhole;

namespace
{
constexpr double kPositionSec = 600.0;

/** A track of seconds with a random summary at 150 points a second (1500 frames a second). */
zuv::TrackAudioPtr randomTrack (double seconds, unsigned seed)
{
    auto track = std::make_shared<zuv::TrackAudio>();
    track->sampleRate = 1500.0;
    track->buffer.setSize (2, (int) (seconds * 1500.0));
    track->buffer.clear();
    auto& s = track->summary;
    s.hop = 10;
    const auto points = (size_t) (seconds * 150.0);
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> byte (0, 255);
    for (auto* band : { &s.overall, &s.low, &s.mid, &s.high })
    {
        band->resize (points);
        for (auto& b : *band)
            b = (uint8_t) byte (random);
    }
    return track;
}

/** The reference: the same bars as drawWave over the same range, their heights found beforehand. */
struct PrecomputedBars
{
    std::vector<float> low, mid, high;

    PrecomputedBars (const zuv::TrackAudio& audio, juce::Rectangle<float> area, double startSec, double endSec)
    {
        const auto& s = audio.summary;
        const int columns = (int) area.getWidth();
        const double pps = audio.sampleRate / s.hop, step = (endSec - startSec) * pps / columns;
        const float half = area.getHeight() * 0.5f;
        for (int i = 0; i < columns; ++i)
        {
            const double from = startSec * pps + i * step;
            const int a = (int) std::floor (from), b = (int) std::floor (from + step);
            int L = 0, M = 0, T = 0, O = 0;
            for (int j = std::max (a, 0); j < std::min ((int) s.overall.size(), b + 1); ++j)
            {
                L = std::max (L, (int) s.low[(size_t) j]);
                M = std::max (M, (int) s.mid[(size_t) j]);
                T = std::max (T, (int) s.high[(size_t) j]);
                O = std::max (O, (int) s.overall[(size_t) j]);
            }
            low.push_back ((float) std::max (L, O * 3 / 5) * half / 255.0f);
            mid.push_back ((float) (M * 4 / 5) * half / 255.0f);
            high.push_back ((float) (T * 3 / 5) * half / 255.0f);
        }
    }

    void fill (juce::Graphics& g, juce::Rectangle<float> area) const
    {
        const float cy = area.getCentreY();
        const juce::Colour colours[3] { zuv::colours::waveLow, zuv::colours::waveMid.withMultipliedAlpha (0.9f),
                                        zuv::colours::waveHigh.withMultipliedAlpha (0.85f) };
        const std::vector<float>* bands[3] { &low, &mid, &high };
        for (size_t i = 0; i < low.size(); ++i)
        {
            for (int band = 0; band < 3; ++band)
            {
                const float h = (*bands[band])[i];
                if (h >= 0.5f)
                {
                    g.setColour (colours[band]);
                    g.fillRect (juce::Rectangle<float> (area.getX() + (float) i, cy - h, 1.0f, 2.0f * h));
                }
            }
        }
    }
};

void setWorstCase (QuibeProcessor& p, const zuv::TrackAudioPtr& track)
{
    auto& info = p.deckInfo[0];
    info.audio = track;
    info.bpm = 200.0;
    info.firstBeat = 0.1;
    info.phraseStart = 0.1;
    info.sections.clear();
    for (int i = 0; i < 12; ++i) // 12 sections across the 32 s in view
        info.sections.push_back ({ kPositionSec - 16.0 + i * 2.7, i % 6 });
    for (size_t n = 0; n < 8; ++n)
        info.hotcues[n] = kPositionSec - 14.0 + 3.5 * (double) n;

    auto& engine = p.engines[0];
    engine.positionSec = kPositionSec;
    engine.isPlaying = true;
    engine.speed = 1.0;
    engine.cueSec = kPositionSec - 5.0;
    engine.loopInSec = kPositionSec - 2.0;
    engine.loopOutSec = kPositionSec + 6.0;
    engine.isLooping = true;
}

} // namespace

int main()
{
    bench::isolateHome ("waveform");
    const juce::ScopedJuceInitialiser_GUI juce;

    QuibeProcessor p;
    const auto track = randomTrack (30.0 * 60.0, 1); // 30 minutes: 270,000 summary points
    const auto other = randomTrack (30.0 * 60.0, 2);
    setWorstCase (p, track);

    // The display position extrapolates from the last block: keep it fresh, as the audio thread would.
    const auto freshBlock = [&] { p.engines[0].blockTimeMs = zuv::UiClock::hiResMs(); };

    zuv::ScrollingWaveform scrolling (p, 0);
    const auto wheel = zuv::test::mouseEvent (scrolling, {}, {}, 0);
    for (int i = 0; i < 10; ++i)
        scrolling.mouseWheelMove (wheel, { 0.0f, -0.5f, false, false, false });
    std::printf ("span %.0f s, %zu sections, 8 hot cues, a loop, 200 bpm with phrases\n", scrolling.spanSec(),
                 p.deckInfo[0].sections.size());

    double scrollPct[2] {};
    const int sizes[2][2] { { 563, 119 }, { 1093, 180 } };
    for (int s = 0; s < 2; ++s)
    {
        scrolling.setSize (sizes[s][0], sizes[s][1]);
        juce::Image canvas (juce::Image::ARGB, sizes[s][0], sizes[s][1], true);
        scrollPct[s] = 100.0
                       * medianMs (301,
                                   [&]
                                   {
                                       freshBlock();
                                       paintWhole (scrolling, canvas);
                                   })
                       / kFrameMs;
        std::printf ("scrolling view %d x %d: %.2f %% of a frame\n", sizes[s][0], sizes[s][1], scrollPct[s]);
    }

    // drawWave on its own over the scrolling view's waveform area at 563 x 119, 32 s: about
    // 8.5 points a column.
    const juce::Rectangle<float> area (0.0f, 14.0f, 563.0f, 99.0f);
    const double from = kPositionSec - 16.0, to = kPositionSec + 16.0;
    const PrecomputedBars bars (*track, area, from, to);
    juce::Image canvas (juce::Image::ARGB, 563, 119, true);
    double waveMs = 0.0, fillsMs = 0.0;
    for (int round = 0; round < 2; ++round) // the second round counts; the first warms the caches
    {
        waveMs = medianMs (501,
                           [&]
                           {
                               juce::Graphics g (canvas);
                               zuv::drawWave (g, *track, area, from, to);
                           });
        fillsMs = medianMs (501,
                            [&]
                            {
                                juce::Graphics g (canvas);
                                bars.fill (g, area);
                            });
    }
    std::printf ("drawWave %.3f ms, the same fills from heights found beforehand %.3f ms\n", waveMs, fillsMs);

    // The overview: each paint with a new track redraws the whole-track image.
    zuv::OverviewWaveform overview (p, 0);
    overview.setSize (1093, 40);
    juce::Image wide (juce::Image::ARGB, 1093, 40, true);
    bool useOther = false;
    const double rebuildMs = medianMs (21,
                                       [&]
                                       {
                                           p.deckInfo[0].audio = (useOther = ! useOther) ? other : track;
                                           freshBlock();
                                           paintWhole (overview, wide);
                                       });
    std::printf ("overview rebuild of a 30-minute track at 1093 x 40: %.2f ms (%d images drawn)\n", rebuildMs,
                 overview.cacheDraws());

    p.deckInfo[0].audio = track;
    overview.setSize (563, 40);
    juce::Image narrow (juce::Image::ARGB, 563, 40, true);
    paintWhole (overview, narrow);
    const int drawsBefore = overview.cacheDraws();
    const double framePct = 100.0
                            * medianMs (301,
                                        [&]
                                        {
                                            freshBlock();
                                            paintWhole (overview, narrow);
                                        })
                            / kFrameMs;
    if (overview.cacheDraws() != drawsBefore)
        std::fprintf (stderr, "warning: the overview redrew its image during the frames\n");
    std::printf ("overview frame at 563 x 40: %.2f %% of a frame\n", framePct);

    std::printf (
        "waveform: scroll_pct=%.2f scroll2560_pct=%.2f wave_vs_fills=%.2f overview_rebuild_ms=%.2f overview_frame_pct=%.2f\n",
        scrollPct[0], scrollPct[1], waveMs / fillsMs, rebuildMs, framePct);
    return 0;
}
