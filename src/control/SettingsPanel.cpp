/*
 * Shows the audio outputs, crossfader curve, Link timing and MIDI inputs, and writes the user's
 * choices back to the processor and the device host. A timer polls twice a second: refreshOutputs
 * and refreshMidi read the present state and compare it with the copy last shown, to avoid
 * needless rebuilding. A choice in an output box goes through masterChosen or cueChosen to
 * applyOutputs, which opens the new set-up, puts the old one back if that fails and then reads the
 * device again. The host is looked up at each use and may be null.
 */
#include "control/SettingsPanel.h"

#include "app/QuibeProcessor.h"
#include "sync/LinkSync.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"
#include "ui/Presenter.h"

namespace zuv
{
namespace
{
using Rect = juce::Rectangle<int>;

// A combo box uses id 0 for no selection, so pair 0 cannot use its index as its id; pair 2 gets
// 102. The gap keeps the pairs clear of the id for "Off".
constexpr int kCueOffId = 1, kPairIdBase = 100;
constexpr int kRefreshMs = 500, kSettleMs = 300;

const juce::String kCueOffText { "Off (previews play on the master)" };
const juce::String kCurveTips[3] = { "Smooth: both decks dip a little in the middle",
                                     "Power: constant loudness through the middle (for long blends)",
                                     "Cut: the other deck comes in fully right away (cuts, scratching)" };

// Shared by refreshMidi, resized and paint, so the toggles and the empty-list text use the same
// rows; row 0 lines up with the "INPUTS" label at y 476.
Rect inputRow (int i)
{
    return { 90, 476 + SettingsPanel::kInputRowHeight * i, 290, SettingsPanel::kInputRowHeight };
}
} // namespace

SettingsPanel::SettingsPanel (QuibeProcessor& p)
    : processor (p)
{
    masterBox.setTooltip ("The outputs the master goes to");
    cueBox.setTooltip ("The outputs for the headphones (cue)");
    masterBox.onChange = [this] { masterChosen(); };
    cueBox.onChange = [this] { cueChosen(); };
    addAndMakeVisible (masterBox);
    addAndMakeVisible (cueBox);

    audioSettingsButton.onClick = []
    {
        if (auto* host = deviceHost())
            host->showAudioSettings();
    };
    addAndMakeVisible (audioSettingsButton);

    // One segmented control of three buttons; the parameter, not a click, decides which is on.
    auto* curve = processor.parameters.getParameter ("xfCurve");
    const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (curve);
    // Fixed names stand in when the parameter is not a choice. A list shorter than three is no
    // problem for the indexing below: StringArray returns an empty string past its end.
    const juce::StringArray names = choice != nullptr ? choice->choices : juce::StringArray { "Smooth", "Power", "Cut" };
    const int edges[3] = { juce::Button::ConnectedOnRight, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                           juce::Button::ConnectedOnLeft };
    for (size_t k = 0; k < curveButtons.size(); ++k)
    {
        auto& button = curveButtons[k];
        button.setButtonText (names[(int) k]);
        // A click must not light the button by itself: it writes the parameter, and the
        // attachment's callback below sets all three toggles from the result, so automation and
        // clicks take the same path.
        button.setClickingTogglesState (false);
        button.setColour (juce::TextButton::buttonOnColourId, colours::glow);
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF000000));
        button.setConnectedEdges (edges[k]);
        button.setTooltip (kCurveTips[k]);
        button.onClick = [this, k]
        {
            if (curveAttachment != nullptr)
                curveAttachment->setValueAsCompleteGesture ((float) k);
        };
        addAndMakeVisible (button);
    }
    jassert (curve != nullptr); // the parameter always exists
    if (curve != nullptr)
    {
        curveAttachment = std::make_unique<juce::ParameterAttachment> (
            *curve,
            [this] (float value)
            {
                // The attachment passes the plain choice index, not a 0..1 value: 1.0 lights
                // button 1 and clears 0 and 2.
                const int n = juce::roundToInt (value);
                for (size_t k = 0; k < curveButtons.size(); ++k)
                    curveButtons[k].setToggleState (n == (int) k, juce::dontSendNotification);
            },
            nullptr);
        // Lights the button for the current value; without it none would be lit until the
        // parameter next changed.
        curveAttachment->sendInitialUpdate();
    }

    linkTiming.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 24);
    linkTiming.setRange (-LinkSync::kMaxOffsetMs, LinkSync::kMaxOffsetMs, 1.0);
    linkTiming.textFromValueFunction = [] (double v) { return timingText (v); };
    linkTiming.valueFromTextFunction = [] (const juce::String& text) { return timingValue (text); };
    linkTiming.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    linkTiming.setValue (processor.linkSync.offsetMs.load(), juce::dontSendNotification);
    // setValue leaves the text alone when the value does not change, as with an offset of 0, so
    // the text is redone here with the functions set above.
    linkTiming.updateText();
    linkTiming.onValueChange = [this] { processor.linkSync.offsetMs.store (LinkSync::clampOffsetMs (linkTiming.getValue())); };
    linkTiming.setTooltip ("Line up Quibe's beat with the other apps in Link by ear: + plays Quibe later, - earlier. "
                           "Double-click: 0");
    addAndMakeVisible (linkTiming);

    learnButton.setTooltip ("Map knobs, faders and buttons of a MIDI controller: click a control, then move it on the "
                            "controller");
    learnButton.onClick = [this]
    {
        if (onMidiLearn)
            onMidiLearn();
    };
    clearButton.setTooltip ("Remove all MIDI mappings");
    clearButton.onClick = [this]
    {
        processor.midiMap.clear();
        refreshMidi();
    };
    addAndMakeVisible (learnButton);
    addAndMakeVisible (clearButton);

    settledRefresh.onFire = [this] { refreshOutputs(); };

    // Sized before the first refreshMidi, which resizes only when the input list differs from the
    // empty one it starts with; with no inputs this size stays.
    setSize (kWidth, heightFor (0));
    refreshMidi();
    refreshOutputs();
    startTimer (kRefreshMs);
}

SettingsPanel::~SettingsPanel()
{
    stopTimer();
    settledRefresh.stopTimer();
}

int SettingsPanel::heightFor (int numInputs) noexcept
{
    // At least one row is kept, for the text shown when there are no inputs: 0 and 1 inputs give
    // the same height.
    return kBaseHeight + kInputRowHeight * juce::jmax (numInputs, 1);
}

juce::String SettingsPanel::timingText (double offsetMs)
{
    // 12.4 reads "+12 ms", -3 reads "-3 ms", and a value that rounds to 0 has no sign.
    const int rounded = juce::roundToInt (offsetMs);
    return (rounded > 0 ? "+" : "") + juce::String (rounded) + " ms";
}

double SettingsPanel::timingValue (const juce::String& text)
{
    // Reads back what timingText writes: "+12 ms" is cut to "+12" and gives 12; text with no
    // digits gives 0.
    return text.retainCharacters ("-+0123456789.").getDoubleValue();
}

void SettingsPanel::timerCallback()
{
    refreshOutputs();
    refreshMidi();
}

//==============================================================================
void SettingsPanel::refreshOutputs()
{
    auto* host = deviceHost();

    outputs::Routing now;
    if (host != nullptr && host->hasDevice())
        now = outputs::routingOf (host->deviceName(), host->outputNames(), host->activeOutputs(), processor.cueBeforeMain.load());

    const bool deviceNameMoved = now.deviceName != routing.deviceName;
    // An empty master box forces the fill, so the first call goes through refillBoxes even if the
    // routing equals the default one.
    if (! (outputs::sameChoices (now, routing) && masterBox.getNumItems() > 0))
    {
        routing = std::move (now);
        refillBoxes();
    }

    masterBox.setEnabled (! routing.pairs.empty());
    cueBox.setEnabled (routing.pairs.size() >= 2);
    audioSettingsButton.setEnabled (true);

    const bool active = outputs::cueActive (routing, processor.hasCueOutputs.load());
    const auto text = host == nullptr ? outputs::kNoHolderOutputsText : outputs::statusText (routing, active);
    if (text != status || active != cueIsActive || deviceNameMoved)
    {
        status = text;
        cueIsActive = active;
        repaint();
    }
}

void SettingsPanel::refillBoxes()
{
    // Nothing here may notify: a notification would run masterChosen or cueChosen and could reach
    // applyOutputs from a mere refresh.
    masterBox.clear (juce::dontSendNotification);
    cueBox.clear (juce::dontSendNotification);
    if (routing.pairs.empty())
        return; // no device: both boxes stay empty

    for (const auto& pair : routing.pairs)
        if (pair.label.isNotEmpty())
            masterBox.addItem (pair.label, pair.index + kPairIdBase);

    cueBox.addItem (kCueOffText, kCueOffId);
    // The master's pair is left out, so the cue cannot be set to it; the master box does list the
    // cue's pair, which masterChosen handles by swapping.
    for (const auto& pair : routing.pairs)
        if (pair.index != routing.master)
            cueBox.addItem (pair.label, pair.index + kPairIdBase);

    if (routing.master >= 0)
        masterBox.setSelectedId (routing.master + kPairIdBase, juce::dontSendNotification);
    cueBox.setSelectedId (routing.cue == -1 ? kCueOffId : routing.cue + kPairIdBase, juce::dontSendNotification);
}

void SettingsPanel::masterChosen()
{
    // Id 0 (nothing selected) and the pair already in use are ignored. With master 0 and cue 1,
    // choosing pair 1 gives master 1 and cue 0.
    const int id = masterBox.getSelectedId();
    if (id < kPairIdBase || id == routing.master + kPairIdBase)
        return;

    const int master = id - kPairIdBase;
    // Choosing the cue's pair swaps the two; the cue goes off when there was no master to take.
    const int cue = master == routing.cue ? routing.master : routing.cue;
    applyOutputs (master, cue);
}

void SettingsPanel::cueChosen()
{
    const int id = cueBox.getSelectedId();
    if (id <= 0)
        return;

    const int cue = id == kCueOffId ? -1 : id - kPairIdBase;
    if (cue != routing.cue)
        applyOutputs (juce::jmax (routing.master, 0), cue);
}

void SettingsPanel::applyOutputs (int masterPair, int cuePair)
{
    if (auto* host = deviceHost())
    {
        // Set before the device reopens, so the flag already matches when the new set-up starts;
        // the old value is kept for the failure path.
        const bool orderBefore = processor.cueBeforeMain.exchange (outputs::cueBeforeMain (masterPair, cuePair));

        // The framework closes the current device when a new set-up fails to open, which would
        // silence the master: the previous set-up is kept to be put back.
        const auto previous = host->setup();
        auto wanted = previous;
        wanted.outputChannels = outputs::outputChannels (masterPair, cuePair);
        // While this is true JUCE ignores the outputChannels mask set above.
        wanted.useDefaultOutputChannels = false;

        const auto error = host->applySetup (wanted);
        if (error.isEmpty())
        {
            host->saveDeviceState();
        }
        else
        {
            host->applySetup (previous);
            processor.cueBeforeMain.store (orderBefore);

            AlertModel alert;
            alert.icon = AlertModel::Icon::warning;
            alert.title = "Audio outputs";
            alert.message = error;
            Presenter::current().showAlert (alert, nullptr);
        }
    }

    // Refill from what the device really does, now and once it has settled.
    routing = {};
    // The reset above matters after a refusal: the device's routing would still equal the cached
    // one, no refill would follow and the box would go on showing the refused choice.
    refreshOutputs();
    settledRefresh.startTimer (kSettleMs);
}

//==============================================================================
void SettingsPanel::refreshMidi()
{
    const int mapped = (int) processor.midiMap.mappings.size();
    const auto text = mapped == 0 ? juce::String ("No MIDI mappings yet.")
                                  : juce::String (mapped) + (mapped == 1 ? " control mapped." : " controls mapped.");
    clearButton.setEnabled (mapped > 0);

    auto* host = deviceHost();
    const auto inputs = host != nullptr ? host->midiInputs() : std::vector<outputs::MidiInput> {};

    if (text != mappingText || midiFromHolder != (host != nullptr))
    {
        mappingText = text;
        midiFromHolder = host != nullptr;
        repaint();
    }

    juce::StringArray ids;
    for (const auto& input : inputs)
        ids.add (input.identifier);

    if (ids != midiInputIds)
    {
        midiInputIds = ids;
        // Clearing deletes the old toggles, which also takes them off the panel.
        midiToggles.clear();
        for (const auto& input : inputs)
        {
            auto* toggle = midiToggles.add (std::make_unique<juce::ToggleButton> (input.name));
            toggle->setTooltip ("Listen to " + input.name);
            // The identifier is captured by copy because inputs is local; toggle is the button
            // that owns this lambda, so the pointer is valid when a click runs it.
            toggle->onClick = [toggle, id = input.identifier]
            {
                if (auto* h = deviceHost())
                {
                    h->setMidiInputEnabled (id, toggle->getToggleState());
                    h->saveDeviceState();
                }
            };
            addAndMakeVisible (toggle);
        }
        // This calls resized only if the size really changes, so swapping one device for another
        // relies on the loop below to place the new toggles.
        setSize (kWidth, heightFor ((int) inputs.size()));
        for (int i = 0; i < midiToggles.size(); ++i)
            midiToggles[i]->setBounds (inputRow (i));
        repaint();
    }

    // Done on each call, not only after a rebuild, so an input switched on or off elsewhere shows
    // here at the next tick.
    for (int i = 0; i < midiToggles.size() && i < (int) inputs.size(); ++i)
        midiToggles[i]->setToggleState (inputs[(size_t) i].enabled, juce::dontSendNotification);
}

//==============================================================================
void SettingsPanel::resized()
{
    masterBox.setBounds (90, 92, 290, 28);
    cueBox.setBounds (90, 126, 290, 28);
    audioSettingsButton.setBounds (90, 182, 190, 26);
    curveButtons[0].setBounds (90, 254, 96, 28);
    curveButtons[1].setBounds (186, 254, 96, 28);
    curveButtons[2].setBounds (282, 254, 98, 28);
    linkTiming.setBounds (90, 326, 290, 28);
    learnButton.setBounds (90, 416, 150, 26);
    clearButton.setBounds (248, 416, 100, 26);
    for (int i = 0; i < midiToggles.size(); ++i)
        midiToggles[i]->setBounds (inputRow (i));
}

void SettingsPanel::paint (juce::Graphics& g)
{
    const auto left = juce::Justification::centredLeft;

    g.setColour (colours::text);
    g.setFont (labelFont (15.0f));
    g.drawText ("SETTINGS", Rect (20, 14, 360, 22), left, false);

    g.setFont (labelFont (10.5f));
    for (const auto& [title, y] : { std::pair<const char*, int> { "AUDIO OUTPUTS", 50 },
                                    { "CROSSFADER", 232 },
                                    { "LINK", 304 },
                                    { "MIDI CONTROLLER", 392 } })
    {
        g.setColour (colours::textDim);
        g.drawText (title, Rect (20, y, 360, 16), left, false);
        g.setColour (colours::controlEdge);
        g.fillRect (20, y + 17, 360, 1);
    }

    const juce::Font plain (12.0f);
    if (routing.deviceName.isNotEmpty())
    {
        g.setColour (colours::textDim);
        g.setFont (plain);
        g.drawText (routing.deviceName, Rect (20, 70, 360, 18), left, true);
    }

    g.setColour (colours::text);
    g.setFont (labelFont (11.0f));
    // The y values and heights repeat those in resized, such as 92 and 28 for masterBox, so the
    // two must be changed together.
    for (const auto& [label, y, h] : { std::tuple<const char*, int, int> { "MASTER", 92, 28 },
                                       { "CUE", 126, 28 },
                                       { "CURVE", 254, 28 },
                                       { "TIMING", 326, 28 },
                                       { "INPUTS", 476, 24 } })
        g.drawText (label, Rect (20, y, 70, h), left, false);

    g.setFont (plain);
    g.setColour (cueIsActive ? colours::cue : colours::textDim);
    g.drawText (status, Rect (90, 158, 290, 18), left, true);
    g.setColour (colours::textDim);
    g.drawText ("Nudge until the beats line up: + later, - earlier", Rect (90, 358, 290, 18), left, true);
    g.drawText (mappingText, Rect (90, 450, 290, 18), left, true);
    // Drawn in the place of the first toggle, the row that heightFor keeps even for an empty list.
    if (midiToggles.isEmpty())
        g.drawText (midiFromHolder ? juce::String ("No MIDI input devices found.") : outputs::kNoHolderMidiText, inputRow (0),
                    left, true);
}
} // namespace zuv
