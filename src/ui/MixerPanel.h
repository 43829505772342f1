#pragma once

#include "ui/LevelMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QuibeProcessor;

namespace zuv
{
/** The mixer between the two deck panels: a channel strip per deck, the master column with the
    master meter and the limiter readout, and the crossfader.

    For now a stand-in that holds what the editor's timer feeds (each strip's meter, the stereo
    master meter and the limiter label) and places the meters where the full panel puts them; the
    panel with its knobs, kill and cue buttons and faders takes its place. [message thread] */
class MixerPanel : public juce::Component
{
public:
    /** One deck's strip: a plain holder, not a component. */
    struct Channel
    {
        Channel (QuibeProcessor& processor, int deck);

        /** One column; the editor feeds it the deck's peak as both sides. */
        LevelMeter meter;
    };

    explicit MixerPanel (QuibeProcessor& processor);

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::array<std::unique_ptr<Channel>, 2> channels;
    LevelMeter masterMeter; ///< two columns: master left and right
    juce::Label limiterLabel;

private:
    QuibeProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerPanel)
};
} // namespace zuv
