#pragma once

#include "ui/Fader.h"
#include "ui/Knob.h"
#include "ui/LevelMeter.h"
#include "ui/MixerLayout.h"
#include "ui/ParamButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class QuibeProcessor;

namespace zuv
{
/** The mixer between the two deck panels: a channel strip per deck (gain, three-band EQ with
    kills, filter, CUE, channel fader and meter), the centre column (master, cue mix, cue volume,
    QUANT, the stereo master meter and the limiter readout) and the crossfader.

    Every control is a parameter widget bound by id, which tags itself for MIDI learn, so the panel
    holds no mixer state and no handlers. Its children are added strip A, strip B, then the centre,
    each in a fixed order: that is also the order in which MIDI learn walks them. The channel
    knobs' captions are hidden and the panel draws them instead, at the strips' outer edges
    (MixerLayout); the centre knobs keep theirs.

    The editor's 60 Hz timer feeds each strip's meter, the master meter and the limiter label; the
    panel has no timer. [message thread] */
class MixerPanel : public juce::Component
{
public:
    /** One deck's strip: a plain holder of its widgets, not a component. They are built on the
        deck's parameter ids in the deck's colour and become the panel's children. */
    struct Channel
    {
        Channel (QuibeProcessor& processor, int deck);

        /** The five knobs in row order: gain, high, mid, low, filter. */
        std::array<Knob*, MixerLayout::numRows> knobs() const noexcept;
        /** The kill buttons: high, mid, low. */
        std::array<ParamButton*, 3> kills() const noexcept;

        std::unique_ptr<Knob> gain, high, mid, low, filter;
        std::unique_ptr<ParamButton> highKill, midKill, lowKill;
        std::unique_ptr<ParamButton> cue;
        std::unique_ptr<Fader> fader;
        /** One column; the editor feeds it the deck's peak as both sides. */
        LevelMeter meter;
    };

    /** A text the panel draws itself, centred in its rectangle. */
    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> bounds;
    };

    explicit MixerPanel (QuibeProcessor& processor);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Where the last resized() put everything. */
    const MixerLayout& currentLayout() const noexcept { return layout; }

    // Public for the editor, which feeds the meters and the limiter label, and for the tests.
    QuibeProcessor& processor;
    std::array<std::unique_ptr<Channel>, 2> channels; ///< deck A, deck B
    Knob masterKnob, cueMixKnob, cueVolKnob;
    ParamButton quantizeButton;
    LevelMeter masterMeter; ///< two columns: master left and right
    Fader crossfader;
    juce::Label limiterLabel;      ///< "LIMIT -x.x" while the limiter reduces by more than 0.5 dB
    std::vector<Caption> captions; ///< the strips' knob captions, rebuilt by every resized()

private:
    MixerLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerPanel)
};
} // namespace zuv
