#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zuv
{
/** The interface's lettering: the framework's default sans-serif in bold at this height, with
    extra kerning 0.09. The second argument exists for callers that ask for a bold variant; every
    label is bold already, so it changes nothing. [message thread] */
juce::Font labelFont (float height, bool bold = false);

/** The outline of text as the logo: pen at x 16, baseline at y 30, in units where the font is 20
    points high; empty for an empty text. Built anew on every call, so callers that paint often
    keep the result. On macOS it takes the system's bold interface font through Core Text; there,
    when that fails, and everywhere else it lays the text out with the framework's bold font
    (logoGlyphs). [message thread] */
juce::Path logoPath (const juce::String& text);

/** The framework-font route of logoPath: the text as one line of glyphs of the default bold
    typeface at point height 20 and extra kerning 0.12, the first at x 16 on the baseline y 30. */
juce::GlyphArrangement logoGlyphs (const juce::String& text);

#if JUCE_MAC
/** The Core Text route of logoPath: false, with path left empty, when no bold system font or no
    glyph for a character is found. Each glyph's outline is placed at the pen, which starts at
    x 16 and moves by the glyph's advance plus 2.4. */
bool systemBoldPath (const juce::String& text, juce::Path& path);
#endif
} // namespace zuv
