/*
 * Turns a track's summary and its section list into pixels, keeping no state between calls beyond
 * three constant colours. drawWave maps each pixel column to a range of summary points and draws
 * the loudest value of each band there as a bar mirrored about the middle line. drawSectionStrip
 * clips each section to the area, then takes its colour and text from sectionColour and
 * sectionName, which accept any integer as a label.
 */
#include "ui/WaveformDrawing.h"

#include "ui/Colours.h"
#include "ui/LabelFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zuv
{
void drawWave (juce::Graphics& g, const TrackAudio& audio, juce::Rectangle<float> area, double startSec, double endSec, float)
{
    const auto& summary = audio.summary;
    const int points = (int) summary.overall.size();
    if (points == 0 || area.getWidth() < 1.0f)
        return;

    // A fractional width is cut to whole columns, but the full time span is still spread over
    // them: 300.7 px gives 300 columns.
    const int columns = (int) area.getWidth();
    if (columns <= 0)
        return;

    // Every band has as many points as overall; a summary that breaks that draws nothing.
    if (summary.low.size() != summary.overall.size() || summary.mid.size() != summary.overall.size()
        || summary.high.size() != summary.overall.size())
        return;

    static const juce::Colour low = colours::waveLow.withMultipliedAlpha (1.0f);
    static const juce::Colour mid = colours::waveMid.withMultipliedAlpha (0.9f);
    static const juce::Colour high = colours::waveHigh.withMultipliedAlpha (0.85f);

    const float half = area.getHeight() * 0.5f;
    const float cy = area.getY() + half;
    // Summary points per second; a hop of 441 at 44100 Hz gives 100. The max keeps a zero hop from
    // dividing by zero.
    const double pps = audio.sampleRate / std::max (1, summary.hop);
    const double p0 = startSec * pps;
    const double step = (endSec - startSec) * pps / columns;

    const uint8_t* overall = summary.overall.data();
    const uint8_t* lows = summary.low.data();
    const uint8_t* mids = summary.mid.data();
    const uint8_t* highs = summary.high.data();

    const auto bar = [&] (float x, int value, juce::Colour colour)
    {
        // A value of 255 reaches the area's edge. Bars under half a pixel each way are skipped:
        // with half = 50, value 2 (0.39 px) draws nothing and 3 (0.59 px) does.
        const float h = (float) value * half / 255.0f;
        if (h >= 0.5f)
        {
            g.setColour (colour);
            g.fillRect (juce::Rectangle<float> (x, cy - h, 1.0f, 2.0f * h));
        }
    };

    for (int i = 0; i < columns; ++i)
    {
        const double from = p0 + i * step;
        // Both ends are included, so a column reads at least one point even when zoomed in far:
        // from 10.4 with step 2.5 it reads points 10, 11 and 12. The range test stays in double,
        // so a time far off the track is rejected before the cast to int.
        const double a = std::floor (from), b = std::floor (from + step);
        if (b < 0.0 || a >= points)
            continue;

        const int lo = (int) std::max (a, 0.0);
        const int hi = b < a ? lo + 1 : (int) std::min ((double) points, b + 1.0);

        int L = 0, M = 0, T = 0, O = 0;
        for (int j = lo; j < hi; ++j)
        {
            L = std::max (L, (int) lows[j]);
            M = std::max (M, (int) mids[j]);
            T = std::max (T, (int) highs[j]);
            O = std::max (O, (int) overall[j]);
        }

        const float x = area.getX() + (float) i;
        // The low bar never falls below 3/5 of the overall level: L = 90 with O = 200 draws 120.
        // Mid and high are shrunk, to at most 204 and 153 of 255.
        bar (x, std::max (L, O * 3 / 5), low);
        bar (x, M * 4 / 5, mid);
        bar (x, T * 3 / 5, high);
    }
}

juce::Colour sectionColour (int label) noexcept
{
    static constexpr std::array<juce::uint32, 6> colours {
        0xFF5F7F9F, 0xFF3A8DFF, 0xFF9B6BFF, 0xFFFF9A3C, 0xFF22E0CF, 0xFF707884
    };
    // The range test must come before the cast, which would turn a negative label into a huge
    // index.
    return label >= 0 && label < 6 ? juce::Colour (colours[(size_t) label]) : colours::textDim;
}

const char* sectionName (int label) noexcept
{
    static constexpr std::array<const char*, 6> names { "INTRO", "MAIN", "BREAK", "BUILD", "DROP", "OUTRO" };
    return label >= 0 && label < 6 ? names[(size_t) label] : "";
}

void drawSectionStrip (juce::Graphics& g, const std::vector<analysis::Section>& sections, double lengthSec,
                       juce::Rectangle<float> area, const std::function<float (double)>& timeToX, float fontHeight)
{
    g.setFont (labelFont (fontHeight));

    for (size_t i = 0; i < sections.size(); ++i)
    {
        const double s = sections[i].start;
        const float sx = timeToX (s);
        // Sections come in ascending order: once one starts past the area, so do the rest.
        if (sx > area.getRight())
            break;

        const double e = i + 1 < sections.size() ? sections[i + 1].start : lengthSec;
        const float x0 = std::max (sx, area.getX());
        const float x1 = std::min (timeToX (e), area.getRight());
        if (x0 >= x1)
            continue;

        const auto c = sectionColour (sections[i].label);
        g.setColour (c.withAlpha ((juce::uint8) 0x8C));
        g.fillRect (juce::Rectangle<float> (x0, area.getY(), x1 - x0, area.getHeight()));
        g.setColour (c);
        // Placed at the true start sx, not the clipped x0, so a section that began well before the
        // area shows no false start at its left edge.
        g.fillRect (juce::Rectangle<float> (sx, area.getY(), 1.0f, area.getHeight()));

        const float tx = x0 + 3.0f;
        const float room = x1 - tx;
        // A band must be wider than 29 px to get a name: 3 px of margin plus more than 26 px of
        // room.
        if (room > 26.0f)
        {
            g.setColour (juce::Colour (0xEBFFFFFF));
            g.drawText (sectionName (sections[i].label), juce::Rectangle<float> (tx, area.getY(), room - 2.0f, area.getHeight()),
                        juce::Justification::centredLeft, true);
        }
    }
}
} // namespace zuv
