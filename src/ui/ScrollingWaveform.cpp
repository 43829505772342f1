/*
 * Draws a deck's track in a time window centred on the playhead and turns mouse gestures into
 * seeks, nudges and zoom. Each paint derives the window and a seconds-to-pixels function from one
 * playhead reading, then layers the picture so that later drawing covers earlier. A press records
 * the position and whether the deck was playing, and the drag that follows relies on both. The
 * span links the two halves: the wheel sets it, and painting and scrubbing convert with it.
 */
#include "ui/ScrollingWaveform.h"

#include "app/QuibeProcessor.h"
#include "ui/Colours.h"
#include "engine/DisplayPosition.h"
#include "ui/LabelFont.h"
#include "ui/UiClock.h"
#include "ui/WaveformDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zuv
{
namespace
{
const juce::Colour kViewBackground { 0xFF030406 };
const juce::Colour kPastTheEnd { 0xCC030406 };

/** One marker: a line, a triangle at the top and, for a hot cue, its number in a square at the
    bottom. Skipped when it lies more than 20 px outside the view. */
void drawMarker (juce::Graphics& g, float mx, float width, float height, juce::Colour c, const juce::String* label)
{
    // The margin exceeds a marker's sideways reach, 6 px for the triangle and 15 px for the
    // square, so a marker whose line has just left the view still shows its remaining part.
    if (mx < -20.0f || mx > width + 20.0f)
        return;

    g.setColour (c.withAlpha ((juce::uint8) 0xBF));
    g.fillRect (juce::Rectangle<float> (mx, 0.0f, 1.0f, height));

    static const juce::Path triangle = []
    {
        juce::Path t;
        t.addTriangle (-6.0f, 0.0f, 6.0f, 0.0f, 0.0f, 8.0f);
        return t;
    }();
    g.setColour (c);
    g.fillPath (triangle, juce::AffineTransform::translation (mx, 0.0f));

    if (label != nullptr)
    {
        const juce::Rectangle<float> square (mx + 1.0f, height - 15.0f, 14.0f, 14.0f);
        g.fillRoundedRectangle (square, 2.0f);
        g.setColour (juce::Colours::black);
        g.setFont (labelFont (10.0f));
        g.drawText (*label, square, juce::Justification::centred, false);
    }
}
} // namespace

ScrollingWaveform::ScrollingWaveform (QuibeProcessor& p, int d)
    : processor (p)
    , deck (d)
{
    // An opaque component must cover its whole area, so paint fills the background at full alpha
    // before it can return early.
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void ScrollingWaveform::paint (juce::Graphics& g)
{
    const auto& info = processor.deckInfo[(size_t) deck];
    const auto& engine = processor.engines[(size_t) deck];
    const float W = (float) getWidth(), H = (float) getHeight();

    g.fillAll (kViewBackground);

    if (info.audio == nullptr)
    {
        g.setColour (colours::textDim);
        g.setFont (labelFont (13.0f));
        const auto text = info.loading               ? juce::String ("LOADING...")
                          : info.status.isNotEmpty() ? info.status
                                                     : "DROP A TRACK HERE";
        g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // Read once, so all layers agree within a frame. With p = 60 s, a span of 8 s and 800 px, left
    // is 56 s and x (61) is 500.
    const double p = displayPositionSec (readPlayhead (engine), UiClock::hiResMs());
    const double left = p - span / 2.0, right = p + span / 2.0;
    const double pxPerSec = W / span;
    const auto x = [left, pxPerSec] (double t) { return (float) ((t - left) * pxPerSec); };

    // Loop: the region and both edges while it plays, fainter while it waits for a reloop.
    const double in = engine.loopInSec.load(), out = engine.loopOutSec.load();
    const bool looping = engine.isLooping.load();
    // A negative in point means none is set. An in point without a later out point gets the single
    // line below.
    if (in >= 0.0 && out > in)
    {
        g.setColour (colours::loop.withAlpha ((juce::uint8) (looping ? 0x29 : 0x0F)));
        g.fillRect (juce::Rectangle<float> (x (in), 0.0f, x (out) - x (in), H));
        g.setColour (colours::loop.withAlpha ((juce::uint8) (looping ? 0xE6 : 0x66)));
        g.fillRect (juce::Rectangle<float> (x (in), 0.0f, 1.5f, H));
        g.fillRect (juce::Rectangle<float> (x (out) - 1.5f, 0.0f, 1.5f, H));
    }
    else if (in >= 0.0)
    {
        g.setColour (colours::loop.withAlpha ((juce::uint8) 0xB2));
        g.fillRect (juce::Rectangle<float> (x (in), 0.0f, 1.5f, H));
    }

    // Beat grid. Bars count from the first beat and phrases from the phrase start, so a phrase
    // line need not fall on a bar line. Beat numbers are 64-bit: a stored first beat may lie up
    // to 1e9 s away, two billion beats at 120 bpm.
    if (info.bpm > 0.0)
    {
        const double beat = 60.0 / info.bpm;
        const bool hasPhrase = info.phraseStart >= 0.0;
        // Snapped to a whole beat, as the loop compares beat numbers. At 120 bpm with the first
        // beat at 0.2 s, a phrase start of 16.3 s is 32.2 beats on and becomes 32.
        const auto phrase = hasPhrase ? (int64_t) std::round ((info.phraseStart - info.firstBeat) / beat) : int64_t { 0 };
        const auto phraseLine = colours::text.withAlpha ((juce::uint8) 0x99);
        const auto barLine = colours::text.withAlpha ((juce::uint8) 0x59);
        const auto beatLine = colours::textDim.withAlpha ((juce::uint8) 0x38);

        // Starts at the first beat inside the window: with 0.5 s beats, the first at 0.2 s and
        // left at 10 s, 19.6 rounds up to 20, which is 10.2 s. Before the first beat k is
        // negative, and the remainder tests still find multiples of 4 and 32.
        for (auto k = (int64_t) std::ceil ((left - info.firstBeat) / beat);; ++k)
        {
            const double t = info.firstBeat + (double) k * beat;
            if (t >= right)
                break;
            if (t < 0.0)
                continue;

            if (hasPhrase && (k - phrase) % 32 == 0)
            {
                g.setColour (phraseLine);
                g.fillRect (juce::Rectangle<float> (x (t), 0.0f, 2.0f, H));
            }
            else if (k % 4 == 0)
            {
                g.setColour (barLine);
                g.fillRect (juce::Rectangle<float> (x (t), 0.0f, 1.5f, H));
            }
            else
            {
                g.setColour (beatLine);
                g.fillRect (juce::Rectangle<float> (x (t), 0.0f, 1.0f, H));
            }
        }
    }

    const bool hasSections = ! info.sections.empty();
    const float top = hasSections ? 14.0f : 6.0f;
    // The clamps keep the height from going negative in a low view: with sections, H = 120 leaves
    // 100 px and H = 10 leaves 0.
    drawWave (g, *info.audio, { 0.0f, top, W, std::max (std::max (H - top, 0.0f) - 6.0f, 0.0f) }, left, right);

    const double length = info.audio->lengthSec();
    if (hasSections)
        drawSectionStrip (g, info.sections, length, { 0.0f, 0.0f, W, 12.0f }, x, 10.0f);

    // Shaded after the wave, grid and sections but before the markers and playhead, which stay at
    // full strength.
    if (right > length)
    {
        g.setColour (kPastTheEnd);
        g.fillRect (juce::Rectangle<float> (x (length), 0.0f, W, H));
    }

    static const std::array<juce::String, 8> labels { "1", "2", "3", "4", "5", "6", "7", "8" };
    drawMarker (g, x (engine.cueSec.load()), W, H, colours::cue, nullptr);
    for (size_t n = 0; n < info.hotcues.size(); ++n)
        if (info.hotcues[n] >= 0.0)
            drawMarker (g, x (info.hotcues[n]), W, H, hotcueColour ((int) n), &labels[n]);

    g.setColour (juce::Colours::white);
    g.fillRect (juce::Rectangle<float> (W / 2.0f - 1.0f, 0.0f, 2.0f, H));

    g.setColour (colours::panelEdge);
    g.drawRect (getLocalBounds(), 1);
}

void ScrollingWaveform::mouseDown (const juce::MouseEvent&)
{
    const auto& engine = processor.engines[(size_t) deck];
    // The same position paint shows, so a scrub starts from what is on screen. The playing state
    // is held for the whole drag, so a deck that stops midway does not switch from nudging to
    // scrubbing.
    dragStartSec = displayPositionSec (readPlayhead (engine), UiClock::hiResMs());
    wasPlaying = engine.isPlaying.load();
}

void ScrollingWaveform::mouseDrag (const juce::MouseEvent& e)
{
    if (processor.deckInfo[(size_t) deck].audio == nullptr)
        return;

    const int dx = e.getDistanceFromDragStartX();
    // The nudge follows the total distance from the press: 20 px right gives -0.06, and the limit
    // is reached at 100 px.
    if (wasPlaying)
    {
        // 0.3 % per pixel: dragging right holds the deck back, as if the record were held.
        processor.nudge[(size_t) deck].exchange ((float) juce::jlimit (-0.3, 0.3, -dx * 0.003));
        nudgedByDrag = true;
        return;
    }

    // Scrubbing pulls the waveform under the playhead: dragging right moves back in the track.
    const int w = getWidth() < 2 ? 1 : getWidth();
    // Measured from the press, so successive seeks do not accumulate error. At 8 s across 800 px,
    // dragging 100 px right from 30 s seeks to 29 s.
    const double target = std::max (0.0, dragStartSec - dx * span / w);
    processor.engines[(size_t) deck].post (DeckEngine::Cmd::Seek, target, DeckEngine::kExactSeek);
}

void ScrollingWaveform::mouseUp (const juce::MouseEvent&)
{
    // Audio is not checked here, so the nudge ends even if the track was unloaded during the drag.
    if (nudgedByDrag)
        processor.nudge[(size_t) deck].exchange (0.0f);
    nudgedByDrag = false;
}

void ScrollingWaveform::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The factors are reciprocal: a step in and a step out cancel (8, 6.4, 8) unless a limit cuts
    // one short.
    span = juce::jlimit (kMinSpanSec, kMaxSpanSec, span * (wheel.deltaY > 0.0f ? 0.8 : 1.25));
    repaint();
}
} // namespace zuv
