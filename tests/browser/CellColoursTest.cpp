/*
 * Checks the colour rules of the browser table with plain calls that share no state. Brightening
 * is compared with literal values first, since many expected text colours further down are built
 * by calling it. Row fills are then checked both as translucent colours and laid over the table
 * background, and energy hues against a formula.
 */
#include "browser/CellColours.h"

#include "support/UiProbe.h"
#include "ui/Colours.h"

#include <gtest/gtest.h>

namespace cc = zuv::cellcolours;
using juce::Colour;

// Each channel becomes 255 - (255 - c) / (1 + k) with the fraction dropped, so rounding to nearest
// would give 82 instead of 81 in the first case. White has no distance left to 255 and stays as it
// is.
TEST (CellColoursTest, BrighteningTruncatesEachChannelAndKeepsAlpha)
{
    struct Case
    {
        juce::uint32 colour;
        float k;
        juce::uint32 expected;
    };
    const Case cases[] = {
        { 0xFF2FD08C, 0.2f, 0xFF51D79F }, // deck B's row text: 255 - 208 / 1.2 = 81.67 -> 81
        { 0xFF3A8DFF, 0.2f, 0xFF5AA0FF }, // deck A's: 255 - 114 / 1.2 is exactly 160
        { 0xFF85878C, 0.3f, 0xFFA1A2A6 }, // the header text
        { 0x80000000, 1.0f, 0x807F7F7F }, // 255 - 127.5 -> 127, alpha kept
        { 0xFFFFFFFF, 0.3f, 0xFFFFFFFF },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cc::brightenedBy (Colour (c.colour), c.k), Colour (c.expected)) << std::hex << c.colour;

    EXPECT_EQ (cc::headerText(), Colour (0xFFA1A2A6));
    // The cast picks the 8-bit overload of withAlpha; a bare int would be ambiguous with the float
    // one.
    EXPECT_EQ (cc::headerHighlight(), zuv::colours::glow.withAlpha ((juce::uint8) 0x33));
}

TEST (CellColoursTest, TextColourPrecedenceTintAndSelection)
{
    using zuv::colours::deckA;
    using zuv::colours::deckB;
    using zuv::colours::text;
    using zuv::colours::textDim;
    const auto b = [] (Colour c, float k) { return cc::brightenedBy (c, k); };
    const Colour green (0xFF2FD08C), amber (0xFFFFC04D), red (0xFFE0605A);

    struct Case
    {
        // Filled by position: on deck A, on deck B, held, played, selected, tint. Fields left out
        // keep their defaults, which stand for a held track without a tint; 0.0 is a real tint and
        // gives red.
        cc::TextCell cell;
        Colour expected;
        const char* what;
    };
    // Selection is no rival in the precedence: it brightens whatever colour won by 0.3, so the
    // last row is brightened twice, 0.2 for the deck and then 0.3.
    const Case cases[] = {
        { {}, text, "a held track" },
        { { false, false, true, true }, b (textDim, 0.25f), "played this session" },
        { { false, false, false, false }, textDim, "not in the collection" },
        { { false, false, false, true }, textDim, "not held outweighs played" },
        { { true, false, false, true }, b (deckA, 0.2f), "on deck A outweighs everything" },
        { { false, true, true, true }, b (deckB, 0.2f), "on deck B" },
        { { true, true }, b (deckA, 0.2f), "on both decks: deck A's" },
        { { false, false, true, false, false, 0.8 }, green, "tint from 0.8" },
        { { false, false, true, true, false, 0.79 }, amber, "below 0.8 amber, over the played colour" },
        { { false, false, true, false, false, 0.45 }, amber, "from 0.45" },
        { { false, false, true, false, false, 0.0 }, red, "below 0.45" },
        { { false, false, true, false, true }, b (text, 0.3f), "selected" },
        { { false, false, true, false, true, 0.9 }, b (green, 0.3f), "a selected tint" },
        { { false, true, true, false, true }, b (b (deckB, 0.2f), 0.3f), "a selected row on deck B" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cc::textColour (c.cell), c.expected) << c.what;
}

TEST (CellColoursTest, RowFillsAndEnergyHues)
{
    EXPECT_EQ (cc::rowFill (4, true), zuv::colours::glow.withAlpha ((juce::uint8) 0x47));
    EXPECT_EQ (cc::rowFill (3, true), zuv::colours::glow.withAlpha ((juce::uint8) 0x47));
    EXPECT_EQ (cc::rowFill (3, false), Colour (0x05FFFFFF));
    EXPECT_TRUE (cc::rowFill (0, false).isTransparent());
    const auto table = juce::Colour (cc::kTableBackground);
    for (const auto& [row, selected] : { std::pair { 4, true }, { 3, true }, { 3, false } })
        EXPECT_EQ (cc::rowFillOnTable (row, selected), zuv::test::UiProbe::over (cc::rowFill (row, selected), table)) << row;
    EXPECT_TRUE (cc::rowFillOnTable (2, false).isTransparent());

    struct Case
    {
        int energy;
        float hue;
    };
    // The hue falls evenly from 0.62 at energy 1 to 0 at 10: energy 4 is three of nine steps
    // along, about 0.413. Energy 12 is held at the hue of 10.
    for (const auto& c : { Case { 1, 0.62f }, Case { 10, 0.0f }, Case { 4, 0.62f * (1.0f - 3.0f / 9.0f) }, Case { 12, 0.0f } })
    {
        const auto e = cc::energyColour (c.energy);
        EXPECT_EQ (e, Colour::fromHSV (c.hue, 0.65f, 0.95f, 1.0f)) << c.energy;
        EXPECT_TRUE (e.isOpaque());
    }
    EXPECT_GT (cc::energyColour (1).getBlue(), cc::energyColour (1).getRed()) << "1 is blue";
    EXPECT_GT (cc::energyColour (10).getRed(), cc::energyColour (10).getBlue()) << "10 is red";
}
