#pragma once

#include "ui/OverviewWaveform.h"
#include "ui/ScrollingWaveform.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuibeProcessor;

namespace zuv
{
/** The panel of one deck (0 = A, 1 = B) in the main window.

    For now a stand-in with the final constructor and refresh: it fills its place in the panel
    colour with the deck's letter and holds the two waveform views at their places
    (DeckPanelLayout), repainting both on every refresh; the transport, hot cues, loops, tempo
    fader and effect row join it later. Not opaque, like the full panel. [message thread] */
class DeckPanel : public juce::Component
{
public:
    DeckPanel (QuibeProcessor& processor, int deck);

    /** Brings the panel up to date with the deck; the editor calls it on every tick. The views
        show a moving track, so both repaint every time. */
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** How often the editor refreshed it (stand-in bookkeeping for the editor's tests). */
    int refreshCount = 0;

    ScrollingWaveform scrollingView;
    OverviewWaveform overviewView;

private:
    QuibeProcessor& processor;
    const int deck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeckPanel)
};
} // namespace zuv
