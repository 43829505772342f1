/*
 * Drives a settings panel built on a real processor, with the audio device replaced by a fake and
 * the alerts recorded. Tests prepare the fake or the processor, open a panel that reads that
 * state, then act on its controls and check three places: the panel's own fields, the calls the
 * fake recorded, and the processor's values. The panel's timer is stopped, so a change made behind
 * its back shows only after an explicit refresh. Clicks sent with triggerClick arrive through the
 * message queue, so those tests pump messages before checking; direct callbacks and synchronous
 * notifications need no pumping.
 */
#include "control/SettingsPanel.h"

#include "app/ProcessorFixture.h"
#include "support/FakeDeviceHost.h"
#include "support/MouseEvents.h"
#include "support/RecordingPresenter.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"

#include <gtest/gtest.h>

using zuv::SettingsPanel;
using zuv::test::bits;
using zuv::test::FakeDeviceHost;
using zuv::test::RecordingPresenter;
using zuv::test::UiProbe;
using Kind = RecordingPresenter::Shown::Kind;

namespace
{
// Gives the ids in display order, so a comparison checks both which items are offered and how they
// are sorted. In the output boxes a pair's id is 100 plus its number, and id 1 is the cue box's
// "Off".
std::vector<int> itemIds (const juce::ComboBox& box)
{
    std::vector<int> ids;
    for (int i = 0; i < box.getNumItems(); ++i)
        ids.push_back (box.getItemId (i));
    return ids;
}

/** A panel on a real processor with a fake device of three output pairs. The panel's timer is
    stopped: each test refreshes when it means to. */
class SettingsPanelTest : public zuv::test::ProcessorFixture
{
protected:
    // The fake has to exist before a panel is opened, because opening already reads the device. No
    // panel is made here, so each test can set up its state first.
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        host = std::make_unique<FakeDeviceHost>();
    }

    // Takes things down in the reverse order of use: the panel goes while the host and the
    // processor it was built on still exist, and the processor's fixture goes last.
    void TearDown() override
    {
        panel.reset();
        host.reset();
        ProcessorFixture::TearDown();
    }

    // Builds a new panel from the present state and drops the one before it. A reference from an
    // earlier call dangles after that, so tests that open in a loop take a new reference on each
    // pass.
    SettingsPanel& open()
    {
        panel = std::make_unique<SettingsPanel> (*processor);
        panel->stopTimer();
        return *panel;
    }

    /** Opens the device with these channels active and the panel on it. */
    SettingsPanel& openOn (const juce::BigInteger& active, bool cueBeforeMain = false)
    {
        // Both values are set before the panel is built, since it works out its routing on
        // opening. The active channels alone don't say which pair is the cue: with channels 0 to
        // 3, pair 0 is the master unless the flag says the cue comes first.
        host->open (active);
        processor->cueBeforeMain.store (cueBeforeMain);
        return open();
    }

    // Finds the slider's editable text by type among its child components, as the slider has no
    // accessor for it. Returns null if there is no label, so callers check before typing into it.
    juce::Label* timingBox() const
    {
        for (auto* child : panel->linkTiming.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }

    std::unique_ptr<FakeDeviceHost> host;
    std::unique_ptr<SettingsPanel> panel;
    RecordingPresenter presenter;
};
} // namespace

// Pair n covers channels 2n and 2n + 1, so channels 2 to 5 are pairs 1 and 2: master 1 (id 101)
// and cue 2 (id 102). The cue list leaves out 101 because the master has it, while the master list
// keeps all three pairs.
TEST_F (SettingsPanelTest, BoxesOfferThePairsAndTheCueNeverTheMaster)
{
    auto& p = openOn (bits ({ 2, 3, 4, 5 }));
    EXPECT_EQ (p.getWidth(), 400);
    EXPECT_EQ (p.routing.master, 1);
    EXPECT_EQ (p.routing.cue, 2);
    EXPECT_EQ (itemIds (p.masterBox), (std::vector<int> { 100, 101, 102 }));
    EXPECT_EQ (p.masterBox.getItemText (0), "Output 1 + 2");
    EXPECT_EQ (itemIds (p.cueBox), (std::vector<int> { 1, 100, 102 }));
    EXPECT_EQ (p.cueBox.getItemText (0), "Off (previews play on the master)");
    EXPECT_EQ (p.masterBox.getSelectedId(), 101);
    EXPECT_EQ (p.cueBox.getSelectedId(), 102);
    EXPECT_TRUE (p.masterBox.isEnabled());
    EXPECT_TRUE (p.cueBox.isEnabled());
    EXPECT_TRUE (host->applied.empty()) << "reading changes nothing";

    // The same routing again leaves the boxes alone: an open box list is not pulled away.
    p.masterBox.setSelectedId (100, juce::dontSendNotification);
    // The box was moved to 100 without a notification, so the routing is still master 1. A refill
    // would select 101 again; finding 100 afterwards shows that the boxes were skipped.
    p.refreshOutputs();
    EXPECT_EQ (p.masterBox.getSelectedId(), 100);
}

TEST_F (SettingsPanelTest, BoxChoicesRouteThroughTheDeviceSetUp)
{
    // The after values are pair numbers, with -1 for no cue. Where applies is false only the cue
    // order is compared, so the channels and pairs in those rows are fillers.
    struct Case
    {
        const char* what;
        juce::BigInteger active;
        bool cueFirst;
        bool masterBox; // else the cue box
        int id;
        bool applies;
        juce::BigInteger channels;
        bool cueFirstAfter;
        int masterAfter, cueAfter;
    };
    // In the first row master 0 and cue 1 change places: the same four channels stay active and
    // only the cue-first flag flips. In the second, master 2 joins cue 1, giving channels 2 to 5;
    // the cue is now the lower pair, so the flag turns true there as well.
    const Case cases[] = {
        { "the cue's pair as master swaps the two", bits ({ 0, 1, 2, 3 }), false, true, 101, true, bits ({ 0, 1, 2, 3 }), true, 1,
          0 },
        { "another master keeps the cue", bits ({ 0, 1, 2, 3 }), false, true, 102, true, bits ({ 2, 3, 4, 5 }), true, 2, 1 },
        { "a master with no cue keeps it off", bits ({ 0, 1 }), false, true, 102, true, bits ({ 4, 5 }), false, 2, -1 },
        { "the current master does nothing", bits ({ 0, 1 }), false, true, 100, false, {}, false, 0, -1 },
        { "cue off keeps the master", bits ({ 2, 3, 4, 5 }), false, false, 1, true, bits ({ 2, 3 }), false, 1, -1 },
        { "a cue below the master: cue first, master still the higher", bits ({ 2, 3 }), false, false, 100, true,
          bits ({ 0, 1, 2, 3 }), true, 1, 0 },
        { "a cue with no master takes pair 0 as master", {}, false, false, 102, true, bits ({ 0, 1, 4, 5 }), false, 0, 2 },
        { "the current cue does nothing", bits ({ 0, 1 }), false, false, 1, false, {}, false, 0, -1 },
        { "cue off from cue first", bits ({ 0, 1, 2, 3 }), true, false, 1, true, bits ({ 2, 3 }), false, 1, -1 },
    };
    for (const auto& c : cases)
    {
        // The fake lives through the whole loop while the panel is rebuilt for each row, so its
        // records are emptied to count this row's calls alone.
        host->applied.clear();
        host->saves = 0;
        auto& p = openOn (c.active, c.cueFirst);

        auto& box = c.masterBox ? p.masterBox : p.cueBox;
        // The synchronous notification runs the box's handler before this call returns, so the
        // results can be checked straight away.
        box.setSelectedId (c.id, juce::sendNotificationSync);

        // Stops the test on a wrong count, because the lines below index the first entry.
        ASSERT_EQ (host->applied.size(), c.applies ? 1u : 0u) << c.what;
        EXPECT_EQ (processor->cueBeforeMain.load(), c.cueFirstAfter) << c.what;
        if (! c.applies)
            continue;
        EXPECT_EQ (host->applied[0].outputChannels, c.channels) << c.what;
        // JUCE ignores the channel set when the default flag is on, so the chosen channels count
        // only with it off.
        EXPECT_FALSE (host->applied[0].useDefaultOutputChannels) << c.what;
        EXPECT_EQ (host->saves, 1) << c.what;
        EXPECT_EQ (p.routing.master, c.masterAfter) << c.what;
        EXPECT_EQ (p.routing.cue, c.cueAfter) << c.what;
        EXPECT_EQ (p.masterBox.getSelectedId(), c.masterAfter + 100) << c.what;
        EXPECT_EQ (p.cueBox.getSelectedId(), c.cueAfter < 0 ? 1 : c.cueAfter + 100) << c.what;
    }
    EXPECT_TRUE (presenter.shown.empty());
}

// Starts from master 1 alone and picks pair 0 as the cue, which needs channels 0 to 3 with the cue
// first. After the refusal the set-up, the cue order and the boxes must all return to master 1
// without a cue, one alert must be shown, and nothing may be saved.
TEST_F (SettingsPanelTest, ARefusedSetUpPutsThePreviousBackAndRefillsFromTheDevice)
{
    auto& p = openOn (bits ({ 2, 3 }));
    ASSERT_EQ (p.routing.master, 1);
    host->refuse ("Could not open the device");

    // A cue below the master would put the cue first: refused, the order goes back too.
    p.cueBox.setSelectedId (100, juce::sendNotificationSync);

    ASSERT_EQ (host->applied.size(), 2u);
    EXPECT_EQ (host->applied[0].outputChannels, bits ({ 0, 1, 2, 3 }));
    EXPECT_EQ (host->applied[1].outputChannels, bits ({ 2, 3 })) << "the previous set-up, applied again";
    EXPECT_TRUE (host->hasDevice()) << "the master plays again";
    EXPECT_FALSE (processor->cueBeforeMain.load());
    EXPECT_EQ (host->saves, 0);

    const auto alerts = presenter.all (Kind::alert);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0]->alert.title, "Audio outputs");
    EXPECT_EQ (alerts[0]->alert.message, "Could not open the device");

    // Refilled at once from the device as it is...
    EXPECT_EQ (p.routing.master, 1);
    EXPECT_EQ (p.routing.cue, -1);
    EXPECT_EQ (p.cueBox.getSelectedId(), 1);

    // ...and again once it has settled, 300 ms later (the panel's own timer is stopped).
    host->current.outputChannels = bits ({ 4, 5 });
    // Half of the 300 ms delay: the device already reports channels 4 and 5, yet the panel must
    // still show pair 1. The wait below then allows ample time for the delayed refill to find pair
    // 2.
    zuv::test::pumpFor (150);
    EXPECT_EQ (p.routing.master, 1);
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return p.routing.master == 2; }, 2000));
    EXPECT_EQ (p.masterBox.getSelectedId(), 102);
}

TEST_F (SettingsPanelTest, StatusTextsAndTheirColour)
{
    // The holder and the device vary separately: without a holder the standalone text wins even
    // over an open device with a cue pair. The processor's cue flag counts too, so four active
    // channels still read as no cue when it is false.
    struct Case
    {
        const char* what;
        bool holder, device;
        juce::StringArray names;
        juce::BigInteger active;
        bool hasCueOutputs;
        const char* status;
        bool cueColour, masterEnabled, cueEnabled;
    };
    const juce::StringArray four { "Out 1", "Out 2", "Out 3", "Out 4" };
    const Case cases[] = {
        { "cue active", true, true, four, bits ({ 0, 1, 2, 3 }), true, "Cue (headphones) on Out 3 + 4", true, true, true },
        { "a cue pair the processor has no outputs for", true, true, four, bits ({ 0, 1, 2, 3 }), false,
          "No cue output: previews play on the master.", false, true, true },
        { "no cue", true, true, four, bits ({ 0, 1 }), true, "No cue output: previews play on the master.", false, true, true },
        { "one pair",
          true,
          true,
          { "L", "R" },
          bits ({ 0, 1 }),
          true,
          "This device has only 2 outputs: the cue needs 4.",
          false,
          true,
          false },
        { "no device", true, false, four, {}, true, "No audio output device: open Audio/MIDI Settings.", false, false, false },
        { "no holder", false, true, four, bits ({ 0, 1, 2, 3 }), true, "Audio outputs are set in the standalone app.", false,
          false, false },
    };
    for (const auto& c : cases)
    {
        host->available = c.holder;
        host->channelNames = c.names;
        processor->hasCueOutputs.store (c.hasCueOutputs);
        auto& p = openOn (c.active);
        // Set after openOn, which opens the device, so that a row can close it again. The refresh
        // by hand then makes the panel see it.
        host->deviceOpen = c.device;
        p.refreshOutputs();

        EXPECT_EQ (p.status, c.status) << c.what;
        EXPECT_EQ (p.masterBox.isEnabled(), c.masterEnabled) << c.what;
        EXPECT_EQ (p.cueBox.isEnabled(), c.cueEnabled) << c.what;
        EXPECT_TRUE (p.audioSettingsButton.isEnabled()) << c.what;
        if (! c.device || ! c.holder)
        {
            EXPECT_EQ (p.masterBox.getNumItems(), 0) << c.what;
            EXPECT_EQ (p.cueBox.getNumItems(), 0) << c.what;
        }

        const auto probe = UiProbe::of (p, c.what);
        // This is the status line's place in the panel, so it has to move along with the layout.
        // Exactly one of the two colours may appear inside it: the cue colour when a cue is
        // active, the dim one otherwise.
        const juce::Rectangle<int> statusRow (90, 158, 290, 18);
        const int cue = probe.count (statusRow, zuv::colours::cue), dim = probe.count (statusRow, zuv::colours::textDim);
        EXPECT_EQ (cue > 0, c.cueColour) << c.what << ": " << cue << " cue-coloured pixels";
        EXPECT_EQ (dim > 0, ! c.cueColour) << c.what << ": " << dim << " dim pixels";
    }
}

// Covers two ways of having no holder: no adapter at all, where host is null, and an adapter that
// reports none. The panel must give the same texts and leave the routing alone in both.
TEST_F (SettingsPanelTest, WithoutAHolderNothingIsAskedAndBothTextsSaySo)
{
    for (const bool installed : { false, true })
    {
        panel.reset();
        host.reset(); // nothing installed at all
        if (installed)
        {
            host = std::make_unique<FakeDeviceHost>();
            host->available = false; // an adapter that finds no holder
        }
        processor->cueBeforeMain.store (false);

        auto& p = open();
        EXPECT_EQ (p.status, "Audio outputs are set in the standalone app.");
        EXPECT_FALSE (p.midiFromHolder);
        EXPECT_TRUE (p.midiToggles.isEmpty());
        // Calling the handler directly runs it at once, so the dialog count below needs no message
        // pumping.
        p.audioSettingsButton.onClick();
        // A cue of 0 below a master of 1 would turn the cue-first flag on if it were routed, so
        // the flag staying false proves the call did nothing.
        p.applyOutputs (1, 0);
        EXPECT_FALSE (processor->cueBeforeMain.load()) << "nothing routed, nothing reordered";
        if (host != nullptr)
        {
            EXPECT_EQ (host->dialogs, 0);
            EXPECT_TRUE (host->applied.empty());
        }

        // The MIDI line stands where the toggles would.
        const auto probe = UiProbe::of (p, installed ? "adapter" : "none");
        // Looks for the text by its pixels, in the same rectangle that the first input toggle
        // takes when there are inputs.
        EXPECT_GT (probe.count ({ 90, 476, 290, 24 }, zuv::colours::textDim, 40), 20);
    }
    EXPECT_TRUE (presenter.shown.empty());
}

TEST_F (SettingsPanelTest, TimingTextsAndTypedValuesReachTheOffset)
{
    struct Text
    {
        double value;
        const char* text;
    };
    for (const auto& t : { Text { 12.0, "+12 ms" }, Text { 0.0, "0 ms" }, Text { -7.0, "-7 ms" }, Text { 99.6, "+100 ms" } })
        EXPECT_EQ (SettingsPanel::timingText (t.value), t.text);

    // Stored before opening, so the slider has to pick up the processor's offset instead of
    // starting at its own default.
    processor->linkSync.offsetMs.store (33.0);
    auto& p = open();
    EXPECT_EQ (p.linkTiming.getValue(), 33.0);
    auto* box = timingBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "+33 ms");

    struct Typed
    {
        const char* text;
        double value;
    };
    // Entries are rounded to whole milliseconds, held within -100 to 100, and read as 0 when they
    // hold no number. Each expected value differs from the one before it, so an entry that was
    // ignored would fail.
    const Typed typed[] = { { "-12.4ms", -12.0 }, { "250", 100.0 }, { "abc", 0.0 },
                            { "-15ms", -15.0 },   { "+7 ms", 7.0 }, { "-250", -100.0 } };
    for (const auto& t : typed)
    {
        box->setText (t.text, juce::sendNotificationSync);
        EXPECT_EQ (p.linkTiming.getValue(), t.value) << t.text;
        EXPECT_EQ (processor->linkSync.offsetMs.load(), t.value) << t.text;
    }

    // Moves away from 0 first, so that the double click has something to reset.
    p.linkTiming.setValue (42.0, juce::sendNotificationSync);
    ASSERT_EQ (processor->linkSync.offsetMs.load(), 42.0);
    p.linkTiming.mouseDoubleClick (zuv::test::mouseEvent (p.linkTiming, { 10.0f, 10.0f }, {}, 2));
    EXPECT_EQ (p.linkTiming.getValue(), 0.0);
    EXPECT_EQ (processor->linkSync.offsetMs.load(), 0.0);
}

// Each toggle is 24 high and the panel grows from the second one on: 514 for one input, 514 + 2 *
// 24 = 562 for three. No inputs also gives 514, as a line of text takes the first row.
TEST_F (SettingsPanelTest, InputTogglesFollowTheIdentifiersAndTheSizeTheirCount)
{
    struct Size
    {
        int inputs, height;
    };
    for (const auto& s : { Size { 0, 514 }, Size { 1, 514 }, Size { 3, 562 } })
    {
        host->inputs.clear();
        for (int i = 0; i < s.inputs; ++i)
            host->inputs.push_back ({ "id" + juce::String (i), "Pad " + juce::String (i), i == 1 });
        auto& p = open();
        EXPECT_EQ (p.getHeight(), s.height) << s.inputs << " inputs";
        EXPECT_EQ (p.getWidth(), 400);
        ASSERT_EQ (p.midiToggles.size(), s.inputs);
        for (int i = 0; i < s.inputs; ++i)
        {
            EXPECT_EQ (p.midiToggles[i]->getBounds(), juce::Rectangle<int> (90, 476 + 24 * i, 290, 24));
            EXPECT_EQ (p.midiToggles[i]->getButtonText(), "Pad " + juce::String (i));
            EXPECT_EQ (p.midiToggles[i]->getTooltip(), "Listen to Pad " + juce::String (i));
            EXPECT_EQ (p.midiToggles[i]->getToggleState(), i == 1);
        }
    }

    // Three inputs open. States and names change without a rebuild; the toggles are the same.
    auto& p = *panel;
    // A safe pointer turns null when its component is deleted, which tells a kept toggle from a
    // rebuilt one even if the new one lands at the same address.
    const juce::Component::SafePointer<juce::ToggleButton> first (p.midiToggles[0]);
    host->inputs[0].enabled = true;
    host->inputs[2].name = "Renamed";
    p.refreshMidi();
    EXPECT_EQ (p.midiToggles[0], first.getComponent());
    EXPECT_TRUE (p.midiToggles[0]->getToggleState());

    // A click enables or disables by identifier and saves.
    p.midiToggles[1]->triggerClick();
    // The click is delivered as a message, so the call shows up only once messages are pumped.
    // Input 1 started enabled, hence the expected false.
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return ! host->enabledCalls.empty(); }));
    EXPECT_EQ (host->enabledCalls[0], std::make_pair (juce::String ("id1"), false));
    EXPECT_EQ (host->saves, 1);
    EXPECT_FALSE (host->inputs[1].enabled);

    // Another identifier rebuilds them all; an unplugged input shrinks the panel.
    host->inputs[1].identifier = "other";
    p.refreshMidi();
    EXPECT_EQ (first, nullptr) << "deleted and built again";
    host->inputs.pop_back();
    p.refreshMidi();
    EXPECT_EQ (p.midiToggles.size(), 2);
    EXPECT_EQ (p.getHeight(), 538);
}

TEST_F (SettingsPanelTest, CurveButtonsFollowTheParameterAndSetItAsOneGesture)
{
    auto* curve = processor->parameters.getParameter ("xfCurve");
    ASSERT_NE (curve, nullptr);
    // Set before the panel opens, so this checks the buttons' initial state. The button's index is
    // the parameter's value: 0 Smooth, 1 Power, 2 Cut.
    curve->setValueNotifyingHost (curve->convertTo0to1 (2.0f));
    auto& p = open();
    EXPECT_EQ (p.curveButtons[0].getButtonText(), "Smooth");
    EXPECT_EQ (p.curveButtons[1].getButtonText(), "Power");
    EXPECT_EQ (p.curveButtons[2].getButtonText(), "Cut");
    EXPECT_FALSE (p.curveButtons[0].getToggleState());
    EXPECT_FALSE (p.curveButtons[1].getToggleState());
    EXPECT_TRUE (p.curveButtons[2].getToggleState()) << "Cut is on at 2";

    // Records true for each gesture start and false for each end, so a single click must leave
    // exactly one pair. Hosts use these marks to group a change when recording automation.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { seen.push_back (starting); }
        std::vector<bool> seen;
    } gestures;
    curve->addListener (&gestures);

    p.curveButtons[1].triggerClick();
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return p.curveButtons[1].getToggleState(); }));
    EXPECT_EQ (curve->convertFrom0to1 (curve->getValue()), 1.0f);
    EXPECT_EQ (gestures.seen, (std::vector<bool> { true, false }));
    EXPECT_FALSE (p.curveButtons[2].getToggleState());

    // Clicking the button that is on leaves it on: the buttons never toggle themselves.
    p.curveButtons[1].triggerClick();
    // A fixed wait, because the expected state already holds before the click arrives and waiting
    // for it would return at once.
    zuv::test::pumpFor (30);
    EXPECT_TRUE (p.curveButtons[1].getToggleState());

    // No messages are pumped here and the timer is stopped, so the buttons have to follow the
    // parameter's change directly.
    curve->setValueNotifyingHost (curve->convertTo0to1 (0.0f));
    EXPECT_TRUE (p.curveButtons[0].getToggleState());
    EXPECT_FALSE (p.curveButtons[1].getToggleState());
    // The listener is a local while the parameter belongs to the processor, so it is removed
    // before it goes out of scope.
    curve->removeListener (&gestures);
}

TEST_F (SettingsPanelTest, MappingCountAndClearAll)
{
    auto& map = processor->midiMap;
    auto& p = open();
    EXPECT_EQ (p.mappingText, "No MIDI mappings yet.");
    EXPECT_FALSE (p.clearButton.isEnabled());

    // With nothing to clear the tables are still rebuilt and the line refreshed.
    const int before = map.changeCount.load();
    p.clearButton.onClick();
    EXPECT_GT (map.changeCount.load(), before);

    // Added without a rebuild: the line counts the list of mappings itself, so a refresh is enough
    // to show it.
    map.mappings.push_back ({ false, 1, 7, "xfader", 0, 0.0f });
    p.refreshMidi();
    EXPECT_EQ (p.mappingText, "1 control mapped.");
    EXPECT_TRUE (p.clearButton.isEnabled());
    map.mappings.push_back ({ true, 1, 36, "action:play_a", 4, 0.0f });
    // Puts both mappings into the tables that match incoming MIDI. Without this the crossfader
    // check at the end would pass even if clearing left the tables alone.
    map.rebuild();
    p.refreshMidi();
    EXPECT_EQ (p.mappingText, "2 controls mapped.");

    p.clearButton.triggerClick();
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return map.mappings.empty(); }));
    EXPECT_EQ (p.mappingText, "No MIDI mappings yet.");
    EXPECT_FALSE (p.clearButton.isEnabled());

    // The tables were rebuilt: the controller message no longer moves the crossfader.
    auto* xfader = processor->parameters.getParameter ("xfader");
    const float was = xfader->getValue();
    juce::AudioBuffer<float> audio (4, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
    // JUCE requires a processor to be prepared before it is given blocks. The block carries
    // controller 7 on channel 1, the very message that was mapped to the crossfader.
    processor->prepareToPlay (48000.0, 512);
    processor->processBlock (audio, midi);
    EXPECT_EQ (xfader->getValue(), was);
}

// Goes through a real click, so it also covers the button's wiring; the fake counts the request
// instead of showing a dialog.
TEST_F (SettingsPanelTest, TheAudioSettingsButtonOpensTheHoldersDialog)
{
    auto& p = open();
    p.audioSettingsButton.triggerClick();
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return host->dialogs == 1; }));
}
