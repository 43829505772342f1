/*
 * Drives the MIDI learn overlay over a stage of tagged controls and checks its effect on the
 * mapper, the menus and the pixels. Tests call handleClick with a point and a popup flag instead
 * of sending mouse events. A click changes the armed target or the mappings at once, or hands a
 * menu to RecordingPresenter, whose answer completes the action later. Repaints are checked by
 * comparing repaintState before and after with what the recorder on the stage saw, so a test first
 * lets the overlay store its state and empties the recorder.
 */
#include "control/LearnOverlay.h"

#include "control/MidiTestHost.h"
#include "support/RecordingPresenter.h"
#include "support/RepaintRecorder.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/EditorLayout.h"

#include <gtest/gtest.h>

#include <stdexcept>

using juce::ModifierKeys;
using zuv::LearnOverlay;
using zuv::MenuItem;
using zuv::test::cc;
using zuv::test::note;
using zuv::test::RecordingPresenter;
using zuv::test::RepaintRecorder;
using zuv::test::UiProbe;
using P = juce::Point<int>;
using R = juce::Rectangle<int>;

namespace
{
const ModifierKeys kLeft { ModifierKeys::leftButtonModifier };
const ModifierKeys kRight { ModifierKeys::rightButtonModifier };
const ModifierKeys kCtrlLeft { ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier };

// Used for tagging in the rig as well as for the expected menu and label texts, so that the two
// cannot drift apart.
const juce::String kUp { "Browse up (previous track)" }, kDown { "Browse down (next track)" };

/** The editor's place: the background behind everything. */
struct Stage : juce::Component
{
    // The overlay's veil is translucent, so the expected pixels depend on a known colour beneath
    // it.
    void paint (juce::Graphics& g) override { g.fillAll (zuv::colours::background); }
};

/** A 1500 x 900 stage holding, in overlay coordinates: a knob inside an untagged panel at
    (110, 110, 60, 60); two equal controls on top of each other at (600, 100, 50, 50); a big
    control (700, 300, 300, 100) with a small one (720, 320, 40, 20) lying over it; and the
    browse control with two choices at (1100, 100, 120, 30). The overlay covers the stage with
    the editor's banner, its learnables collected as the editor collects them. */
struct LearnRig
{
    LearnRig()
    {
        panel.setBounds (100, 100, 400, 300);
        knob.setBounds (10, 10, 60, 60);
        panel.addAndMakeVisible (knob);
        twinA.setBounds (600, 100, 50, 50);
        twinB.setBounds (600, 100, 50, 50);
        big->setBounds (700, 300, 300, 100);
        small.setBounds (720, 320, 40, 20);
        browse->setBounds (1100, 100, 120, 30);

        zuv::tagLearnable (knob, "gain_a", 0);
        zuv::tagLearnable (twinA, "fader_a", 0);
        zuv::tagLearnable (twinB, "fader_b", 0);
        zuv::tagLearnable (*big, "xfader", 0);
        zuv::tagLearnable (small, "quantize", 1);
        // With two targets on one control a click has to ask through a menu. The other controls
        // have one target each and act at once.
        zuv::tagLearnableMenu (*browse, { { zuv::MidiMapper::actionTarget (zuv::Action::browseUp, -1), 4, 0.0f, kUp },
                                          { zuv::MidiMapper::actionTarget (zuv::Action::browseDown, -1), 4, 0.0f, kDown } });

        // The order counts: twinB is added after twinA and lies on top of it, yet the click test
        // expects twinA's target. In the same way the small control lies over the big one.
        for (auto* c : std::initializer_list<juce::Component*> { &panel, &twinA, &twinB, big.get(), &small, browse.get() })
            stage.addAndMakeVisible (c);
        stage.setBounds (0, 0, 1500, 900);
        overlay = std::make_unique<LearnOverlay> (host.mapper);
        stage.addAndMakeVisible (*overlay);
        overlay->setBounds (stage.getLocalBounds());
        overlay->banner = zuv::EditorLayout::of (1500, 900).learnBanner;
        overlay->onDone = [this] { ++doneCalls; };
        zuv::collectLearnables (stage, overlay->learnables, { overlay.get() });
        // Stores the starting state, so that a later repaintIfMoved reports what the test itself
        // changed.
        overlay->repaintIfMoved();
        stage.setVisible (true);
    }

    // Finds an entry by the address of its component. The reference points into the overlay's
    // list, so it must not be kept once the overlay is gone or the list is filled again. An
    // unknown control throws, which fails the test instead of returning a dangling reference.
    const zuv::Learnable& learnableOf (const juce::Component& c) const
    {
        for (const auto& l : overlay->learnables)
            if (l.component == &c)
                return l;
        throw std::logic_error ("not collected");
    }

    /** The armed target, empty when nothing is armed. */
    juce::String armed() const { return host.mapper.learning.load() ? host.mapper.pendingLearn.target : juce::String(); }

    // Keeps the mapper's order. The tests compare whole lists, so a removal must leave the
    // remaining mappings in their old order.
    juce::StringArray mappedTargets() const
    {
        juce::StringArray targets;
        for (const auto& m : host.mapper.mappings)
            targets.add (m.target);
        return targets;
    }

    // Declared before the overlay, which is built on host.mapper, and so destroyed after it.
    zuv::test::MidiTestHost host;
    Stage stage;
    juce::Component panel, knob, twinA, twinB, small;
    // These two controls are held by pointer so that a test can delete them while the overlay
    // still lists them.
    std::unique_ptr<juce::Component> big = std::make_unique<juce::Component>();
    std::unique_ptr<juce::Component> browse = std::make_unique<juce::Component>();
    std::unique_ptr<LearnOverlay> overlay;
    int doneCalls = 0;
};

// Reduces a menu to the id, text and enabled flag of its items, in order, so that one comparison
// covers the whole menu.
std::vector<std::tuple<int, juce::String, bool>> itemsOf (const zuv::MenuModel& menu)
{
    std::vector<std::tuple<int, juce::String, bool>> items;
    for (const auto& item : menu.items)
        items.emplace_back (item.id, item.text, item.enabled);
    return items;
}
} // namespace

TEST (LearnOverlay, PopupClickIsTheRightButtonOrCtrlWithTheLeft)
{
    struct Case
    {
        ModifierKeys mods;
        bool popup;
    };
    // Ctrl makes a popup click of the left button, while Shift and Alt leave it a plain click. The
    // right button counts with or without Ctrl.
    const Case cases[] = {
        { kLeft, false },
        { kRight, true },
        { kCtrlLeft, true },
        { ModifierKeys (ModifierKeys::rightButtonModifier | ModifierKeys::ctrlModifier), true },
        { ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::shiftModifier), false },
        { ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::altModifier), false },
        { ModifierKeys (ModifierKeys::ctrlModifier), false }, // no button at all
    };
    for (const auto& c : cases)
        EXPECT_EQ (LearnOverlay::isPopupClick (c.mods), c.popup) << c.mods.getRawFlags();
}

TEST (LearnOverlay, DoneAreaAndBannerClicks)
{
    struct Case
    {
        int editorWidth;
        R done;
    };
    // DONE is 80 px wide and sits 4 px inside the banner's right, top and bottom edges. For the
    // first banner the right edge is 370 + 760 = 1130, less 4 and 80 gives x 1046, and the height
    // is 38 - 8 = 30.
    const Case cases[] = {
        { 1500, { 1046, 844, 80, 30 } }, // banner (370, 840, 760, 38)
        { 700, { 596, 844, 80, 30 } },   // banner (20, 840, 660, 38)
        { 30, { 24, 844, 0, 30 } },      // a banner with no width: no DONE to hit
    };
    for (const auto& c : cases)
    {
        LearnRig rig;
        RecordingPresenter presenter;
        rig.host.mapper.arm ("gain_a", 0, 0.0f);
        rig.overlay->banner = zuv::EditorLayout::of (c.editorWidth, 900).learnBanner;
        EXPECT_EQ (LearnOverlay::doneArea (rig.overlay->banner), c.done) << c.editorWidth;

        rig.overlay->handleClick (c.done.getCentre(), false);
        // An empty rectangle contains no point, so clicking the centre of an empty DONE area must
        // not call onDone.
        EXPECT_EQ (rig.doneCalls, c.done.isEmpty() ? 0 : 1) << c.editorWidth;

        // Just left of DONE, still in the banner: nothing at all, not even a disarm.
        if (! rig.overlay->banner.isEmpty())
        {
            auto& recorder = RepaintRecorder::attachTo (rig.stage);
            // Arms the mapper behind the overlay's back. The next two lines let the overlay catch
            // up and discard that repaint, so whatever the recorder holds afterwards was caused by
            // the two banner clicks.
            rig.host.mapper.arm ("gain_a", 0, 0.0f);
            rig.overlay->repaintIfMoved();
            recorder.take();
            rig.overlay->handleClick ({ c.done.getX() - 1, c.done.getCentreY() }, false);
            rig.overlay->handleClick ({ c.done.getX() - 1, c.done.getCentreY() }, true);
            EXPECT_EQ (rig.armed(), "gain_a") << c.editorWidth;
            EXPECT_EQ (rig.doneCalls, 1) << c.editorWidth;
            EXPECT_TRUE (recorder.isEmpty()) << c.editorWidth;
            // A popup click on the banner offers no menu, unlike one on empty space.
            EXPECT_TRUE (presenter.shown.empty());
        }
    }
}

TEST (LearnOverlay, ClicksArmDisarmAndRemoveRepaintingExactlyWhenTheStateMoves)
{
    LearnRig rig;
    RecordingPresenter presenter;
    // The arguments are channel, controller number and target. The twins and the small control
    // stay unmapped.
    rig.host.map ({ cc (1, 1, "gain_a"), cc (1, 2, "xfader"), cc (1, 7, "action:browseUp", 4) });
    auto& recorder = RepaintRecorder::attachTo (rig.stage);
    rig.overlay->repaintIfMoved();
    recorder.take();

    // Overlay coordinates. (740, 330) lies in both the small and the big control, (900, 350) in
    // the big one alone, and (50, 600) in no control.
    const P knob { 140, 140 }, twins { 625, 125 }, small { 740, 330 }, bigOnly { 900, 350 }, empty { 50, 600 };
    struct Row
    {
        const char* what;
        P point;
        ModifierKeys mods;
        const char* armed; ///< the armed target afterwards, "" none
        std::vector<const char*> mapped;
    };
    const std::vector<const char*> all { "gain_a", "xfader", "action:browseUp" };
    // The rows run in order on one rig, and each starts from the arm and the mappings the previous
    // one left. The second click on the big control disarms because the row before armed it, and
    // the lists shrink as rows remove mappings. Moving or inserting a row changes what the later
    // ones test.
    const Row rows[] = {
        { "a click arms", knob, kLeft, "gain_a", all },
        { "a click in the banner left of DONE", { 1000, 858 }, kLeft, "gain_a", all },
        { "another control moves the arm; the first of equal ones", twins, kLeft, "fader_a", all },
        { "the smallest control wins", small, kLeft, "quantize", all },
        { "the big one around it", bigOnly, kLeft, "xfader", all },
        { "a second click on the armed control disarms", bigOnly, kLeft, "", all },
        { "arm again", knob, kLeft, "gain_a", all },
        { "empty space disarms", empty, kLeft, "", all },
        { "arm the knob", knob, kLeft, "gain_a", all },
        { "right click on a single choice cancels and removes", knob, kRight, "", { "xfader", "action:browseUp" } },
        { "arm the big one", bigOnly, kLeft, "xfader", { "xfader", "action:browseUp" } },
        { "Ctrl+left on a single choice cancels and removes", bigOnly, kCtrlLeft, "", { "action:browseUp" } },
        { "a popup click on a control without mappings only cancels", small, kRight, "", { "action:browseUp" } },
    };

    for (const auto& row : rows)
    {
        const int before = rig.overlay->repaintState();
        rig.overlay->handleClick (row.point, LearnOverlay::isPopupClick (row.mods));

        EXPECT_EQ (rig.armed(), row.armed) << row.what;
        // The count is passed because the list has no closing null pointer, which the constructor
        // without a count would search for.
        EXPECT_EQ (rig.mappedTargets(), juce::StringArray (row.mapped.data(), (int) row.mapped.size())) << row.what;
        // This works in both directions: a click that moves the state must repaint, and one that
        // does not, such as the click in the banner, must not.
        const bool moved = rig.overlay->repaintState() != before;
        EXPECT_EQ (! recorder.take().isEmpty(), moved) << row.what;
        EXPECT_FALSE (rig.overlay->repaintIfMoved()) << row.what << ": the state was stored with the repaint";
    }
    EXPECT_TRUE (presenter.shown.empty()) << "single choices need no menu";
    EXPECT_EQ (rig.doneCalls, 0);
}

TEST (LearnOverlay, MenusForSeveralChoicesAndForRemovingEverything)
{
    LearnRig rig;
    RecordingPresenter presenter;
    rig.host.map ({ cc (1, 7, "action:browseUp", 4), cc (1, 2, "xfader") });
    auto& recorder = RepaintRecorder::attachTo (rig.stage);
    rig.overlay->repaintIfMoved();
    recorder.take();

    const P browse { 1160, 115 }, empty { 50, 600 };
    using Items = std::vector<std::tuple<int, juce::String, bool>>;
    struct Row
    {
        const char* what;
        P point;
        ModifierKeys mods;
        Items items;
        bool atTheControl;
        // The id of the chosen item, counted from 1 in menu order, or 0 for a menu closed without
        // a choice, which leaves the arm and the mappings as they were.
        int answer;
        const char* armed;
        std::vector<const char*> mapped;
    };
    // These rows are chained too. The first answer removes the mapping of browse up, so the second
    // row finds both removals disabled; the third arms browse down, which the fourth must still
    // find armed after a dismissed menu. Remove items stay listed but disabled when nothing is
    // mapped, and a mapped one names its binding in brackets.
    const Row rows[] = {
        { "right click: remove what is mapped",
          browse,
          kRight,
          { { 1, "Remove " + kUp + "  [CC 7]", true }, { 2, "Remove " + kDown, false } },
          true,
          1,
          "",
          { "xfader" } },
        { "Ctrl+left: nothing left to remove",
          browse,
          kCtrlLeft,
          { { 1, "Remove " + kUp, false }, { 2, "Remove " + kDown, false } },
          true,
          0,
          "",
          { "xfader" } },
        { "a click: learn either",
          browse,
          kLeft,
          { { 1, "Learn " + kUp, true }, { 2, "Learn " + kDown, true } },
          true,
          2,
          "action:browseDown",
          { "xfader" } },
        { "a click again: no disarm, the menu once more",
          browse,
          kLeft,
          { { 1, "Learn " + kUp, true }, { 2, "Learn " + kDown, true } },
          true,
          0,
          "action:browseDown",
          { "xfader" } },
        { "right click on empty space disarms and offers to remove all",
          empty,
          kRight,
          { { 1, LearnOverlay::kRemoveAllText, true } },
          false,
          1,
          "",
          {} },
        { "with no mappings it is disabled", empty, kRight, { { 1, LearnOverlay::kRemoveAllText, false } }, false, 0, "", {} },
    };

    for (const auto& row : rows)
    {
        const auto shownBefore = presenter.shown.size();
        int before = rig.overlay->repaintState();
        rig.overlay->handleClick (row.point, LearnOverlay::isPopupClick (row.mods));
        // The click and the answer are measured separately, so the repaint has to come with
        // whichever of them moved the state.
        EXPECT_EQ (! recorder.take().isEmpty(), rig.overlay->repaintState() != before) << row.what;

        // Stops the test here when no menu came, since the next line reads the last one shown.
        ASSERT_EQ (presenter.shown.size(), shownBefore + 1) << row.what;
        const auto& menu = presenter.shown.back().menu;
        EXPECT_EQ (itemsOf (menu), row.items) << row.what;
        // A menu for a control carries that control as its target, while the menu for empty space
        // has none.
        EXPECT_EQ (menu.target, row.atTheControl ? rig.browse.get() : nullptr) << row.what;

        before = rig.overlay->repaintState();
        presenter.answer (presenter.shown.size() - 1, row.answer);
        EXPECT_EQ (rig.armed(), row.armed) << row.what;
        EXPECT_EQ (rig.mappedTargets(), juce::StringArray (row.mapped.data(), (int) row.mapped.size())) << row.what;
        EXPECT_EQ (! recorder.take().isEmpty(), rig.overlay->repaintState() != before) << row.what;
    }
}

TEST (LearnOverlay, LabelsNameTheMappings)
{
    const auto up = zuv::MidiMapper::actionTarget (zuv::Action::browseUp, -1);
    const auto down = zuv::MidiMapper::actionTarget (zuv::Action::browseDown, -1);
    struct Case
    {
        std::vector<zuv::MidiMapper::Mapping> mappings;
        bool browse; ///< else the knob
        juce::String label;
    };
    // A control with one choice shows the bare binding; one with several puts the name of each
    // mapped choice before it and joins them with two spaces. The CC mappings on channel 1 show no
    // channel, while channel 2 adds "ch2". Note 60 reads C3, so middle C counts as octave 3.
    const Case cases[] = {
        { {}, false, "" },
        { { cc (1, 7, "gain_a") }, false, "CC 7" },
        { { note (2, 60, "gain_a") }, false, "Note C3 ch2" },
        { { cc (1, 7, "gain_b") }, false, "" },
        { {}, true, "" },
        { { cc (1, 7, up.toRawUTF8(), 4) }, true, kUp + ": CC 7" },
        { { cc (1, 7, down.toRawUTF8(), 4) }, true, kDown + ": CC 7" },
        { { cc (1, 7, up.toRawUTF8(), 4), note (2, 60, down.toRawUTF8(), 4) }, true, kUp + ": CC 7  " + kDown + ": Note C3 ch2" },
    };

    LearnRig rig;
    for (const auto& c : cases)
    {
        // Replaces the whole list, so no case sees the mappings of the one before.
        rig.host.mapper.mappings = c.mappings;
        rig.host.mapper.rebuild();
        const auto& learnable = c.browse ? rig.learnableOf (*rig.browse) : rig.learnableOf (rig.knob);
        EXPECT_EQ (rig.overlay->labelFor (learnable), c.label);
    }
}

TEST (LearnOverlay, PaintsTheVeilOutlinesLabelsAndBanner)
{
    LearnRig rig;
    const auto up = zuv::MidiMapper::actionTarget (zuv::Action::browseUp, -1);
    rig.host.map ({ cc (1, 7, "gain_a"), cc (1, 8, up.toRawUTF8(), 4) });

    // Alpha 0x66 is 102 / 255 = 0.4, so the black veil leaves 60 % of each background channel. The
    // expected outlines, boxes and fills below are blended over this colour, in the order in which
    // they are painted.
    const auto veil = UiProbe::over (juce::Colour (0x66000000), zuv::colours::background);
    // A 1 px line on a whole coordinate covers half of each pixel beside it.
    auto halfLine = [&] (juce::Colour c) { return UiProbe::over (c.withMultipliedAlpha (0.5f), veil); };

    const auto idle = UiProbe::of (rig.stage, "learn-idle");
    EXPECT_TRUE (idle.is (50, 600, veil)) << "the veil";
    // The knob (110, 110, 60, 60) is mapped: its outline (109, 109, 62, 62) in deck B. The twins
    // are not: the dim text colour at alpha 0x99.
    EXPECT_TRUE (idle.is (109, 140, halfLine (zuv::colours::deckB), 3)) << "mapped outline";
    // The line is centred on x = 109 and reaches from 108.5 to 109.5, so pixels 108 and 109 must
    // carry the same half tone.
    EXPECT_TRUE (idle.is (108, 140, halfLine (zuv::colours::deckB), 3));
    // This probes the small control, whose left edge is at 720. The spot lies inside the big
    // control, where the ground is still the plain veil.
    EXPECT_TRUE (idle.is (719, 330, halfLine (zuv::colours::textDim.withAlpha ((juce::uint8) 0x99)), 3)) << "unmapped outline";
    EXPECT_TRUE (idle.is (140, 140, veil)) << "only the outline on an idle control";

    // The knob's label box sits at the outline's top right, 7 px above it, 13 high; the text fits
    // in less than the outline's width. The browse control's long label (its outline at
    // (1099, 99, 122, 32)) is cut to the outline's width.
    const auto box = UiProbe::over (juce::Colour (0xE0101418), veil);
    // The outline's top is 109, so the box runs from 109 - 7 = 102 down to 115 and ends at the
    // outline's right edge, 171. Pixel (169, 105) is inside it and (169, 101) just above.
    EXPECT_TRUE (idle.is (169, 105, box)) << "label box";
    EXPECT_TRUE (idle.is (169, 101, veil)) << "above the box";
    EXPECT_TRUE (idle.is (120, 105, veil)) << "left of a short label's box";
    // Glyph edges blend with the box, so pixels near the text colour are counted over an area
    // instead of probing one exact spot.
    EXPECT_GT (idle.count ({ 140, 102, 31, 13 }, zuv::colours::text, 60), 5) << "the label's text";
    // The outline of the browse control has its top at 99, which puts its box at 92 to 105. Near
    // the left end, at x 1101, the box can be seen only if the long label fills the whole width.
    EXPECT_TRUE (idle.is (1101, 93, box)) << "a long label's box is as wide as the outline";
    EXPECT_TRUE (idle.is (1097, 93, veil));
    // A box for the twins would start at 99 - 7 = 92, inside this strip.
    EXPECT_EQ (idle.count ({ 600, 90, 50, 9 }, box, 1), 0) << "no box for an unmapped control";

    // The banner (370, 840, 760, 38): its fill, its 1.5 px outline in the glow colour and DONE.
    EXPECT_TRUE (idle.is (376, 858, UiProbe::over (juce::Colour (0xF0101114), veil))) << "banner";
    EXPECT_TRUE (idle.is (370, 858, zuv::colours::glow)) << "banner outline";
    EXPECT_TRUE (idle.is (1050, 858, zuv::colours::glow)) << "DONE";
    EXPECT_GT (idle.count ({ 1046, 844, 80, 30 }, juce::Colours::black, 40), 10) << "DONE's text";

    // Armed: filled in glow at alpha 0x26 and outlined 2 px in glow; the banner's text changes.
    rig.overlay->handleClick ({ 140, 140 }, false);
    const auto armed = UiProbe::of (rig.stage, "learn-armed");
    EXPECT_TRUE (armed.is (140, 140, UiProbe::over (zuv::colours::glow.withAlpha ((juce::uint8) 0x26), veil))) << "armed fill";
    // A 2 px line centred on x = 109 covers 108 to 110, so both pixels are full glow and not half
    // tones as with the idle outline.
    EXPECT_TRUE (armed.is (108, 140, zuv::colours::glow)) << "armed outline";
    EXPECT_TRUE (armed.is (109, 140, zuv::colours::glow));

    // Reaches from 382 to 1028 and so stops 18 px short of DONE at 1046. The differences counted
    // are therefore in the instructions and not in the button.
    const R text { 382, 840, 646, 38 };
    int changed = 0;
    for (int y = text.getY(); y < text.getBottom(); ++y)
        for (int x = text.getX(); x < text.getRight(); ++x)
            changed += idle.at (x, y) == armed.at (x, y) ? 0 : 1;
    EXPECT_GT (changed, 100) << "the learning instructions replace the idle ones";
    EXPECT_GT (armed.count (text, zuv::colours::text, 60), 50);
}

TEST (LearnOverlay, DeletedAndHiddenControlsAreNeitherPaintedNorHit)
{
    LearnRig rig;
    RecordingPresenter presenter;
    rig.host.map ({ cc (1, 7, "gain_a"), cc (1, 8, "xfader") });
    const auto veil = UiProbe::over (juce::Colour (0x66000000), zuv::colours::background);

    // Learn mode is on; then the big control goes and the knob's panel is hidden.
    rig.big.reset();
    // Hides the parent while the knob's own visible flag stays set, so the overlay has to take the
    // parents into account. The learnables are not collected again: the entries of the hidden and
    // the deleted control are still in the list.
    rig.panel.setVisible (false);

    const auto shot = UiProbe::of (rig.stage, "learn-deleted-hidden");
    EXPECT_TRUE (shot.is (109, 140, veil)) << "no outline of the hidden knob";
    EXPECT_TRUE (shot.is (699, 350, veil)) << "no outline of the deleted control";
    EXPECT_EQ (shot.count ({ 100, 95, 80, 20 }, UiProbe::over (juce::Colour (0xE0101418), veil), 1), 0)
        << "no label of the hidden knob";

    // The centre of the hidden knob, and a point where the deleted control was alone.
    for (const auto point : { P (140, 140), P (900, 350) })
    {
        EXPECT_EQ (rig.overlay->learnableAt (point), nullptr);
        rig.overlay->handleClick (point, false);
        EXPECT_EQ (rig.armed(), "");
        rig.overlay->handleClick (point, true);
    }
    // The menus stay unanswered, so a mapping could be missing only if a click had removed it
    // directly, as a popup click does on a live control with a single choice.
    EXPECT_EQ (rig.mappedTargets(), juce::StringArray ({ "gain_a", "xfader" })) << "no popup click reached them";
    ASSERT_EQ (presenter.shown.size(), 2u) << "each popup click met empty space";

    // What is still there is hit as before, also inside the deleted control's old place.
    rig.overlay->handleClick ({ 740, 330 }, false);
    EXPECT_EQ (rig.armed(), "quantize");
    rig.panel.setVisible (true);
    // The same entry is found again without a new collection, so hiding a control must not drop it
    // from the list.
    EXPECT_EQ (rig.overlay->learnableAt ({ 140, 140 }), &rig.learnableOf (rig.knob)) << "shown again, hit again";
}

TEST (LearnOverlay, AMenuAnsweredAfterItsControlOrTheOverlayWentDoesNothing)
{
    LearnRig rig;
    RecordingPresenter presenter;
    rig.host.map ({ cc (1, 7, "action:browseUp", 4) });

    rig.overlay->handleClick ({ 1160, 115 }, false); // 0: learn menu
    rig.overlay->handleClick ({ 1160, 115 }, true);  // 1: remove menu
    // Both menus were made while the control existed. Their first items would arm browse up and
    // remove its mapping, so an unchanged mapper shows that the late answers were ignored.
    rig.browse.reset();
    presenter.answer (0, 1);
    presenter.answer (1, 1);
    EXPECT_EQ (rig.armed(), "");
    EXPECT_EQ (rig.mappedTargets(), juce::StringArray ("action:browseUp"));

    rig.overlay->handleClick ({ 50, 600 }, true); // 2: remove all
    // The presenter still holds the remove-all menu, so its callback outlives the overlay. The
    // mapper belongs to the rig and lives on, which lets the next lines check that nothing was
    // removed.
    rig.overlay.reset();
    presenter.answer (2, 1);
    EXPECT_EQ (rig.mappedTargets(), juce::StringArray ("action:browseUp"));
}

TEST (LearnOverlay, OutlinesAreTheRoundedRectangleAStrokeDraws)
{
    // Each outline as the overlay draws it, against the same outline stroked 1 px on the veil:
    // controls of usual, small and tiny sizes, mapped (deck B) and not (dim text at 0x99).
    const auto veil = UiProbe::over (juce::Colour (0x66000000), zuv::colours::background);
    struct Case
    {
        R bounds;
        bool mapped;
    };
    // Two corners of radius 4 need 8 px. A control 7 px wide has an outline of 7 + 2 = 9 px, which
    // leaves 1 px of straight edge between the curves.
    const Case cases[] = { { { 40, 40, 60, 30 }, false },
                           { { 40, 40, 300, 90 }, true },
                           { { 40, 40, 10, 10 }, true },
                           { { 40, 40, 7, 20 }, false },
                           { { 40, 40, 3, 3 }, true } };
    for (const auto& c : cases)
    {
        zuv::test::MidiTestHost host;
        Stage stage;
        juce::Component control;
        stage.setBounds (0, 0, 400, 200);
        control.setBounds (c.bounds);
        zuv::tagLearnable (control, "gain_a", 0);
        stage.addAndMakeVisible (control);
        LearnOverlay overlay (host.mapper);
        stage.addAndMakeVisible (overlay);
        overlay.setBounds (stage.getLocalBounds());
        zuv::collectLearnables (stage, overlay.learnables, { &overlay });
        if (c.mapped)
            host.map ({ cc (1, 7, "gain_a") });

        const auto shot = UiProbe::of (stage, "outline");
        const auto colour = c.mapped ? zuv::colours::deckB : zuv::colours::textDim.withAlpha ((juce::uint8) 0x99);
        // Starts from the finished veil colour, so the comparison is about the outline and not
        // about how the veil is blended.
        const auto stroked = UiProbe::drawn (400, 200, veil,
                                             [&] (juce::Graphics& g)
                                             {
                                                 g.setColour (colour);
                                                 g.drawRoundedRectangle (c.bounds.toFloat().expanded (1.0f), 4.0f, 1.0f);
                                             });

        // Below the label box (up to 5 px into the control), which only a mapped control has.
        int worst = 0;
        // The outline's top is 1 px above the control and the label box starts 7 px above that, so
        // its 13 px end at y + 5; starting at y + 6 clears it. Without a label the scan starts 3
        // px above the control and takes in the top edge as well.
        for (int y = c.bounds.getY() + (c.mapped ? 6 : -3); y < c.bounds.getBottom() + 3; ++y)
            for (int x = c.bounds.getX() - 3; x < c.bounds.getRight() + 3; ++x)
            {
                const auto a = shot.at (x, y), b = stroked.at (x, y);
                // Keeps the largest difference of a single colour channel and not an average, so
                // one misplaced pixel is enough to fail the case.
                worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()) });
            }
        EXPECT_LE (worst, 12) << c.bounds.toString() << ": a curve flattened a little differently, at most";
    }
}
