#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuibeProcessor;

namespace zuv
{
/** The Auto DJ's control bar in the top bar.

    For now a stand-in with the calls the editor makes (refresh every third tick, the Auto DJ
    on/off action): it draws nothing and notes each request; the bar with its buttons, boxes and
    status takes its place. [message thread] */
class AutoDjBar : public juce::Component
{
public:
    explicit AutoDjBar (QuibeProcessor& processor);

    /** Brings the bar up to date with the Auto DJ. */
    void refresh();
    /** Switches the Auto DJ on or off. */
    void toggle();

    /** Stand-in bookkeeping for the editor's tests. */
    int refreshCount = 0;
    int toggleCount = 0;

private:
    QuibeProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoDjBar)
};
} // namespace zuv
