/*
 * Pins down the label font and the logo text by their measurements. The font test compares the
 * variants with each other and then reads one of them; the logo test looks at the placed glyphs
 * first, then at the outline built from the same text.
 */
#include "ui/LabelFont.h"

#include <gtest/gtest.h>

TEST (LabelFont, BoldKernedAndTheFlagChangesNothing)
{
    const auto font = zuv::labelFont (12.0f, true);
    // Equality with this one font lets the checks below hold for all three calls.
    EXPECT_EQ (font, zuv::labelFont (12.0f, false));
    EXPECT_EQ (font, zuv::labelFont (12.0f));
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.09f);
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST (LogoPath, StartsAtPenSixteenOnBaselineThirtyAndSkipsSpaces)
{
    auto glyphs = zuv::logoGlyphs ("QUIBE");
    ASSERT_EQ (glyphs.getNumGlyphs(), 5);
    EXPECT_FLOAT_EQ (glyphs.getGlyph (0).getLeft(), 16.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (glyphs.getGlyph (i).getBaselineY(), 30.0f) << i;

    const auto logo = zuv::logoPath ("QUIBE").getBounds();
    EXPECT_GE (logo.getX(), 16.0f);
    EXPECT_LT (logo.getX(), 18.0f) << "the Q's bowl starts at the pen";
    EXPECT_LT (logo.getY(), 30.0f - 10.0f) << "capitals rise above the baseline";
    juce::Path e;
    glyphs.getGlyph (4).createPath (e);
    EXPECT_NEAR (e.getBounds().getBottom(), 30.0f, 0.5f) << "the E stands on the baseline";

    EXPECT_TRUE (zuv::logoPath ("").isEmpty());

    // A space moves the pen and adds no outline: four letters, four glyphs with outlines.
    auto spaced = zuv::logoGlyphs ("QU BE");
    int outlined = 0;
    for (int i = 0; i < spaced.getNumGlyphs(); ++i)
    {
        juce::Path outline;
        spaced.getGlyph (i).createPath (outline);
        outlined += outline.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ (spaced.getNumGlyphs(), 5);
    EXPECT_EQ (outlined, 4);
    // Glyph 1 is the U and glyph 3 the B, so the measured gap spans the space at index 2.
    EXPECT_GT (spaced.getGlyph (3).getLeft() - spaced.getGlyph (1).getRight(), 4.0f) << "the space moved the pen";
}
