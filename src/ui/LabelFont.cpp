/*
 * Supplies the label font and draws the logo text as an outline. On macOS logoPath tries
 * systemBoldPath first and uses logoGlyphs only when that returns false; elsewhere it goes
 * straight to logoGlyphs. Both routes share the pen start, baseline and point height constants, so
 * a change to one of those moves or scales the logo the same way in each.
 */
#include "ui/LabelFont.h"

#if JUCE_MAC
    #include <CoreText/CoreText.h>
    #include <vector>
#endif

namespace zuv
{
namespace
{
constexpr float kLogoPenX = 16.0f;
constexpr float kLogoBaseline = 30.0f;
constexpr float kLogoPointHeight = 20.0f;
} // namespace

juce::Font labelFont (float height, bool)
{
    return juce::Font (height, juce::Font::bold).withExtraKerningFactor (0.09f);
}

juce::GlyphArrangement logoGlyphs (const juce::String& text)
{
    // The height of 1 is only a placeholder that withPointHeight replaces. The kerning is a factor
    // of the font height, so it scales with it.
    const auto font = juce::Font (1.0f, juce::Font::bold).withPointHeight (kLogoPointHeight).withExtraKerningFactor (0.12f);

    juce::GlyphArrangement glyphs;
    // The huge width limit keeps the line from being cut short, whatever the length of the text.
    glyphs.addCurtailedLineOfText (font, text, kLogoPenX, kLogoBaseline, 1.0e10f, false);
    return glyphs;
}

#if JUCE_MAC
namespace
{
// Core Graphics counts y upwards; the framework counts it downwards, so every y is negated.
void appendElement (void* info, const CGPathElement* element)
{
    auto& path = *static_cast<juce::Path*> (info);
    const auto* p = element->points;

    // The type decides how many points may be read: one for a move or line, two for a quadratic,
    // three for a cubic, and none for a close. Control points come before the end point, the order
    // the Path calls take too.
    switch (element->type)
    {
        case kCGPathElementMoveToPoint:
            path.startNewSubPath ((float) p[0].x, (float) -p[0].y);
            break;
        case kCGPathElementAddLineToPoint:
            path.lineTo ((float) p[0].x, (float) -p[0].y);
            break;
        case kCGPathElementAddQuadCurveToPoint:
            path.quadraticTo ((float) p[0].x, (float) -p[0].y, (float) p[1].x, (float) -p[1].y);
            break;
        case kCGPathElementAddCurveToPoint:
            path.cubicTo ((float) p[0].x, (float) -p[0].y, (float) p[1].x, (float) -p[1].y, (float) p[2].x, (float) -p[2].y);
            break;
        case kCGPathElementCloseSubpath:
            path.closeSubPath(); // a no-op on an empty path or after a close
            break;
    }
}
} // namespace

bool systemBoldPath (const juce::String& text, juce::Path& path)
{
    path.clear();

    CTFontRef plain = CTFontCreateUIFontForLanguage (kCTFontUIFontSystem, kLogoPointHeight, nullptr);
    if (plain == nullptr)
        return false;

    // Size 0.0 keeps the size of plain. The trait is passed as both value and mask, so bold is
    // switched on and the other traits stay as they are. The result is a separate font with its
    // own reference, which is why plain can be released straight after and bold must be released
    // on every way out.
    CTFontRef bold = CTFontCreateCopyWithSymbolicTraits (plain, 0.0, nullptr, kCTFontBoldTrait, kCTFontBoldTrait);
    CFRelease (plain);
    if (bold == nullptr)
        return false;

    // One UTF-16 unit per character: characters outside the basic plane are not supported.
    std::vector<UniChar> characters;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        characters.push_back ((UniChar) p.getAndAdvance());

    const auto count = (CFIndex) characters.size();
    std::vector<CGGlyph> glyphs (characters.size());
    std::vector<CGSize> advances (characters.size());

    // One character without a glyph fails the whole text, so the logo is never set in a mix of two
    // fonts.
    if (! CTFontGetGlyphsForCharacters (bold, characters.data(), glyphs.data(), count))
    {
        CFRelease (bold);
        return false;
    }

    CTFontGetAdvancesForGlyphs (bold, kCTFontOrientationHorizontal, glyphs.data(), advances.data(), count);

    float penX = kLogoPenX;
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        // A glyph with nothing to draw, such as a space, has no outline. It adds nothing to the
        // path, but the pen still moves on below.
        if (CGPathRef outline = CTFontCreatePathForGlyph (bold, glyphs[i], nullptr))
        {
            juce::Path glyph;
            CGPathApply (outline, &glyph, appendElement);
            CGPathRelease (outline);
            // Each outline is relative to its own origin on the baseline, with y already flipped,
            // so a shift alone puts it in place.
            path.addPath (glyph, juce::AffineTransform::translation (penX, kLogoBaseline));
        }
        // 2.4 is 0.12 of the 20 point size, matching the kerning factor in logoGlyphs.
        penX += (float) advances[i].width + 2.4f;
    }

    CFRelease (bold);
    return true;
}
#endif

juce::Path logoPath (const juce::String& text)
{
    juce::Path path;
    if (text.isEmpty())
        return path;

#if JUCE_MAC
    if (systemBoldPath (text, path))
        return path;
    path.clear();
#endif

    logoGlyphs (text).createPath (path);
    return path;
}
} // namespace zuv
