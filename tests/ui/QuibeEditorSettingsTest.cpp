#include "ui/QuibeEditor.h"

#include "control/MidiLearn.h"
#include "support/FakeDeviceHost.h"
#include "support/MouseEvents.h"
#include "support/RecordingPresenter.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/EditorFixture.h"

#include <gtest/gtest.h>

using juce::KeyPress;
using juce::ModifierKeys;
using zuv::SettingsPopup;
using R = juce::Rectangle<int>;

namespace
{
/** The editor on a real processor with a fake device, visible without a window and its timer
    stopped. */
class QuibeEditorSettingsTest : public zuv::test::EditorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        host.open (juce::BigInteger (0xF)); // master on outputs 1-2, cue on 3-4
        openEditor();
    }

    static juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> at) { return zuv::test::mouseEvent (c, at.toFloat()); }

    zuv::test::FakeDeviceHost host;
    zuv::test::RecordingPresenter presenter;
};
} // namespace

TEST (SettingsPopup, ThePanelHangsUnderTheAnchorInsideThePopup)
{
    struct Case
    {
        int popupWidth;
        R anchor;
        int x;
    };
    const Case cases[] = {
        { 1500, { 1458, 8, 26, 26 }, 1090 },                                   // the editor's gear at 1500 wide
        { 1280, { 1238, 8, 26, 26 }, 870 },  { 800, { 774, 8, 26, 26 }, 394 }, // the anchor at the very edge: kept 6 px inside
        { 410, { 368, 8, 26, 26 }, 6 },                                        // too narrow for both margins: the left one wins
        { 300, { 258, 8, 26, 26 }, 6 },      { 1500, { 10, 8, 26, 26 }, 6 },   // an anchor at the far left
    };
    for (const auto& c : cases)
        EXPECT_EQ (SettingsPopup::panelBounds (c.popupWidth, { 400, 562 }, c.anchor), R (c.x, 42, 400, 562)) << c.popupWidth;
}

TEST_F (QuibeEditorSettingsTest, TheFrameHasAShadowAnOutlineAndAPointerUpToTheGear)
{
    editor->showSettings();
    const auto probe = zuv::test::UiProbe::of (*editor->settingsPopup, "popup");
    const juce::Colour clear (0x00000000);

    EXPECT_TRUE (probe.is (1100, 342, zuv::colours::panel)) << "the panel's own blank margin";
    EXPECT_TRUE (probe.is (1300, 42, zuv::colours::controlEdge, 40)) << "the outline along the top";
    EXPECT_TRUE (probe.is (1471, 38, zuv::colours::panel)) << "the pointer under the gear's centre";
    EXPECT_TRUE (probe.is (1450, 38, clear)) << "beside the pointer";
    EXPECT_TRUE (probe.is (1471, 31, clear)) << "above its tip";
    const auto shadow = probe.at (1290, 558);
    EXPECT_NEAR (shadow.getAlpha(), 0x59, 8) << "the shadow 3 px below";
    EXPECT_TRUE (probe.is (1290, 562, clear));
    EXPECT_TRUE (probe.is (600, 600, clear)) << "the rest of the layer is see-through";
}

TEST_F (QuibeEditorSettingsTest, TheGearOpensThePanelUnderItAndClosesIt)
{
    editor->gearButton.triggerClick();
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return editor->settingsPopup != nullptr; }));
    auto& popup = *editor->settingsPopup;
    ASSERT_NE (popup.panel, nullptr);
    EXPECT_EQ (popup.getBounds(), editor->getLocalBounds());
    EXPECT_EQ (popup.panel->getBounds(), R (1090, 42, 400, 514));
    EXPECT_TRUE (popup.getWantsKeyboardFocus());
    EXPECT_EQ (popup.panel->masterBox.getSelectedId(), 100);

    // The gear lies above the layer, so its next click is the gear's, which closes the popup.
    EXPECT_EQ (editor->getComponentAt (editor->gearButton.getBounds().getCentre()), &editor->gearButton);
    EXPECT_EQ (editor->getComponentAt (600, 600), &popup);

    // A resize hangs it under the gear's new place.
    editor->setSize (1280, 800);
    EXPECT_EQ (popup.getBounds(), editor->getLocalBounds());
    EXPECT_EQ (popup.panel->getBounds(), R (870, 42, 400, 514));

    editor->gearButton.triggerClick();
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return editor->settingsPopup == nullptr; }));
    zuv::test::pumpFor (30);
    EXPECT_EQ (editor->settingsPopup, nullptr) << "the closing click does not open it again";

    // The panel grows with the MIDI inputs and the popup follows.
    host.inputs = { { "a", "Pad A", true }, { "b", "Pad B", false }, { "c", "Pad C", false } };
    editor->showSettings();
    EXPECT_EQ (editor->settingsPopup->panel->getBounds(), R (870, 42, 400, 562));
}

TEST_F (QuibeEditorSettingsTest, EscapeAndAPressOutsideCloseItAPressInsideDoesNot)
{
    editor->showSettings();
    auto* popup = editor->settingsPopup.get();
    ASSERT_NE (popup, nullptr);

    popup->mouseDown (pressAt (*popup, { 1200, 300 })); // on the panel
    EXPECT_FALSE (popup->keyPressed (KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (popup->keyPressed (KeyPress (KeyPress::escapeKey, ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (popup->keyPressed (KeyPress (KeyPress::escapeKey, ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (popup->keyPressed (KeyPress ('a')));
    zuv::test::pumpFor (30);
    ASSERT_EQ (editor->settingsPopup.get(), popup);

    // Esc asks; the popup goes a message-loop turn later, never inside its own handler.
    EXPECT_TRUE (popup->keyPressed (KeyPress (KeyPress::escapeKey)));
    EXPECT_EQ (editor->settingsPopup.get(), popup);
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return editor->settingsPopup == nullptr; }));

    editor->showSettings();
    popup = editor->settingsPopup.get();
    popup->mouseDown (pressAt (*popup, { 600, 600 })); // outside the panel
    EXPECT_NE (editor->settingsPopup, nullptr);
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return editor->settingsPopup == nullptr; }));

    // A request from a popup that the gear has closed meanwhile leaves the next one open.
    editor->showSettings();
    editor->settingsPopup->keyPressed (KeyPress (KeyPress::escapeKey));
    editor->showSettings(); // closes
    editor->showSettings(); // opens another
    auto* next = editor->settingsPopup.get();
    zuv::test::pumpFor (50);
    EXPECT_EQ (editor->settingsPopup.get(), next);
    ASSERT_NE (next, nullptr);

    // Without a popup the editor leaves Esc alone.
    editor->showSettings();
    EXPECT_FALSE (editor->keyPressed (KeyPress (KeyPress::escapeKey)));
}

TEST_F (QuibeEditorSettingsTest, MidiLearnClosesThePopupBeforeTheOverlayCollects)
{
    editor->showSettings();
    auto& panel = *editor->settingsPopup->panel;
    // Were the popup still there when learn mode collects, this tagged control would be found.
    zuv::tagLearnable (panel.curveButtons[0], "xfCurve", 1);
    const juce::Component::SafePointer<juce::Component> tagged (&panel.curveButtons[0]);

    panel.learnButton.triggerClick();
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return editor->learnOverlay != nullptr; }));
    EXPECT_EQ (editor->settingsPopup, nullptr);
    EXPECT_EQ (tagged, nullptr);

    std::vector<zuv::Learnable> now;
    zuv::collectLearnables (*editor, now, { editor->learnOverlay.get() });
    ASSERT_FALSE (editor->learnOverlay->learnables.empty());
    EXPECT_EQ (editor->learnOverlay->learnables.size(), now.size());
    for (const auto& l : editor->learnOverlay->learnables)
    {
        ASSERT_NE (l.component, nullptr) << "a learnable that went with the popup";
        EXPECT_NE (l.choices[0].target, "xfCurve");
    }
    editor->setLearnMode (false);

    // An editor closed while the request is on its way: the request does nothing.
    editor->showSettings();
    editor->settingsPopup->panel->onMidiLearn();
    editor.reset();
    zuv::test::pumpFor (30);
}
