/*
 * Decides how a row's preview state looks and draws the result. markFor turns the state into an
 * icon and a colour for drawIcon, and progressFraction turns the playhead into the share that
 * drawProgress paints. Everything comes in as arguments, so the caller has to gather a fresh state
 * for each painting.
 */
#include "catalogue/PreviewMarks.h"

#include "ui/Colours.h"

#include <algorithm>

namespace zuv::beatport::marks
{
juce::String previewKey (juce::int64 id)
{
    return "beatport:" + juce::String (id);
}

Mark markFor (const RowPreview& row) noexcept
{
    const bool loading = row.fetching || (row.current && row.decoding);
    // A missing clip decides the colour before any other state, but the icon is chosen without
    // looking at hasClip.
    const auto colour = ! row.hasClip              ? colours::textDim.withAlpha ((juce::uint8) 0x4C)
                        : (loading || row.current) ? colours::cue
                                                   : colours::text;
    const auto icon = loading ? Icon::loading : (row.current ? Icon::stop : Icon::play);
    return { icon, colour };
}

void drawIcon (juce::Graphics& g, const Mark& mark, int cellWidth, int cellHeight)
{
    const float x0 = (float) (cellWidth - 10) / 2.0f;
    const float y0 = (float) (cellHeight - 10) / 2.0f;
    g.setColour (mark.colour);

    switch (mark.icon)
    {
        case Icon::loading:
            // The three dots span 13 pixels, reaching 2 beyond the box on the left and 1 on the
            // right.
            for (const float dx : { -2.0f, 3.0f, 8.0f })
                g.fillEllipse (x0 + dx, y0 + 3.5f, 3.0f, 3.0f);
            break;
        case Icon::stop:
            g.fillRect (x0 + 1.0f, y0 + 1.0f, 8.0f, 8.0f);
            break;
        case Icon::play:
        {
            juce::Path triangle;
            triangle.addTriangle (x0 + 1.0f, y0, x0 + 1.0f, y0 + 10.0f, x0 + 10.0f, y0 + 5.0f);
            g.fillPath (triangle);
            break;
        }
    }
}

double progressFraction (bool hasAudio, bool named, bool loading, const PublishedPlayhead& playhead, double nowMs,
                         double lengthSec) noexcept
{
    if (! hasAudio || ! named || loading)
        return 0.0;

    // The lower bound avoids dividing by a length of 0.
    const double f = displayPositionSec (playhead, nowMs) / std::max (lengthSec, 0.001);
    return f > 0.0 ? std::min (f, 1.0) : 0.0; // a position that is not a number draws no bar
}

void drawProgress (juce::Graphics& g, double fraction, int rowWidth, int rowHeight)
{
    g.setColour (colours::cue);
    // The fraction is not limited here, so it must already lie in 0..1, as progressFraction
    // returns it; 0.25 of a 400 pixel row fills 100.
    g.fillRect (juce::Rectangle<float> (0.0f, (float) rowHeight - 2.0f, (float) (rowWidth * fraction), 2.0f));
}
} // namespace zuv::beatport::marks
