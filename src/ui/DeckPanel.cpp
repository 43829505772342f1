/*
 * Runs one deck's control panel. Clicks go out as engine commands or processor calls, and refresh,
 * called on each tick, reads the deck back and sets the lit states and labels, so a text button
 * lights from the deck's state and not from the click itself. The header readouts are painted
 * rather than being child components, and refresh, paint and mouseUp take their areas from the
 * same layout. Menu and prompt answers arrive later, so they carry the deck's track generation,
 * which is checked before a grid is changed. Both kinds of drop end in the same load call.
 */
#include "ui/DeckPanel.h"

#include "app/DeckRules.h"
#include "app/Parameters.h"
#include "app/QuibeProcessor.h"
#include "browser/TrackDrag.h"
#include "common/AudioFiles.h"
#include "control/Actions.h"
#include "control/MidiLearn.h"
#include "control/MidiMapper.h"
#include "app/LoaderJobs.h"
#include "ui/Colours.h"
#include "ui/DeckHeaderLayout.h"
#include "ui/DeckPanelLayout.h"
#include "ui/DeckReadouts.h"
#include "ui/DeckView.h"
#include "engine/DisplayPosition.h"
#include "ui/GridMenu.h"
#include "ui/LabelFont.h"
#include "ui/ParameterAttachments.h"
#include "ui/Presenter.h"
#include "ui/TezzLookAndFeel.h"
#include "ui/UiClock.h"

namespace zuv
{
namespace
{
using Cmd = DeckEngine::Cmd;

/** The dark text on a lit button or a set hot cue: the palette's background. */
const juce::Colour kDarkText { 0xFF111213 };

/** The time readout with less than 30 s left while playing. */
const juce::Colour kEndWarning { 0xFFFF3030 };

/** An audio file among dropped names, tested by its name before the file system is asked, so a
    drag over the panel costs no stat for names that cannot be audio. */
bool isDroppedAudioFile (const juce::String& path)
{
    if (! hasAudioExtension (path))
        return false;
    const auto file = fileForTrackPath (path);
    return file.has_value() && isAudioFile (*file);
}

// Only buttonDown counts. A button that is merely hovered reads as released, which lets the CUE
// and nudge handlers tell a press from the mouse passing over.
bool isPressed (const juce::Button& button)
{
    return button.getState() == juce::Button::buttonDown;
}
} // namespace

//==============================================================================
DeckPanel::HotcueButton::HotcueButton (DeckPanel& o, int i)
    : juce::TextButton (juce::String())
    , owner (o)
    , index (i)
{
    setTooltip ("Hot cue " + juce::String (index + 1) + ": click to set (empty) or jump. Right-click / Shift-click deletes.");
    setWantsKeyboardFocus (false);
}

// Ctrl counts as well as Shift and the right button; on a Mac, Ctrl-click is the usual way to make
// a right click.
bool DeckPanel::HotcueButton::deletes (const juce::ModifierKeys& mods) noexcept
{
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isRightButtonDown();
}

// Acts on the press and not on the release, so a jump does not wait for the finger to come up.
// That is why these buttons get no onClick handler.
void DeckPanel::HotcueButton::mouseDown (const juce::MouseEvent& e)
{
    auto& processor = owner.processor;
    const int d = owner.deck;

    if (deletes (e.mods))
    {
        auto& info = processor.deckInfo[deckIndex (d)];
        // The range test comes before the array access, and a deck without audio has no cues to
        // delete.
        if (index >= 0 && index < 8 && info.audio != nullptr)
        {
            // A negative time marks an empty slot, because 0.0 is a real cue at the very start of
            // a track. The slot is emptied in the deck's record and in the collection, so that the
            // two agree, and the counter then announces the change.
            info.hotcues[(size_t) index] = -1.0;
            processor.collection.setHotcue (info.path, index, -1.0);
            ++info.changeCounter;
        }
    }
    else
    {
        processor.hotcue (d, index);
    }

    // Then the button shows its pressed state; the release does nothing more.
    juce::TextButton::mouseDown (e);
}

void DeckPanel::HotcueButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& info = owner.processor.deckInfo[deckIndex (owner.deck)];
    // An index outside 0 to 7 is treated as an empty slot, so painting never reads past the array.
    const double t = index >= 0 && index < 8 ? info.hotcues[(size_t) index] : -1.0;
    const auto c = hotcueColour (index);
    const auto area = getLocalBounds().reduced (2).toFloat();

    juce::Colour fill, text;
    if (t >= 0.0) // a hot cue at 0.0 s is set too
    {
        // Down is tested first because JUCE also reports a pressed button as highlighted; the
        // other order would never show the darker shade.
        fill = down ? c.darker (0.2f) : (highlighted ? c.brighter (0.1f) : c);
        text = kDarkText;
    }
    else
    {
        fill = highlighted ? colours::control.brighter (0.12f) : colours::control;
        // 0xCC is 204 of 255, so an empty slot shows its number in the cue's colour at 80 %
        // opacity.
        text = c.withAlpha ((juce::uint8) 0xCC);
    }

    g.setColour (fill);
    g.fillRoundedRectangle (area, 2.0f);

    g.setColour (text);
    g.setFont (labelFont (12.0f));
    g.drawText (juce::String (index + 1), getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
DeckPanel::DeckPanel (QuibeProcessor& p, int d)
    : processor (p)
    , deck (d)
    , deckColour (d == 0 ? colours::deckA : colours::deckB)
    , scrollingView (p, d)
    , overviewView (p, d)
    , keylockButton (p.parameters, deckId (pKeylock, d), "KEYLOCK", deckColour)
    , tempoFader (p.parameters, deckId (pTempo, d), true, deckColour)
    , fxOnButton (p.parameters, deckId (pFxOn, d), "FX", deckColour)
    , fxParamKnob (p.parameters, deckId (pFxParam, d), "Param", deckColour)
    , fxAmountKnob (p.parameters, deckId (pFxAmount, d), "Amount", deckColour)
{
    const auto di = deckIndex (deck);

    addAndMakeVisible (scrollingView);
    addAndMakeVisible (overviewView);

    // Gives the plain buttons their common look in one pass. Colours that differ for a single
    // button have to be set after this loop.
    for (auto* button : textButtons())
    {
        button->setColour (juce::TextButton::buttonOnColourId, deckColour);
        button->setColour (juce::TextButton::textColourOnId, kDarkText);
        button->setColour (juce::TextButton::textColourOffId, colours::text);
        // A focused JUCE button takes Return as a click, so a mouse click must not leave the
        // keyboard focus here.
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    // These two replace the deck colour set by the loop above; placed before it, they would be
    // overwritten.
    cueButton.setColour (juce::TextButton::buttonOnColourId, colours::cue);
    loopButton.setColour (juce::TextButton::buttonOnColourId, colours::loop);
    addAndMakeVisible (keylockButton);

    // The framework reports every state change, hovering included; CUE and the nudges act only
    // when the pressed state changes.
    cueButton.onStateChange = [this] { cueStateChanged(); };
    playButton.onClick = [this, di] { processor.engines[di].post (Cmd::PlayPause); };
    // The flag is read at the time of the click and its opposite is requested. The button's own
    // toggle state is not consulted, since it only mirrors the deck as of the last refresh.
    syncButton.onClick = [this, di] { processor.setSync (deck, ! processor.sync[di].load()); };
    masterButton.onClick = [this] { processor.toggleMaster (deck); };
    loopHalveButton.onClick = [this, di] { processor.setLoopSizeIndex (deck, processor.loopSize[di] - 1); };
    loopDoubleButton.onClick = [this, di] { processor.setLoopSizeIndex (deck, processor.loopSize[di] + 1); };
    // The size is looked up when the button is clicked, so the loop uses the current selection and
    // not the one in force when the panel was built.
    loopButton.onClick = [this, di] { processor.engines[di].post (Cmd::BeatLoop, loopBeats (processor.loopSize[di])); };
    loopInButton.onClick = [this, di] { processor.engines[di].post (Cmd::LoopIn); };
    loopOutButton.onClick = [this, di] { processor.engines[di].post (Cmd::LoopOut); };
    reloopButton.onClick = [this, di] { processor.engines[di].post (Cmd::Reloop); };
    jumpBackButton.onClick = [this] { processor.beatJump (deck, -1); };
    jumpForwardButton.onClick = [this] { processor.beatJump (deck, +1); };
    tapButton.onClick = [this] { processor.tapTempo (deck); };
    gridButton.onClick = [this] { showGridMenu(); };
    nudgeDownButton.onStateChange = [this] { nudgeStateChanged (false); };
    nudgeUpButton.onStateChange = [this] { nudgeStateChanged (true); };
    // Notifies also when the fader already sits at its default, so a host or a controller hears it.
    tempoResetButton.onClick = [this] { resetParameterToDefault (processor.parameters, deckId (pTempo, deck)); };

    hotcueButtons.reserve (8);
    for (int i = 0; i < 8; ++i)
    {
        // The panel owns the buttons, and each one refers back to the panel for its processor and
        // deck number.
        hotcueButtons.push_back (std::make_unique<HotcueButton> (*this, i));
        addAndMakeVisible (*hotcueButtons.back());
    }

    loopButton.setTooltip ("Loop of the selected size from the current beat (again: off)");
    tapButton.setTooltip ("Tap the beat 4+ times to set the track's BPM");
    nudgeDownButton.setTooltip ("Nudge: slower while held");
    nudgeUpButton.setTooltip ("Nudge: faster while held");
    tempoResetButton.setTooltip ("Tempo back to the track's own tempo");

    loopSizeLabel.setJustificationType (juce::Justification::centred);
    loopSizeLabel.setFont (labelFont (14.0f));
    loopSizeLabel.setColour (juce::Label::textColourId, colours::loop);
    addAndMakeVisible (loopSizeLabel);
    addAndMakeVisible (tempoFader);

    // Items first: the attachments select by item index (id n + 1 is choice n) at once.
    rangeBox.addItemList ({ "+-4%", "+-8%", "+-16%", "+-50%" }, 1);
    rangeBox.setWantsKeyboardFocus (false);
    rangeAttachment = attachComboBox (processor.parameters, deckId (pTempoRange, deck), rangeBox);
    addAndMakeVisible (rangeBox);

    addAndMakeVisible (fxOnButton);
    fxTypeBox.addItemList ({ "Echo", "Reverb", "Roll", "Gate", "Flanger", "Crush" }, 1);
    fxTypeBox.setWantsKeyboardFocus (false);
    fxTypeAttachment = attachComboBox (processor.parameters, deckId (pFxType, deck), fxTypeBox);
    addAndMakeVisible (fxTypeBox);
    addAndMakeVisible (fxParamKnob);
    addAndMakeVisible (fxAmountKnob);

    fxLabel.setFont (juce::Font (11.0f));
    fxLabel.setColour (juce::Label::textColourId, colours::textDim.brighter (0.3f));
    addAndMakeVisible (fxLabel);

    // Ties a control to a MIDI target made from the action and this deck, so the same button on
    // the other deck is a separate target. Momentary goes to CUE and the nudges, which act on both
    // press and release, and Trigger to the buttons that act once. The grid button gets no target.
    const auto tagAction = [this] (juce::Component& control, Action action, MidiMapper::Mode mode)
    { tagLearnable (control, MidiMapper::actionTarget (action, deck), mode); };
    tagAction (cueButton, Action::cue, MidiMapper::Momentary);
    tagAction (playButton, Action::play, MidiMapper::Trigger);
    tagAction (syncButton, Action::sync, MidiMapper::Trigger);
    tagAction (masterButton, Action::master, MidiMapper::Trigger);
    // Relies on the eight hot cue actions having consecutive numbers: i = 3 gives hotcue1 + 3, the
    // action of the fourth button. Inserting another action between them would shift the targets.
    for (int i = 0; i < 8; ++i)
        tagAction (*hotcueButtons[(size_t) i], (Action) (actionNumber (Action::hotcue1) + i), MidiMapper::Trigger);
    tagAction (loopHalveButton, Action::loopHalve, MidiMapper::Trigger);
    tagAction (loopDoubleButton, Action::loopDouble, MidiMapper::Trigger);
    tagAction (loopButton, Action::loop, MidiMapper::Trigger);
    tagAction (loopInButton, Action::loopIn, MidiMapper::Trigger);
    tagAction (loopOutButton, Action::loopOut, MidiMapper::Trigger);
    tagAction (reloopButton, Action::reloop, MidiMapper::Trigger);
    tagAction (jumpBackButton, Action::jumpBack, MidiMapper::Trigger);
    tagAction (jumpForwardButton, Action::jumpForward, MidiMapper::Trigger);
    tagAction (tapButton, Action::tap, MidiMapper::Trigger);
    tagAction (nudgeDownButton, Action::nudgeDown, MidiMapper::Momentary);
    tagAction (nudgeUpButton, Action::nudgeUp, MidiMapper::Momentary);
    tagAction (tempoResetButton, Action::tempoReset, MidiMapper::Trigger);
    // The two boxes stand for parameters, so they are tagged with the parameter's id instead of an
    // action.
    tagLearnable (rangeBox, deckId (pTempoRange, deck), MidiMapper::Direct);
    tagLearnable (fxTypeBox, deckId (pFxType, deck), MidiMapper::Direct);
}

DeckPanel::~DeckPanel()
{
    // Before the boxes they point at.
    fxTypeAttachment.reset();
    rangeAttachment.reset();
}

// The array size must match the list. A longer list does not compile, but a shorter one leaves
// null pointers at the end, which the constructor's loop would dereference.
std::array<juce::TextButton*, 17> DeckPanel::textButtons() noexcept
{
    return { &cueButton,  &playButton,   &syncButton,      &masterButton,  &loopHalveButton, &loopDoubleButton,
             &loopButton, &loopInButton, &loopOutButton,   &reloopButton,  &jumpBackButton,  &jumpForwardButton,
             &tapButton,  &gridButton,   &nudgeDownButton, &nudgeUpButton, &tempoResetButton };
}

//==============================================================================
void DeckPanel::cueStateChanged()
{
    const bool pressed = isPressed (cueButton);
    // Turns a stream of state reports into single edges: over, down, over, normal posts one
    // CueDown and one CueUp. Without the test, hovering alone would post CueUp.
    if (pressed == cueHeld)
        return;
    // The flag also keeps CUE lit in refresh for as long as the button is held, whatever the
    // deck's position.
    cueHeld = pressed;
    processor.engines[deckIndex (deck)].post (pressed ? Cmd::CueDown : Cmd::CueUp);
}

// The button that changed last wins while it is held; once it is released, the other one takes
// over again if it is still down. Hold down, then press up: the result goes from -kNudge to
// +kNudge. Release up and it returns to -kNudge; release down as well and it is 0.
float DeckPanel::nudgeFor (bool changedIsUp, bool downHeld, bool upHeld) noexcept
{
    const bool changedHeld = changedIsUp ? upHeld : downHeld;
    const bool otherHeld = changedIsUp ? downHeld : upHeld;
    const float changedSign = changedIsUp ? 1.0f : -1.0f;

    if (changedHeld)
        return changedSign * kNudge;
    if (otherHeld)
        return -changedSign * kNudge;
    return 0.0f;
}

void DeckPanel::nudgeStateChanged (bool up)
{
    const bool pressed = isPressed (up ? nudgeUpButton : nudgeDownButton);
    auto& held = nudgeHeld[up ? 1 : 0];
    if (pressed == held)
        return; // hovering: a nudge held on a controller stays

    // Stored before the call below, which needs the new state of this button together with the
    // other one's.
    held = pressed;
    processor.nudge[deckIndex (deck)].exchange (nudgeFor (up, nudgeHeld[0], nudgeHeld[1]));
}

//==============================================================================
void DeckPanel::showGridMenu()
{
    const auto d = deckIndex (deck);
    const auto& info = processor.deckInfo[d];

    MenuModel menu;
    menu.items = gridmenu::items (info.audio != nullptr, info.bpm);
    menu.target = &gridButton;
    menu.lookAndFeel = &getLookAndFeel();

    // The answer arrives after the menu has closed: by then the panel may be gone, or the deck may
    // hold another track (the Auto DJ loads the idle deck, the one being gridded).
    const int generation = processor.deckTrackGeneration[d];
    Presenter::current().showMenu (menu,
                                   [safe = juce::Component::SafePointer<DeckPanel> (this), generation] (int item)
                                   {
                                       if (safe != nullptr)
                                           safe->gridItemChosen (item, generation);
                                   });
}

// True only while the deck has audio and its generation is still the one noted when the menu
// opened: a menu opened at generation 7 has no effect once the deck stands at 8.
bool DeckPanel::holdsLoad (int generation) const
{
    const auto d = deckIndex (deck);
    return processor.deckInfo[d].audio != nullptr && processor.deckTrackGeneration[d] == generation;
}

void DeckPanel::gridItemChosen (int item, int generation)
{
    // Item 0 means that the menu was closed without a choice, as in JUCE's own menus.
    if (item == 0 || ! holdsLoad (generation))
        return;

    const auto d = deckIndex (deck);
    const auto& info = processor.deckInfo[d];

    switch (item)
    {
        case gridmenu::enterBpm:
        {
            TextPromptModel prompt;
            prompt.title = "BPM";
            prompt.message = juce::String ("Tempo of the track (deck ") + (deck == 0 ? "A" : "B") + ")";
            // Two decimals are offered, so 127.996 appears as 128.00, and a track without a tempo
            // starts from 0.00.
            prompt.initialText = juce::String (info.bpm > 0.0 ? info.bpm : 0.0, 2);
            prompt.lookAndFeel = &getLookAndFeel();
            prompt.fieldName = "bpm";
            // This is a second wait, during which the deck can be loaded again. The generation
            // from the menu is handed on, not read afresh, so that bpmTyped can still notice such
            // a change. A prompt that returns no text changes nothing.
            Presenter::current().askText (
                prompt,
                [safe = juce::Component::SafePointer<DeckPanel> (this), generation] (std::optional<juce::String> text)
                {
                    if (safe != nullptr && text.has_value())
                        safe->bpmTyped (*text, generation);
                });
            return;
        }
        case gridmenu::setMarker:
        {
            // Until the engine has taken the record's track, its position is the previous track's.
            const auto& engine = processor.engines[d];
            if (engine.trackGeneration.load() != processor.deckTrackGeneration[d])
                return;
            // Keeps the tempo and moves the first beat to the playhead as displayed at this
            // moment, so the marker lands where the user sees it.
            storeGrid (info.bpm, displayPositionSec (readPlayhead (engine), UiClock::hiResMs()));
            return;
        }
        case gridmenu::analyse:
            processor.reanalyse (deck);
            return;
        default:
            // The remaining items work out a new grid from the current one; an item that yields no
            // grid leaves the track as it is.
            if (const auto grid = gridmenu::edit (item, info.bpm, info.firstBeat))
                storeGrid (grid->bpm, grid->firstBeatSec);
            return;
    }
}

void DeckPanel::bpmTyped (const juce::String& text, int generation)
{
    if (! holdsLoad (generation))
        return;
    // Text that gives no tempo is ignored. The first beat is read now and not when the prompt
    // opened, so a marker moved in the meantime is kept.
    if (const auto bpm = gridmenu::typedBpm (text))
        storeGrid (*bpm, processor.deckInfo[deckIndex (deck)].firstBeat);
}

// Typed tempos, the marker and the menu's edits all meet here, so the test for an empty deck
// stands directly before the write.
void DeckPanel::storeGrid (double bpm, double firstBeatSec)
{
    if (processor.deckInfo[deckIndex (deck)].audio == nullptr)
        return;
    loader::setDeckGrid (processor, deck, bpm, firstBeatSec);
}

//==============================================================================
void DeckPanel::refresh()
{
    // One reading serves the whole tick, so the buttons and labels all describe the same moment.
    const auto view = readDeck (processor, deck, UiClock::hiResMs());
    // With a notification, JUCE would run the buttons' click handlers: merely showing that the
    // deck plays would post PlayPause.
    constexpr auto quietly = juce::dontSendNotification;

    // The buttons compare before they repaint, so setting an unchanged state costs nothing.
    playButton.setToggleState (view.playLit(), quietly);
    // Compared as a literal, so an unchanged text builds no string on the tick.
    const char* const playText = view.playing ? "PAUSE" : "PLAY";
    if (playButton.getButtonText() != playText)
        playButton.setButtonText (playText);

    cueButton.setToggleState (view.atCue() || cueHeld, quietly);
    syncButton.setToggleState (view.synced, quietly);
    masterButton.setToggleState (view.isMaster, quietly);
    loopButton.setToggleState (view.looping, quietly);
    reloopButton.setToggleState (view.looping, quietly);
    // Lit while a loop is half set, with an in point but no out point yet. An in point at 0.0
    // counts as set; a negative time means none.
    loopInButton.setToggleState (view.loopInSec >= 0.0 && view.loopOutSec < 0.0, quietly);

    // A fader the engine moves would fight the user; the Link leader's sets the session tempo.
    tempoFader.setEnabled (! view.faderFollows);

    if (view.loopSizeIndex != shownLabels.loopSizeIndex)
    {
        shownLabels.loopSizeIndex = view.loopSizeIndex;
        loopSizeLabel.setText (loopSizeText (view.loopSizeIndex), quietly);
    }
    // The stored values are plain copies of earlier readings, so an exact comparison is right, and
    // the text is rebuilt only after one of the three has changed.
    if (view.fxType != shownLabels.fxType || view.fxParam != shownLabels.fxParam || view.fxAmount != shownLabels.fxAmount)
    {
        shownLabels.fxType = view.fxType;
        shownLabels.fxParam = view.fxParam;
        shownLabels.fxAmount = view.fxAmount;
        fxLabel.setText (effectReadout (view.fxType, view.fxParam, view.fxAmount), quietly);
    }

    if (view.changeCounter != lastHotcueChange)
    {
        // The hot cue buttons keep no times of their own and paint from the deck's record, so
        // repainting them is all that a new count requires.
        lastHotcueChange = view.changeCounter;
        for (auto& button : hotcueButtons)
            button->repaint();
    }

    scrollingView.repaint();
    overviewView.repaint();
    // The header ends at 6 + 44 = 50 px at most and the master bar at 2.5, so a strip of 56 px
    // covers all the readouts without redrawing the controls below it.
    if (getWidth() > 0 && getHeight() > 0)
        repaint (DeckHeaderLayout::of (getWidth(), getHeight()).strip);
}

void DeckPanel::resized()
{
    // Places the child components only. The header's readouts have no bounds to set here, since
    // paint works out their positions from the current size.
    const auto l = DeckPanelLayout::of (getWidth(), getHeight());
    scrollingView.setBounds (l.scrollingView);
    overviewView.setBounds (l.overviewView);

    cueButton.setBounds (l.cue);
    playButton.setBounds (l.play);
    syncButton.setBounds (l.sync);
    masterButton.setBounds (l.master);
    keylockButton.setBounds (l.keylock);

    for (size_t i = 0; i < hotcueButtons.size(); ++i)
        hotcueButtons[i]->setBounds (l.hotcues[i]);
    loopHalveButton.setBounds (l.loopHalve);
    loopSizeLabel.setBounds (l.loopSize);
    loopDoubleButton.setBounds (l.loopDouble);
    loopButton.setBounds (l.loop);
    loopInButton.setBounds (l.loopIn);
    loopOutButton.setBounds (l.loopOut);
    reloopButton.setBounds (l.reloop);
    jumpBackButton.setBounds (l.jumpBack);
    jumpForwardButton.setBounds (l.jumpForward);
    tapButton.setBounds (l.tap);
    gridButton.setBounds (l.grid);

    rangeBox.setBounds (l.range);
    tempoFader.setBounds (l.tempoFader);
    nudgeDownButton.setBounds (l.nudgeDown);
    tempoResetButton.setBounds (l.tempoReset);
    nudgeUpButton.setBounds (l.nudgeUp);

    fxOnButton.setBounds (l.fxOn);
    fxTypeBox.setBounds (l.fxType);
    fxParamKnob.setBounds (l.fxParam);
    fxAmountKnob.setBounds (l.fxAmount);
    fxLabel.setBounds (l.fxLabel);
}

void DeckPanel::paint (juce::Graphics& g)
{
    // Comes before the clip test, so the background is also filled when only an area below the
    // header is being redrawn.
    fillPanel (g, getWidth(), getHeight());

    // The header lies above every child: a frame that repaints only the views skips it.
    const auto l = DeckHeaderLayout::of (getWidth(), getHeight());
    // The master bar lies above the header, from 0.5 to 2.5 px against the header's start at 6.
    // Its bounds are therefore joined to the test, or a repaint of the top edge alone would lose
    // it.
    if (! g.clipRegionIntersects (l.header.getUnion (l.masterBar.getSmallestIntegerContainer())))
        return;

    // Reads the deck again instead of keeping refresh's copy, so a repaint from any cause, such as
    // a resize or a drag, shows current values.
    const auto view = readDeck (processor, deck, UiClock::hiResMs());
    const auto texts = headerTexts (view, showRemaining);
    using J = juce::Justification;

    if (view.isMaster)
    {
        g.setColour (deckColour);
        g.fillRect (l.masterBar);
    }

    // Playing swaps the badge's colours: a dark letter on the deck colour, against a letter in the
    // deck colour on grey when stopped.
    g.setColour (view.playing ? deckColour : colours::control);
    g.fillRoundedRectangle (l.badge.toFloat(), 2.0f);
    g.setColour (view.playing ? kDarkText : deckColour);
    g.setFont (labelFont (20.0f));
    g.drawText (deck == 0 ? "A" : "B", l.badge, J::centred, false);

    g.setColour (colours::text);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText (texts.tempo, l.tempo, J::centredRight, false);

    g.setFont (labelFont (11.0f));
    g.setColour (texts.offsetDim ? colours::textDim : deckColour.brighter (0.3f));
    g.drawText (texts.offset, l.offset, J::centredRight, false);
    if (texts.key.isNotEmpty())
    {
        g.setColour (colours::accent);
        g.drawText (texts.key, l.key, J::centredRight, false);
    }

    if (texts.showsTime)
    {
        g.setColour (texts.timeWarning ? kEndWarning : colours::text);
        g.setFont (juce::Font (19.0f, juce::Font::bold));
        g.drawText (texts.time, l.time, J::centredRight, false);
        g.setColour (colours::textDim);
        g.setFont (juce::Font (11.0f));
        g.drawText (texts.length, l.length, J::centredRight, false);
    }

    // Long names are squeezed to 90 % of their width before they are cut.
    g.setColour (colours::text);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawFittedText (texts.title, l.title, J::centredLeft, 1, 0.9f);
    if (texts.artist.isNotEmpty())
    {
        g.setColour (colours::textDim.brighter (0.2f));
        g.setFont (juce::Font (12.5f));
        g.drawFittedText (texts.artist, l.artist, J::centredLeft, 1, 0.9f);
    }
}

void DeckPanel::mouseUp (const juce::MouseEvent& e)
{
    // Right and bottom edges excluded, as the box's own contains() has them.
    if (! DeckHeaderLayout::of (getWidth(), getHeight()).timeBox.toFloat().contains (e.position))
        return;
    // The box spans both lines of the time column, so a click on the length toggles the readout as
    // well. The flag belongs to this panel and reaches the text through paint.
    showRemaining = ! showRemaining;
    repaint();
}

// Drawn after the children, so the tint also covers the waveforms and buttons, which would hide
// anything drawn in paint.
void DeckPanel::paintOverChildren (juce::Graphics& g)
{
    if (! dragOver)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    // 0x2E is 46 of 255, a tint of about 18 % that leaves the controls readable.
    g.setColour (deckColour.withAlpha ((juce::uint8) 0x2E));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (deckColour);
    // A 2 px line is centred on its path, so an inset of 1 px keeps it wholly inside the panel.
    // The limits stop the size from going negative when the panel is under 2 px wide or high.
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 3.0f, 2.0f);
}

//==============================================================================
bool DeckPanel::isInterestedInDragSource (const SourceDetails& details)
{
    // Asked on every move of the drag: looks no further than the first path.
    return isTrackDrag (details.description);
}

void DeckPanel::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void DeckPanel::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void DeckPanel::itemDropped (const SourceDetails& details)
{
    // JUCE may send no exit call after a drop, so the highlight has to be cleared here too, or it
    // would stay on.
    dragOver = false;
    const auto paths = pathsFromDragDescription (details.description);
    // A deck takes one track: of several dragged, the first is loaded and the others are ignored.
    // An empty list leaves the deck alone.
    if (! paths.isEmpty())
        loadDropped (paths[0]);
    repaint();
}

// One audio file among the names is enough to accept the drag, and the search stops at the first
// one found.
bool DeckPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isDroppedAudioFile (path))
            return true;
    return false;
}

void DeckPanel::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void DeckPanel::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void DeckPanel::filesDropped (const juce::StringArray& files, int, int)
{
    // As with a dropped track, the exit call may not come, so the highlight ends here.
    dragOver = false;
    // Applies the same test as the drag check and loads the first match in the order given:
    // cover.jpg, a.wav, b.wav loads a.wav.
    for (const auto& path : files)
        if (isDroppedAudioFile (path))
        {
            loadDropped (path);
            break;
        }
    repaint();
}

void DeckPanel::loadDropped (const juce::String& path)
{
    // A path that is not absolute names no file; the processor ignores missing files and folders.
    if (const auto file = fileForTrackPath (path))
        processor.loadTrack (deck, *file);
}
} // namespace zuv
