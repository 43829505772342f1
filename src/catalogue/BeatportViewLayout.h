#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace zuv
{
/** Where the catalogue view puts its children, for a view of a size (integer pixels, divisions
    truncating): the table over all of it, the prompt and the set-up button over the table. */
struct BeatportViewLayout
{
    juce::Rectangle<int> table;
    juce::Rectangle<int> prompt;
    /** 220 x 30, centred below the prompt; placed only while the button is shown. */
    juce::Rectangle<int> setupButton;

    [[nodiscard]] static BeatportViewLayout of (int width, int height) noexcept;
};

/** What the prompt over the result table shows, decided from the credentials and the results. */
struct BeatportPrompt
{
    bool promptShown = false;
    bool buttonShown = false;
    /** The prompt's new text; nothing leaves it as it was. */
    std::optional<juce::String> text;

    /** Without usable credentials: the set-up text and the button. With them: the prompt only
        while there are no rows, its text set only while no search is out (the hint before the
        first search, else the nothing-found text with the last query). */
    [[nodiscard]] static BeatportPrompt of (bool usableCredentials, bool hasRows, bool searching, const juce::String& lastQuery);

    static const juce::String setupText;
    static const juce::String hintText;
    /** "Nothing found for " and the query in double quotation marks, then a full stop. */
    [[nodiscard]] static juce::String nothingFoundText (const juce::String& query);
};
} // namespace zuv
