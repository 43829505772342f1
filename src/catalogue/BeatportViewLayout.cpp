/*
 * Works out the placement of the catalogue view's children and the state of its prompt as plain
 * values. Layout depends on the size alone, the prompt on the four arguments, so no state carries
 * over between calls.
 */
#include "catalogue/BeatportViewLayout.h"

#include <algorithm>

namespace zuv
{
BeatportViewLayout BeatportViewLayout::of (int width, int height) noexcept
{
    const int w = std::max (0, width - 40);
    const int p = std::min (60, std::max (0, height - 60));
    const int s = std::min (34, std::max (0, height - 120));

    BeatportViewLayout l;
    l.table = { 0, 0, width, height };
    l.prompt = { 20, 60, w, p };
    // For a 400 x 300 view, w is 360, p is 60 and s is 34, which puts the button at x 90, y 122.
    l.setupButton = { 20 + (w - 220) / 2, 60 + p + (s - 30) / 2, 220, 30 };
    return l;
}

const juce::String BeatportPrompt::setupText { "Search Beatport and preview tracks on the headphones (cue).\n"
                                               "This needs Beatport API credentials (client ID and secret) issued by Beatport." };
const juce::String BeatportPrompt::hintText { "Type in the search field and press Return to search Beatport." };

juce::String BeatportPrompt::nothingFoundText (const juce::String& query)
{
    return "Nothing found for \"" + query + "\".";
}

BeatportPrompt BeatportPrompt::of (bool usableCredentials, bool hasRows, bool searching, const juce::String& lastQuery)
{
    if (! usableCredentials)
        return { true, true, setupText };

    // With rows, or during a search, the text stays unset, so the view keeps its earlier wording.
    BeatportPrompt prompt { ! hasRows, false, std::nullopt };
    if (! hasRows && ! searching)
        prompt.text = lastQuery.isNotEmpty() ? nothingFoundText (lastQuery) : hintText;
    return prompt;
}
} // namespace zuv
