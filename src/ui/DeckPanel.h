#pragma once

#include "ui/Fader.h"
#include "ui/Knob.h"
#include "ui/OverviewWaveform.h"
#include "ui/ParamButton.h"
#include "ui/ScrollingWaveform.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class QuibeProcessor;

namespace zuv
{
/** The panel of one deck (0 = A, 1 = B) in the main window: the header (painted), the scrolling
    waveform and the overview, the control block (CUE, PLAY, SYNC, MASTER, KEYLOCK, eight hot
    cues, the loop and jump rows, TAP, GRID, the tempo fader with its range, nudge and reset
    buttons) and the effect row. Where each goes is DeckPanelLayout's.

    The panel changes the deck only through parameters (its widgets are bound by id), the
    processor's deck operations, the deck engine's command queue and the deck's nudge (written
    with one exchange); it keeps no copy of the deck's state. A track dropped on it, a browser
    row or a file from the desktop, is loaded onto its deck; one drop loads one track.

    Its children are added views first, then the seventeen text buttons in their order, KEYLOCK,
    the hot cues, the loop size label, the tempo fader, the range box, FX, the effect type, the
    two knobs and the effect readout: that is also the order in which MIDI learn finds them.
    None of its buttons takes keyboard focus, so the main window keeps the keyboard.

    The editor calls refresh() on every tick of its display timer. [message thread] */
class DeckPanel : public juce::Component, public juce::DragAndDropTarget, public juce::FileDragAndDropTarget
{
public:
    /** One of the eight hot cue buttons. A plain press sets the hot cue when it is empty and
        jumps to it when it is set (QuibeProcessor::hotcue); a press with Shift, Ctrl or the right
        button deletes it, in the deck record and the collection. The action happens on the
        press; the button has no click callback. It paints itself from the deck record: a set
        hot cue in its own colour, an empty one in the control colour with its number in the hot
        cue's colour. */
    class HotcueButton : public juce::TextButton
    {
    public:
        HotcueButton (DeckPanel& owner, int index);

        void mouseDown (const juce::MouseEvent& e) override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        /** Whether a press with these modifiers deletes: Shift, Ctrl or the right button
            (Command and Alt do not count). */
        static bool deletes (const juce::ModifierKeys& mods) noexcept;

        DeckPanel& owner;
        const int index; ///< 0..7, the hot cue's number minus 1

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HotcueButton)
    };

    DeckPanel (QuibeProcessor& processor, int deck);
    ~DeckPanel() override;

    /** Brings the panel up to date with the deck (one DeckView read per call); the editor calls
        it on every tick. The lights, PLAY's text, the tempo fader's enabling and the two labels
        change only when what they show changes, the hot cues repaint only when the deck record's
        change counter moves, and the header strip and both views repaint every time, since they
        show a moving track. */
    void refresh();

    /** GRID's click: the beat-grid menu (gridmenu::items), shown through the presenter at GRID in
        the editor's look. A choice applies only to the track the deck held when the menu opened,
        and only while the panel exists. */
    void showGridMenu();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    /** A click in the header's time box switches the readout between remaining and elapsed time,
        with or without a track. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Whether the time readout shows the remaining time (else the elapsed); a new panel does. */
    bool showsRemainingTime() const noexcept { return showRemaining; }

    // Browser rows: interested in a track drag that carries at least one path; a drop loads the
    // first.
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // Files from the desktop: interested when one of them is an audio file; a drop loads the
    // first audio file of the list.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The nudge a change of one nudge button gives, with the other's held state: the changed
        button's own while it is held (so the one pressed last wins), else the other's while that
        one is held (releasing one leaves the other), else 0. */
    static float nudgeFor (bool changedIsUp, bool downHeld, bool upHeld) noexcept;

    // Members in construction order. Public for the editor, MIDI learn, the benchmarks and the
    // tests, which reach the children the panel holds.
    QuibeProcessor& processor;
    const int deck;
    const juce::Colour deckColour;

    ScrollingWaveform scrollingView;
    OverviewWaveform overviewView;

    juce::TextButton cueButton { "CUE" }, playButton { "PLAY" }, syncButton { "SYNC" }, masterButton { "MASTER" };
    ParamButton keylockButton;
    std::vector<std::unique_ptr<HotcueButton>> hotcueButtons;
    juce::TextButton loopHalveButton { "<" }, loopDoubleButton { ">" };
    juce::TextButton loopButton { "LOOP" }, loopInButton { "IN" }, loopOutButton { "OUT" }, reloopButton { "RELOOP" };
    juce::TextButton jumpBackButton { "<< JUMP" }, jumpForwardButton { "JUMP >>" };
    juce::TextButton tapButton { "TAP" }, gridButton { "GRID" };
    juce::Label loopSizeLabel;
    Fader tempoFader;
    juce::ComboBox rangeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rangeAttachment;
    juce::TextButton nudgeDownButton { "-" }, nudgeUpButton { "+" }, tempoResetButton { "0" };
    ParamButton fxOnButton;
    juce::ComboBox fxTypeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> fxTypeAttachment;
    Knob fxParamKnob, fxAmountKnob;
    juce::Label fxLabel;

private:
    /** The seventeen plain text buttons, in their order. */
    std::array<juce::TextButton*, 17> textButtons() noexcept;

    void cueStateChanged();
    void nudgeStateChanged (bool up);
    void loadDropped (const juce::String& path);

    /** The grid menu's answer for the track of load generation; the BPM prompt's. */
    void gridItemChosen (int item, int generation);
    void bpmTyped (const juce::String& text, int generation);
    /** Whether the deck record still holds the track of that load generation. */
    bool holdsLoad (int generation) const;
    void storeGrid (double bpm, double firstBeatSec);

    bool showRemaining = true; ///< the time readout shows the remaining time
    bool dragOver = false;     ///< a drag the panel accepts hovers over it
    bool cueHeld = false;      ///< CUE's pressed state as last sent to the engine
    /** The nudge buttons' pressed states ("-", "+") as last written to the nudge: the framework
        reports hovering as a state change too, and only a press or a release may touch it. */
    std::array<bool, 2> nudgeHeld { false, false };
    int lastHotcueChange = -1; ///< the deck record's change counter at the hot cues' last repaint

    /** What the two labels were last built from, so a tick that changes neither builds no text. */
    struct LabelInputs
    {
        int loopSizeIndex = -1;
        int fxType = -1;
        float fxParam = -1.0f, fxAmount = -1.0f;
    };
    LabelInputs shownLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeckPanel)
};
} // namespace zuv
