#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuibeProcessor;

namespace zuv
{
/** The library browser below the decks.

    For now a stand-in with the calls the editor makes (refresh ten times a second, loading the
    selection onto a deck, moving the selection): it fills its place in the panel colour and notes
    each request, so the editor's keys, MIDI actions and timer can be built and tested; the
    browser with its sidebar, search, track table and menus takes its place. [message thread] */
class BrowserPanel : public juce::Component
{
public:
    explicit BrowserPanel (QuibeProcessor& processor);

    /** Match reference, rebuild when the collection changed, status line. */
    void refresh();
    /** Loads the selected track onto deck 0 (A) or 1 (B). */
    void loadSelected (int deck);
    /** Moves the selection by delta rows (MIDI browse up -1, down +1). */
    void moveSelection (int delta);

    void paint (juce::Graphics& g) override;

    /** Stand-in bookkeeping for the editor's tests: the refreshes, and the latest requests as
        "loadSelected <deck>" / "moveSelection <delta>" (the last 32). */
    int refreshCount = 0;
    juce::StringArray requests;

private:
    void note (const juce::String& request);

    QuibeProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPanel)
};
} // namespace zuv
