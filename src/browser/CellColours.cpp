/*
 * Turns a row's state, a match score or an energy value into the colours the track table is
 * painted with. Header, row and most text colours start from the shared palette, with brightenedBy
 * supplying the lighter variants; match and energy colours are set by numbers here. No state is
 * kept except in rowFillOnTable, which stores two blended fills.
 */
#include "browser/CellColours.h"

#include "ui/Colours.h"

namespace zuv::cellcolours
{
juce::Colour brightenedBy (juce::Colour c, float k) noexcept
{
    // The result is truncated, not the quotient; the tiny bias keeps exact results such as
    // 255 - 114 / 1.2 = 160 from landing just below their integer.
    const auto channel = [k] (juce::uint8 v)
    { return (juce::uint8) juce::jlimit (0, 255, (int) (255.0 - (double) (255 - v) / (1.0 + (double) k) + 1.0e-6)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

juce::Colour headerBackground() noexcept
{
    return colours::control;
}

juce::Colour headerText() noexcept
{
    return brightenedBy (colours::textDim, 0.3f);
}

juce::Colour headerOutline() noexcept
{
    return colours::panelEdge;
}

juce::Colour headerHighlight() noexcept
{
    return colours::glow.withAlpha ((juce::uint8) 0x33);
}

juce::Colour rowFill (int row, bool selected) noexcept
{
    if (selected)
        return colours::glow.withAlpha ((juce::uint8) 0x47);
    if (row % 2 == 1)
        return juce::Colour (0x05FFFFFFu);
    return juce::Colours::transparentBlack;
}

juce::Colour rowFillOnTable (int row, bool selected)
{
    // Blended once by the renderer itself, so the pixels are the ones the translucent fill gives.
    const auto blended = [] (juce::Colour fill)
    {
        juce::Image pixel (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (pixel);
        g.fillAll (juce::Colour (kTableBackground));
        g.setColour (fill);
        g.fillRect (0, 0, 1, 1);
        return pixel.getPixelAt (0, 0);
    };
    // Blended on the first call and reused afterwards; rows 0 and 1 merely stand for any selected
    // and any odd row.
    static const juce::Colour selectedFill = blended (rowFill (0, true));
    static const juce::Colour oddFill = blended (rowFill (1, false));

    if (selected)
        return selectedFill;
    return row % 2 == 1 ? oddFill : juce::Colours::transparentBlack;
}

juce::Colour matchColour (double score) noexcept
{
    // Both bounds are inclusive; a NaN fails both tests and comes out red.
    if (score >= 0.8)
        return juce::Colour (0xFF2FD08Cu);
    if (score >= 0.45)
        return juce::Colour (0xFFFFC04Du);
    return juce::Colour (0xFFE0605Au);
}

juce::Colour textColour (const TextCell& cell) noexcept
{
    juce::Colour c;
    if (cell.onDeckA)
        c = brightenedBy (colours::deckA, 0.2f);
    else if (cell.onDeckB)
        c = brightenedBy (colours::deckB, 0.2f);
    else if (! cell.held)
        c = colours::textDim;
    else if (cell.inHistory)
        c = brightenedBy (colours::textDim, 0.25f);
    else
        c = colours::text;

    // A score of exactly 0 still tints (red). This comes before the selection step so that a
    // selected row's tint is brightened too.
    if (cell.tintScore >= 0.0)
        c = matchColour (cell.tintScore);
    if (cell.selected)
        c = brightenedBy (c, 0.3f);
    return c;
}

juce::Colour energyColour (int energy) noexcept
{
    // Capped at the top end: energy 4 gives 3 / 9 and hue 0.41, while 12 gives the same red as 10.
    const float shade = juce::jmin ((float) (energy - 1) / 9.0f, 1.0f);
    return juce::Colour::fromHSV (0.62f * (1.0f - shade), 0.65f, 0.95f, 1.0f);
}
} // namespace zuv::cellcolours
