/*
 * Draws a whole track across the width of a strip and turns mouse positions into seeks. Painting
 * works in layers: a cached waveform image first, then the played shade, sections, loop, cue, hot
 * cues, playhead and border, with times placed by one linear mapping from seconds to pixels. Mouse
 * input leaves the drawing state alone. It posts a seek to the deck's engine, and a later paint
 * shows the position read back from there.
 */
#include "ui/OverviewWaveform.h"

#include "app/QuibeProcessor.h"
#include "ui/Colours.h"
#include "engine/DisplayPosition.h"
#include "ui/UiClock.h"
#include "ui/WaveformDrawing.h"

#include <algorithm>

namespace zuv
{
namespace
{
const juce::Colour kViewBackground { 0xFF030406 };
const juce::Colour kPlayed { 0x8C030406 };
const juce::Colour kWarning { 0xFFFF3030 };
const juce::Colour kWarningBorder { 0xCCFF3030 };
} // namespace

OverviewWaveform::OverviewWaveform (QuibeProcessor& p, int d)
    : processor (p)
    , deck (d)
{
    // paint() fills the whole area before anything else, so nothing behind the strip has to be
    // drawn.
    setOpaque (true);
}

OverviewWaveform::~OverviewWaveform() = default;

void OverviewWaveform::paint (juce::Graphics& g)
{
    const auto& info = processor.deckInfo[(size_t) deck];
    const auto& engine = processor.engines[(size_t) deck];
    const int w = getWidth(), h = getHeight();
    const float W = (float) w, H = (float) h;

    g.fillAll (kViewBackground);

    if (info.audio == nullptr)
    {
        g.setColour (colours::panelEdge);
        g.drawRect (getLocalBounds(), 1);
        return;
    }

    const auto& audio = *info.audio;
    const double length = audio.lengthSec();

    // The weak reference is expired once the drawn track was freed, so a new track at the same
    // address still counts as new.
    const int iw = std::max (w, 1), ih = std::max (h, 1);
    if (cachedAudio.lock() != info.audio || cache.isNull() || cache.getWidth() != iw || cache.getHeight() != ih)
    {
        cache = juce::Image (juce::Image::ARGB, iw, ih, true);
        juce::Graphics ig (cache);
        // The waveform leaves 11 pixels above it for the section strip and 2 below: a height of 60
        // gives 60 - 11 - 2 = 47. The nested max keeps the height at 0 when the strip is too low
        // for both margins.
        drawWave (ig, audio, { 0.0f, 11.0f, W, std::max (std::max (H - 11.0f, 0.0f) - 2.0f, 0.0f) }, 0.0, length);
        cachedAudio = info.audio;
        ++draws;
    }
    g.drawImageAt (cache, 0, 0);

    // At 800 pixels, 60 s into a 240 s track lands on 200. A track of zero length puts everything
    // at 0 instead of dividing by zero.
    const auto x = [length, W] (double t) { return length > 0.0 ? (float) (t / length * W) : 0.0f; };

    const double p = displayPositionSec (readPlayhead (engine), UiClock::hiResMs());
    g.setColour (kPlayed);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, x (p), H));

    // Drawn after the played shade, so the sections are not dimmed by it.
    if (! info.sections.empty())
        drawSectionStrip (g, info.sections, length, { 0.0f, 0.0f, W, 10.0f }, x, 9.0f);

    if (engine.isLooping.load())
    {
        // A short loop is widened to 2 pixels to stay visible: 0.5 s of a 240 s track is only 1.67
        // pixels at 800.
        const float in = x (engine.loopInSec.load()), out = x (engine.loopOutSec.load());
        g.setColour (colours::loop.withAlpha ((juce::uint8) 0x59));
        g.fillRect (juce::Rectangle<float> (in, 0.0f, std::max (out - in, 2.0f), H));
    }

    g.setColour (colours::cue);
    g.fillRect (juce::Rectangle<float> (x (engine.cueSec.load()), 0.0f, 1.0f, H));

    for (size_t n = 0; n < info.hotcues.size(); ++n)
    {
        // Negative times are skipped, while 0 is a valid hot cue at the very start.
        if (info.hotcues[n] >= 0.0)
        {
            g.setColour (hotcueColour ((int) n));
            g.fillRect (juce::Rectangle<float> (x (info.hotcues[n]) - 1.0f, 0.0f, 3.0f, 5.0f));
        }
    }

    // The end warning reads the position again: it is what the blink is about.
    juce::Colour playhead = juce::Colours::white, border = colours::panelEdge;
    if (engine.isPlaying.load() && length - displayPositionSec (readPlayhead (engine), UiClock::hiResMs()) < kWarningSec)
    {
        // The parity flips every 400 ms: 1000 / 400 = 2 gives red, 1200 / 400 = 3 gives white.
        playhead = (UiClock::nowMs() / 400) % 2 == 1 ? juce::Colours::white : kWarning;
        border = kWarningBorder;
    }
    g.setColour (playhead);
    g.fillRect (juce::Rectangle<float> (x (p) - 1.0f, 0.0f, 2.0f, H));

    g.setColour (border);
    g.drawRect (getLocalBounds(), 1);
}

void OverviewWaveform::resized()
{
    // An empty reference locks to null, which differs from a loaded track, so the next paint
    // redraws the image.
    cachedAudio.reset();
}

void OverviewWaveform::mouseDown (const juce::MouseEvent& e)
{
    seekTo (e);
}

void OverviewWaveform::mouseDrag (const juce::MouseEvent& e)
{
    seekTo (e);
}

void OverviewWaveform::seekTo (const juce::MouseEvent& e)
{
    const auto& audio = processor.deckInfo[(size_t) deck].audio;
    if (audio == nullptr)
        return;

    auto& engine = processor.engines[(size_t) deck];
    const double length = audio->lengthSec();
    // At least 1, because the width is the divisor below.
    const int w = getWidth() < 2 ? 1 : getWidth();
    // A click at x = 200 of 800 in a 240 s track seeks to 60 s. A drag past either edge is held at
    // 0 or at the track's length.
    const double target = juce::jlimit (0.0, length, (double) e.getPosition().x / w * length);
    // A playing deck keeps its beat phase under quantize; a stopped one lands where clicked.
    engine.post (DeckEngine::Cmd::Seek, target, engine.isPlaying.load() ? DeckEngine::kPhaseKeepingSeek : DeckEngine::kExactSeek);
}
} // namespace zuv
