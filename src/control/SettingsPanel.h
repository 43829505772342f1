#pragma once

#include "control/AudioOutputs.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class QuibeProcessor;

namespace zuv
{
/** The settings panel under the gear button: master and cue output pairs, the holder's device
    dialog, the crossfader curve, the Link timing offset, the MIDI inputs, MIDI learn and the
    clearing of every mapping.

    The device is reached only through the process's DeviceHost, asked afresh on every use; without
    one (no standalone holder) the boxes stay empty and the panel says where outputs and inputs are
    set. A 500 ms timer keeps the boxes, the status line, the mapping count and the input toggles
    in step with the device, the mapper and the available inputs. The panel fills no background:
    the popup that holds it draws the frame. [message thread] */
class SettingsPanel : public juce::Component, public juce::Timer
{
public:
    explicit SettingsPanel (QuibeProcessor& processor);
    ~SettingsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Every 500 ms: refreshOutputs, then refreshMidi. */
    void timerCallback() override;

    /** Reads the routing from the device and refills the boxes when it changed; sets the status. */
    void refreshOutputs();
    /** Sets the mapping count and rebuilds the input toggles when the inputs' identifiers changed. */
    void refreshMidi();
    /** Routes the master and the cue (-1 off) to these pairs and saves the device state. A set-up
        the device refuses puts the previous one back and shows the error. */
    void applyOutputs (int masterPair, int cuePair);

    /** The timing box's text: "+12 ms", "0 ms", "-7 ms". */
    static juce::String timingText (double offsetMs);
    /** A typed timing: only "-+0123456789." are kept and read as a number; none reads as 0. */
    static double timingValue (const juce::String& text);

    static constexpr int kWidth = 400, kBaseHeight = 490, kInputRowHeight = 24;
    /** The panel's height for this many MIDI inputs (a row even for none). */
    static int heightFor (int numInputs) noexcept;

    /** Called by "MIDI Learn..."; set by the editor. */
    std::function<void()> onMidiLearn;

    // State and controls, public so the editor's tests and the benchmark can reach them.
    QuibeProcessor& processor;
    outputs::Routing routing;
    juce::String status;
    bool cueIsActive = false;
    juce::ComboBox masterBox, cueBox;
    juce::TextButton audioSettingsButton { "Audio/MIDI Settings..." };
    std::array<juce::TextButton, 3> curveButtons;
    std::unique_ptr<juce::ParameterAttachment> curveAttachment;
    juce::Slider linkTiming { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::TextButton learnButton { "MIDI Learn..." }, clearButton { "Clear all" };
    juce::String mappingText;
    juce::StringArray midiInputIds;
    juce::OwnedArray<juce::ToggleButton> midiToggles;
    bool midiFromHolder = false; ///< the inputs were listed by a holder (else its absence is shown)

private:
    /** A one-shot timer the panel owns, so a refill still pending goes with the panel. */
    struct OneShot : juce::Timer
    {
        std::function<void()> onFire;
        void timerCallback() override
        {
            stopTimer();
            if (onFire)
                onFire();
        }
    };

    void masterChosen();
    void cueChosen();
    void refillBoxes();

    OneShot settledRefresh; ///< refills from the device once it has settled after a change

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
} // namespace zuv
