// Where the catalogue view puts its prompt and set-up button, and what the prompt says.
#include "catalogue/BeatportViewLayout.h"

#include <gtest/gtest.h>

using zuv::BeatportPrompt;
using zuv::BeatportViewLayout;
using R = juce::Rectangle<int>;

// The table takes the whole view and the prompt and button lie over it, so their positions depend
// on the view's size alone.
TEST (BeatportViewLayout, PromptAndButtonAtTheirSizes)
{
    struct Case
    {
        int w, h;
        R prompt, button;
    };
    // The prompt is the width less 40, and up to 60 high from y 60, never below zero. At height
    // 100 it ends at y 100 and the button is centred on that edge, 100 - 15 = 85, overlapping the
    // prompt. At height 40 the prompt is empty at y 60, which gives 60 - 15 = 45. Height 154 is
    // enough for the full layout.
    const Case cases[] = {
        { 1200, 340, { 20, 60, 1160, 60 }, { 20 + (1160 - 220) / 2, 122, 220, 30 } },
        { 1200, 154, { 20, 60, 1160, 60 }, { 490, 122, 220, 30 } },
        { 1200, 100, { 20, 60, 1160, 40 }, { 490, 85, 220, 30 } },
        { 1200, 40, { 20, 60, 1160, 0 }, { 490, 45, 220, 30 } },
        { 100, 300, { 20, 60, 60, 60 }, { 20 + (60 - 220) / 2, 122, 220, 30 } }, // -80: the division truncates toward zero
        { 0, 0, { 20, 60, 0, 0 }, { 20 - 110, 45, 220, 30 } },
    };
    for (const auto& c : cases)
    {
        const auto l = BeatportViewLayout::of (c.w, c.h);
        EXPECT_EQ (l.table, R (0, 0, c.w, c.h));
        EXPECT_EQ (l.prompt, c.prompt) << c.w << "x" << c.h;
        EXPECT_EQ (l.setupButton, c.button) << c.w << "x" << c.h;
    }
}

TEST (BeatportViewLayout, PromptStates)
{
    const auto nothing = BeatportPrompt::nothingFoundText ("deep house");
    EXPECT_EQ (nothing, "Nothing found for \"deep house\".");
    EXPECT_EQ (BeatportPrompt::setupText, "Search Beatport and preview tracks on the headphones (cue).\n"
                                          "This needs Beatport API credentials (client ID and secret) issued by Beatport.");

    struct Case
    {
        const char* what;
        bool usable, hasRows, searching;
        const char* lastQuery;
        bool prompt, button;
        std::optional<juce::String> text;
    };
    // Missing credentials outrank everything else, then rows hide the prompt, then the last query
    // picks the text. An empty optional means that the text already shown is left alone.
    const Case cases[] = {
        { "no usable credentials: set-up text and button", false, false, false, "", true, true, BeatportPrompt::setupText },
        { "no usable credentials, also with rows", false, true, true, "x", true, true, BeatportPrompt::setupText },
        { "usable, no search yet: the hint", true, false, false, "", true, false, BeatportPrompt::hintText },
        { "usable, nothing found (or a failed search without rows)", true, false, false, "deep house", true, false, nothing },
        { "a search out: the text stays", true, false, true, "deep house", true, false, std::nullopt },
        { "rows: no prompt", true, true, false, "deep house", false, false, std::nullopt },
    };
    for (const auto& c : cases)
    {
        // A std::nullopt and an empty string are different results here, so the optional itself is
        // compared.
        const auto p = BeatportPrompt::of (c.usable, c.hasRows, c.searching, c.lastQuery);
        EXPECT_EQ (p.promptShown, c.prompt) << c.what;
        EXPECT_EQ (p.buttonShown, c.button) << c.what;
        EXPECT_EQ (p.text, c.text) << c.what;
    }
}
