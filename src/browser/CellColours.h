#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the track table: header, row backgrounds, text precedence, match tints and the
// energy meter. Pure, so the rules are checked as tables and the painting only looks them up.
namespace zuv::cellcolours
{
/** Each of red, green and blue c becomes 255 - (255 - c) / (1 + k), truncated; alpha kept. */
[[nodiscard]] juce::Colour brightenedBy (juce::Colour colour, float k) noexcept;

/** The header: background, text, outline and highlight. */
[[nodiscard]] juce::Colour headerBackground() noexcept;
[[nodiscard]] juce::Colour headerText() noexcept;
[[nodiscard]] juce::Colour headerOutline() noexcept;
[[nodiscard]] juce::Colour headerHighlight() noexcept;

/** The table's own background, behind the rows. */
inline constexpr juce::uint32 kTableBackground = 0xFF07090D;

/** The fill of a row's background, or transparent for none: selected rows in the glow colour,
    odd unselected rows a faint white. */
[[nodiscard]] juce::Colour rowFill (int row, bool selected) noexcept;

/** The same fill as it comes out over the table's background, opaque, for painting: the rows
    always lie on that background, and an opaque fill is copied where a translucent one is
    blended pixel by pixel. Transparent where rowFill is. */
[[nodiscard]] juce::Colour rowFillOnTable (int row, bool selected);

/** Green from 0.8, amber from 0.45, red below: the match bar and the BPM and Key tints. */
[[nodiscard]] juce::Colour matchColour (double score) noexcept;

/** What decides a text cell's colour. */
struct TextCell
{
    bool onDeckA = false, onDeckB = false; ///< the row's path is loaded on that deck
    bool held = true;                      ///< the collection holds the path
    bool inHistory = false;                ///< the path is in the play history
    bool selected = false;
    /** The match score tinting this cell (BPM or Key column of an analysed row off the decks
        while a reference exists), or below 0 for no tint. */
    double tintScore = -1.0;
};

/** First match wins: deck A's or deck B's colour brightened by 0.2, dim text for a path the
    collection does not hold, dim text brightened by 0.25 for a played one, else the text
    colour; a tint replaces that; a selected row is brightened by 0.3 on top. */
[[nodiscard]] juce::Colour textColour (const TextCell& cell) noexcept;

/** The energy meter's colour: hue 0.62 x (1 - min ((E - 1) / 9, 1)), saturation 0.65,
    brightness 0.95, opaque; 1 is blue, 10 red. */
[[nodiscard]] juce::Colour energyColour (int energy) noexcept;
} // namespace zuv::cellcolours
