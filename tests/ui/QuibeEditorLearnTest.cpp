#include "ui/QuibeEditor.h"

#include "app/ProcessorFixture.h"
#include "support/RepaintRecorder.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/Fader.h"

#include <gtest/gtest.h>

#include <cstdlib>

using juce::KeyPress;
using juce::ModifierKeys;
using zuv::test::RepaintRecorder;
using R = juce::Rectangle<int>;

namespace
{
const juce::String kUp { "Browse up (previous track)" }, kDown { "Browse down (next track)" };

/** The editor on a real processor, its timer stopped so each test runs the ticks it needs, with
    two controls of its own in the top bar's free space between the logo and the Auto DJ bar
    (where no panel's controls lie): the crossfader as a fader widget and a two-choice browse
    control. */
class QuibeEditorLearnTest : public zuv::test::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        processor->prepareToPlay (48000.0, 512);
        fader = std::make_unique<zuv::Fader> (processor->parameters, "xfader", false, zuv::colours::glow);
        fader->setBounds (190, 8, 50, 26);
        zuv::tagLearnableMenu (browse, { { zuv::MidiMapper::actionTarget (zuv::Action::browseUp, -1), 4, 0.0f, kUp },
                                         { zuv::MidiMapper::actionTarget (zuv::Action::browseDown, -1), 4, 0.0f, kDown } });
        browse.setBounds (136, 8, 50, 26);
        openEditor();
    }

    void openEditor()
    {
        editor = std::make_unique<QuibeEditor> (*processor);
        editor->stopTimer();
        editor->addAndMakeVisible (*fader);
        editor->addAndMakeVisible (browse);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        editor.reset();
        fader.reset();
        ProcessorFixture::TearDown();
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    /** One audio block carrying a controller message. */
    static void controller (QuibeProcessor& p, int number, int value)
    {
        juce::AudioBuffer<float> audio (4, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        p.processBlock (audio, midi);
    }

    int overlays() const
    {
        int n = 0;
        for (auto* child : editor->getChildren())
            n += dynamic_cast<zuv::LearnOverlay*> (child) != nullptr ? 1 : 0;
        return n;
    }

    const zuv::Learnable* learnableOf (const juce::Component& c) const
    {
        for (const auto& l : editor->learnOverlay->learnables)
            if (l.component == &c)
                return &l;
        return nullptr;
    }

    juce::Point<int> centreOf (const juce::Component& c) const { return c.getBounds().getCentre(); }

    std::unique_ptr<QuibeEditor> editor;
    std::unique_ptr<zuv::Fader> fader;
    juce::Component browse;
};
} // namespace

TEST_F (QuibeEditorLearnTest, EnteringTwiceBuildsOneOverlayOverEverything)
{
    for (int i = 0; i < 2; ++i)
        juce::MessageManager::callAsync ([e = juce::Component::SafePointer<QuibeEditor> (editor.get())]
                                         { e->setLearnMode (true); });
    zuv::test::pumpFor (30);

    ASSERT_NE (editor->learnOverlay, nullptr);
    EXPECT_EQ (overlays(), 1);
    // Above every other child; only the window's resize corner, kept on top by the framework, is
    // above it, so the window can still be resized in learn mode.
    const auto& children = editor->getChildren();
    const int at = children.indexOf (editor->learnOverlay.get());
    for (int i = at + 1; i < children.size(); ++i)
        EXPECT_TRUE (children[i]->isAlwaysOnTop()) << i;
    EXPECT_EQ (editor->learnOverlay->getBounds(), editor->getLocalBounds());
    EXPECT_EQ (editor->learnOverlay->banner, R (370, 840, 760, 38));
    EXPECT_FALSE (editor->learnOverlay->getWantsKeyboardFocus());
    ASSERT_NE (learnableOf (*fader), nullptr);
    EXPECT_EQ (learnableOf (*fader)->choices, (std::vector<zuv::LearnChoice> { { "xfader", 0, 0.0f, {} } }));
    ASSERT_NE (learnableOf (browse), nullptr);
    EXPECT_EQ (learnableOf (*editor->learnOverlay), nullptr);

    // DONE leaves one message-loop turn later, never inside the overlay's own click.
    editor->learnOverlay->handleClick (zuv::LearnOverlay::doneArea (editor->learnOverlay->banner).getCentre(), false);
    EXPECT_NE (editor->learnOverlay, nullptr);
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return editor->learnOverlay == nullptr; }));
    EXPECT_EQ (overlays(), 0);
}

TEST_F (QuibeEditorLearnTest, EscapeFirstDisarmsThenLeavesAndWithAModifierIsNotUsed)
{
    editor->setLearnMode (true);
    editor->learnOverlay->handleClick (centreOf (*fader), false);
    ASSERT_TRUE (processor->midiMap.learning.load());
    auto& recorder = RepaintRecorder::attachTo (*editor);

    struct Row
    {
        KeyPress key;
        bool used, overlayAfter, learningAfter;
    };
    const Row rows[] = {
        { KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0), false, true, true },
        { KeyPress (KeyPress::escapeKey, ModifierKeys::ctrlModifier, 0), false, true, true },
        { KeyPress (KeyPress::escapeKey, ModifierKeys::altModifier, 0), false, true, true },
        { KeyPress (KeyPress::escapeKey, ModifierKeys::commandModifier, 0), false, true, true },
        { KeyPress (KeyPress::escapeKey), true, true, false },   // disarms, stays in learn mode
        { KeyPress (KeyPress::escapeKey), true, false, false },  // leaves
        { KeyPress (KeyPress::escapeKey), false, false, false }, // no overlay: not the editor's
    };
    for (const auto& row : rows)
    {
        const bool hadOverlay = editor->learnOverlay != nullptr;
        const int before = hadOverlay ? editor->learnOverlay->repaintState() : 0;
        recorder.take();

        EXPECT_EQ (editor->keyPressed (row.key), row.used) << row.key.getTextDescription();
        EXPECT_EQ (editor->learnOverlay != nullptr, row.overlayAfter) << row.key.getTextDescription();
        EXPECT_EQ (processor->midiMap.learning.load(), row.learningAfter) << row.key.getTextDescription();
        if (hadOverlay && editor->learnOverlay != nullptr)
            EXPECT_EQ (! recorder.isEmpty(), editor->learnOverlay->repaintState() != before) << row.key.getTextDescription();
    }
    EXPECT_TRUE (processor->midiMap.pendingLearn.target.isEmpty());
}

TEST_F (QuibeEditorLearnTest, TheTimerRepaintsTheOverlayOnlyWhenTheLearnStateMoved)
{
    editor->setLearnMode (true);
    auto& recorder = RepaintRecorder::attachTo (*editor);

    // The waveform views and the load readout repaint on every tick whatever the overlay does; the
    // overlay's own repaint is the only one that reaches the logo's corner.
    const juce::Point<int> logoCorner { 2, 2 };
    ticks (3);
    EXPECT_FALSE (recorder.take().containsPoint (logoCorner)) << "entering painted and stored the state";

    processor->midiMap.arm ("xfader", 0, 0.0f); // as a menu answer would
    ticks (1);
    EXPECT_EQ (recorder.take().getBounds(), editor->getLocalBounds()) << "the overlay, over everything";
    ticks (2);
    EXPECT_FALSE (recorder.take().containsPoint (logoCorner));
}

TEST_F (QuibeEditorLearnTest, ResizingKeepsTheOverlayFullAndTheBannerInPlace)
{
    editor->setLearnMode (true);
    for (const auto& [w, h] : { std::pair { 1280, 800 }, { 2560, 1600 }, { 1500, 900 } })
    {
        editor->setSize (w, h);
        const auto banner = editor->learnOverlay->banner;
        EXPECT_EQ (editor->learnOverlay->getBounds(), R (0, 0, w, h)) << w;
        EXPECT_EQ (banner.getHeight(), 38) << w;
        EXPECT_EQ (banner.getWidth(), 760) << w;
        EXPECT_EQ (banner.getX() * 2 + banner.getWidth(), w) << w << ": centred";
        EXPECT_EQ (banner.getY(), h - 60) << w;
    }
}

TEST_F (QuibeEditorLearnTest, ClosingWhileArmedLeavesTheMapperIdleAndDropsACapture)
{
    // The controller message arrives before or after the editor closes: either way no mapping.
    for (const bool captureFirst : { true, false })
    {
        if (editor == nullptr)
            openEditor();
        editor->setLearnMode (true);
        editor->learnOverlay->handleClick (centreOf (*fader), false);
        ASSERT_TRUE (processor->midiMap.learning.load());

        if (captureFirst)
            controller (*processor, 7, 64);
        editor.reset();
        if (! captureFirst)
            controller (*processor, 7, 64);
        processor->midiMap.service();

        EXPECT_FALSE (processor->midiMap.learning.load()) << captureFirst;
        EXPECT_EQ (processor->midiMap.learnedKey.load(), -1) << captureFirst;
        EXPECT_TRUE (processor->midiMap.mappings.empty()) << captureFirst;
    }
}

TEST_F (QuibeEditorLearnTest, AControllerMessageCompletesTheLearnAndTheMappingIsKept)
{
    editor->setLearnMode (true);
    auto& recorder = RepaintRecorder::attachTo (*editor);

    // 1. A click on the crossfader arms it.
    editor->learnOverlay->handleClick (centreOf (*fader), false);
    EXPECT_EQ (processor->midiMap.pendingLearn.target, "xfader");
    ASSERT_TRUE (processor->midiMap.learning.load());

    // 2. The next block carries CC 7 on channel 1; 3. the mapper's next tick makes the mapping.
    controller (*processor, 7, 64);
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return ! processor->midiMap.mappings.empty(); }));
    const auto& m = processor->midiMap.mappings[0];
    EXPECT_EQ (processor->midiMap.mappings.size(), 1u);
    EXPECT_FALSE (m.note);
    EXPECT_EQ (m.ch, 1);
    EXPECT_EQ (m.num, 7);
    EXPECT_EQ (m.target, "xfader");
    EXPECT_EQ (m.mode, 0);
    EXPECT_FALSE (processor->midiMap.learning.load());

    // Within one editor tick, without a click, the overlay shows the new label.
    recorder.take();
    ticks (1);
    EXPECT_TRUE (recorder.take().containsRectangle (editor->getLocalBounds()));
    EXPECT_EQ (editor->learnOverlay->labelFor (*learnableOf (*fader)), "CC 7");
    // The label box over the crossfader's outline (189, 7, 52, 28), its right edge on the outline's.
    const auto shot = zuv::test::UiProbe::of (*editor, "learn-completed");
    const auto veiled = zuv::test::UiProbe::over (juce::Colour (0x66000000), zuv::colours::background);
    EXPECT_TRUE (shot.is (238, 3, zuv::test::UiProbe::over (juce::Colour (0xE0101418), veiled)));
    EXPECT_GT (shot.count ({ 205, 0, 37, 13 }, zuv::colours::text, 60), 5) << "the label's text";

    // 4. The state restored into a fresh processor holds the mapping, and it moves the crossfader.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    editor.reset();
    auto fresh = std::make_unique<QuibeProcessor>();
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (fresh->midiMap.mappings.size(), 1u);
    EXPECT_EQ (fresh->midiMap.mappings[0].target, "xfader");
    fresh->prepareToPlay (48000.0, 512);
    controller (*fresh, 7, 127);
    EXPECT_FLOAT_EQ (fresh->parameters.getRawParameterValue ("xfader")->load(), 1.0f);
    fresh.reset();
}

// The real window, the framework's popup menu and keys typed through the X server: only with a
// display (scripts/lib/display.sh gives one with a window manager, which the menu needs).
namespace
{
bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command) && process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
}

/** The items of the popup menu on screen, by their accessible titles, with " (disabled)" after
    those that cannot be chosen; empty when no menu shows. */
juce::StringArray shownMenuItems()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window->getName() != "menu" || ! window->isVisible())
            continue;
        juce::StringArray items;
        for (auto* child : window->getChildren())
            if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
                items.add (handler->getTitle() + (handler->getRole() == juce::AccessibilityRole::menuItem ? "" : " (disabled)"));
        return items;
    }
    return {};
}
} // namespace

TEST_F (QuibeEditorLearnTest, InARealWindowTheMenuShowsAndEscapeArrives)
{
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        GTEST_SKIP() << "no display";
    if (! run ({ "xdotool", "version" }))
        GTEST_SKIP() << "no xdotool";

    processor->midiMap.mappings = { { false, 1, 7, zuv::MidiMapper::actionTarget (zuv::Action::browseUp, -1), 4, 0.0f } };
    processor->midiMap.rebuild();

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    editor->toFront (true);
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return editor->isShowing() && editor->getPeer() != nullptr; }));
    zuv::test::pumpFor (300);
    editor->setLearnMode (true);
    zuv::test::pumpFor (100);

    // Other tests may show windows on the same display: raise and activate the editor's window
    // before each click or key, and aim the clicks in its own coordinates.
    const auto window = juce::String ((juce::uint64) (juce::pointer_sized_uint) editor->getWindowHandle());
    auto clickAt = [&] (const juce::Component& c, const char* button)
    {
        const auto p = c.getBounds().getCentre();
        return run ({ "xdotool", "windowactivate", "--sync", window, "mousemove", "--window", window, juce::String (p.x),
                      juce::String (p.y), "click", button });
    };
    auto typeEscape = [&] { return run ({ "xdotool", "windowactivate", "--sync", window, "key", "Escape" }); };

    // A right click on the two-choice control opens the framework's menu with its two items.
    ASSERT_TRUE (clickAt (browse, "3"));
    ASSERT_TRUE (zuv::test::pumpUntil ([] { return ! shownMenuItems().isEmpty(); }));
    EXPECT_EQ (shownMenuItems().joinIntoString ("|"), "Remove " + kUp + "  [CC 7]|Remove " + kDown + " (disabled)");
    zuv::test::pumpFor (200);
    const auto shot = zuv::test::artefactsFolder().getChildFile ("learn-menu.png");
    shot.getParentDirectory().createDirectory();
    run ({ "import", "-window", "root", "-crop", "1600x1000+0+0", shot.getFullPathName() });
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (zuv::test::pumpUntil ([] { return shownMenuItems().isEmpty(); }));
    EXPECT_EQ (processor->midiMap.mappings.size(), 1u) << "a dismissed menu removes nothing";

    // A left click arms the crossfader; Esc typed on the keyboard disarms, a second one leaves.
    ASSERT_TRUE (clickAt (*fader, "1"));
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return processor->midiMap.learning.load(); }));
    EXPECT_EQ (processor->midiMap.pendingLearn.target, "xfader");

    ASSERT_TRUE (typeEscape());
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return ! processor->midiMap.learning.load(); }));
    zuv::test::pumpFor (50);
    EXPECT_NE (editor->learnOverlay, nullptr) << "the first Esc only disarms";

    ASSERT_TRUE (typeEscape());
    EXPECT_TRUE (zuv::test::pumpUntil ([&] { return editor->learnOverlay == nullptr; }));
}
