#pragma once

#include "catalogue/Track.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class QuibeProcessor;

namespace zuv
{
/** The catalogue view, which the browser shows in its table's place while its current view is
    the catalogue (a view no sidebar entry offers in this build).

    For now a stand-in with the calls and members the browser uses: it keeps the last query and
    the decks asked for, holds no rows and an empty status, and fills its place in the
    background colour; the view with its result table, previews and set-up prompt takes its
    place. It starts hidden; the browser adds it as a hidden child. [message thread] */
class BeatportView : public juce::Component
{
public:
    explicit BeatportView (QuibeProcessor& processor);

    /** Set by the holder; called after every change of status. May be empty. */
    std::function<void()> onStatus;

    /** The holder calls it each time it shows the view. */
    void activate();
    /** Searches the catalogue for the text (trimmed). */
    void search (const juce::String& query);
    /** Loads the selected result's preview clip onto deck 0 (A) or 1 (B). */
    void loadSelected (int deck);

    void paint (juce::Graphics& g) override;

    /** The results in display order. */
    std::vector<beatport::Track> rows;
    /** The status text the holder shows in its status line. */
    juce::String status;
    /** The trimmed text of the last search started; empty before the first. */
    juce::String lastQuery;
    /** The first activation has run. */
    bool activated = false;

    /** Stand-in bookkeeping for the browser's tests: activations, and the decks asked to load. */
    int activationCount = 0;
    std::vector<int> loadRequests;

private:
    QuibeProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatportView)
};
} // namespace zuv
