#include "ui/MixerLayout.h"

namespace zuv
{
namespace
{
using Rect = juce::Rectangle<int>;

constexpr int kMargin = 6;
constexpr int kCrossfaderRow = 40, kCrossfaderEnd = 18;
constexpr int kHeader = 20;
constexpr int kCentreGap = 84; ///< what the two strips leave between them (centre column and gaps)
constexpr int kCaptionColumn = 38, kCaptionTop = 20, kCaptionDrop = 2;
constexpr int kKillW = 28, kKillH = 22;
constexpr int kCueH = 26, kCueInset = 10, kGap = 4;
constexpr int kMeterW = 10, kMeterInset = 4, kFaderInset = 8;

/** Lays out one strip in area; the outer side (captions) is the left for deck A, the right for
    deck B, and the meter sits on the other. */
MixerLayout::Strip layStrip (Rect area, bool outerIsLeft, int rowHeight)
{
    MixerLayout::Strip s;
    s.area = area;

    for (int r = 0; r < MixerLayout::numRows; ++r)
    {
        auto row = area.removeFromTop (rowHeight);
        const int rh = row.getHeight();
        const int columnW = juce::jmin (row.getWidth(), kCaptionColumn);
        const auto column = outerIsLeft ? row.removeFromLeft (columnW) : row.removeFromRight (columnW);
        s.knobs[(size_t) r] = row;

        const int kill = MixerLayout::killOfRow (r);
        if (kill < 0)
        {
            s.captions[(size_t) r] = column;
            continue;
        }

        // The caption over the kill button, which sits in the middle of what the caption leaves.
        const int captionH = juce::jmin (rh, kCaptionTop);
        s.captions[(size_t) r] = column.withHeight (captionH).translated (0, kCaptionDrop);
        s.kills[(size_t) kill] = { column.getX() + (column.getWidth() - kKillW) / 2,
                                   column.getY() + captionH + (rh - captionH - kKillH) / 2, kKillW, kKillH };
    }

    area.removeFromTop (kGap);
    s.cue = area.removeFromTop (kCueH);
    s.cue.removeFromLeft (kCueInset);
    s.cue.removeFromRight (kCueInset);
    area.removeFromTop (kGap);

    s.meter = outerIsLeft ? area.removeFromRight (kMeterW) : area.removeFromLeft (kMeterW);
    s.meter.removeFromTop (kMeterInset);
    s.meter.removeFromBottom (kMeterInset);
    area.removeFromLeft (kFaderInset);
    area.removeFromRight (kFaderInset);
    s.fader = area;
    return s;
}
} // namespace

int MixerLayout::knobRowHeightFor (int height) noexcept
{
    return height < 436 ? 44 : juce::jmin ((height - 216) / 5, 50);
}

MixerLayout MixerLayout::of (int width, int height)
{
    MixerLayout l;
    const int W = width, H = height;

    auto inner = Rect (0, 0, W, H).reduced (kMargin);
    const int innerW = inner.getWidth();

    auto crossfaderRow = inner.removeFromBottom (kCrossfaderRow);
    crossfaderRow.removeFromLeft (kCrossfaderEnd);
    crossfaderRow.removeFromRight (kCrossfaderEnd);
    l.crossfader = crossfaderRow;

    inner.removeFromTop (kHeader);
    const auto body = inner;

    // A panel narrower than the centre column leaves the strips no width rather than a negative one.
    const int stripW = juce::jmax (0, (innerW - kCentreGap) / 2);
    const int wA = juce::jmin (innerW, stripW);
    const int wB = juce::jmin (stripW, innerW - wA);

    l.knobRowHeight = knobRowHeightFor (H);
    l.strips[0] = layStrip (body.withX (kMargin).withWidth (wA), true, l.knobRowHeight);
    l.strips[1] = layStrip (body.withX (kMargin + innerW - wB).withWidth (wB), false, l.knobRowHeight);

    auto centre = body.withX (kMargin + wA + kGap).withWidth (juce::jmax (innerW - wA - wB - 2 * kGap, 0));
    l.master = centre.removeFromTop (62);
    centre.removeFromTop (4);
    l.cueMix = centre.removeFromTop (58);
    l.cueVol = centre.removeFromTop (58);
    centre.removeFromTop (8);
    l.quantize = centre.removeFromTop (26);
    centre.removeFromTop (8);
    l.masterMeter = centre.withSizeKeepingCentre (juce::jmin (22, centre.getWidth()), centre.getHeight());
    l.limiter = centre.removeFromBottom (14);

    const int letterW = juce::jmax (0, (W - 90) / 2);
    l.letters = { Rect (0, 6, letterW, 18), Rect (W - letterW, 6, letterW, 18) };
    l.crossfaderLetters = { Rect (8, H - 30, 14, 20), Rect (W - 22, H - 30, 14, 20) };
    return l;
}
} // namespace zuv
