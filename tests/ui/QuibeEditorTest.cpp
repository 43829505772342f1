#include "ui/QuibeEditor.h"

#include "app/QuibeProcessor.h"
#include "support/MessagePump.h"
#include "support/RecordingPresenter.h"
#include "support/RepaintRecorder.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/EditorFixture.h"
#include "ui/LabelFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using zuv::test::RepaintRecorder;
using zuv::test::UiProbe;
using R = juce::Rectangle<int>;

namespace
{
/** The editor on a processor in a fresh home, with records for the browser to show. */
class QuibeEditorTest : public zuv::test::EditorFixture
{
protected:
    /** Adds records for files that exist (empty: enough for a load to start) and lets the
        browser's refresh show them. */
    void showTracks (int count)
    {
        const juce::File home (juce::String (tempHome.home().string()));
        for (int i = 0; i < count; ++i)
        {
            const auto file = home.getChildFile ("track " + juce::String (i) + ".wav");
            ASSERT_TRUE (file.create());
            zuv::TrackEntry t;
            t.path = file.getFullPathName();
            t.title = "track " + juce::String (i);
            processor->collection.addLoadedTrack (t);
        }
        editor->browser.refresh();
        ASSERT_EQ (editor->browser.trackRows().size(), count);
    }

    /** How many loads each deck has started. */
    std::array<int, 2> loadsStarted() const { return processor->loadGeneration; }
};
} // namespace

TEST_F (QuibeEditorTest, PlacesEveryChildByItsLayoutAndDrawsThemAllInItsLook)
{
    EXPECT_EQ (editor->getWidth(), 1500);
    EXPECT_EQ (editor->getHeight(), 900);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_TRUE (editor->getWantsKeyboardFocus());

    for (const auto& [w, h] : { std::pair { 1280, 800 }, { 1500, 900 }, { 2560, 1600 } })
    {
        editor->setSize (w, h);
        const auto l = zuv::EditorLayout::of (w, h);
        EXPECT_EQ (editor->deckA.getBounds(), l.deckA) << w;
        EXPECT_EQ (editor->mixer.getBounds(), l.mixer) << w;
        EXPECT_EQ (editor->deckB.getBounds(), l.deckB) << w;
        EXPECT_EQ (editor->browser.getBounds(), l.browser) << w;
        EXPECT_EQ (editor->autoDjBar.getBounds(), l.autoDjBar) << w;
        EXPECT_EQ (editor->linkButton.getBounds(), l.linkButton) << w;
        EXPECT_EQ (editor->gearButton.getBounds(), l.gearButton) << w;
    }

    // Deck A, the mixer, deck B, the browser and the Auto DJ bar, in this order, then the top bar.
    std::vector<juce::Component*> visible;
    for (auto* child : editor->getChildren())
        if (child->isVisible())
            visible.push_back (child);
    const std::vector<juce::Component*> order { &editor->deckA,     &editor->mixer,      &editor->deckB,     &editor->browser,
                                                &editor->autoDjBar, &editor->linkButton, &editor->gearButton };
    ASSERT_GE (visible.size(), order.size());
    EXPECT_TRUE (std::equal (order.begin(), order.end(), visible.begin())) << "children in their learn order";

    std::function<void (juce::Component&)> lookOfAll = [&] (juce::Component& c)
    {
        EXPECT_EQ (&c.getLookAndFeel(), &editor->lookAndFeel) << c.getName();
        for (auto* child : c.getChildren())
            lookOfAll (*child);
    };
    lookOfAll (*editor);
    EXPECT_EQ (editor->gearButton.getName(), "Settings");
}

TEST_F (QuibeEditorTest, KeysLoadTheSelectionAndLeaveEscapeAlone)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    struct Case
    {
        KeyPress key;
        bool used;
        int deck; ///< the deck a load starts on, -1 none
    };
    const Case cases[] = {
        { KeyPress (KeyPress::escapeKey), false, -1 },
        { KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0), false, -1 },
        { KeyPress (KeyPress::leftKey, ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier, 0), true, 0 },
        { KeyPress (KeyPress::leftKey, ModifierKeys::shiftModifier | ModifierKeys::commandModifier, 0), true, 0 },
        { KeyPress (KeyPress::rightKey, ModifierKeys::shiftModifier, 0), true, 1 },
        { KeyPress (KeyPress::leftKey), false, -1 },
        { KeyPress (KeyPress::rightKey, ModifierKeys::altModifier, 0), false, -1 },
    };

    showTracks (1);
    editor->browser.table.selectRow (0);
    for (const auto& c : cases)
    {
        auto expected = loadsStarted();
        if (c.deck >= 0)
            ++expected[(size_t) c.deck];
        EXPECT_EQ (editor->keyPressed (c.key), c.used) << c.key.getTextDescription();
        EXPECT_EQ (loadsStarted(), expected) << c.key.getTextDescription();
    }
}

TEST_F (QuibeEditorTest, InterfaceActionsReachTheBrowserAndTheAutoDjBar)
{
    showTracks (3);
    const auto selectedRow = [this] { return editor->browser.table.getSelectedRow(); };

    processor->dispatchAction (25, -1, true); // browse up with nothing selected: the first row
    EXPECT_EQ (selectedRow(), 0);
    processor->dispatchAction (26, -1, true);
    processor->dispatchAction (26, -1, true);
    processor->dispatchAction (26, -1, true); // past the end: stays on the last
    EXPECT_EQ (selectedRow(), 2);
    processor->dispatchAction (25, -1, true);
    EXPECT_EQ (selectedRow(), 1);

    processor->dispatchAction (24, 1, true);
    EXPECT_EQ (loadsStarted(), (std::array<int, 2> { 0, 1 }));
    processor->dispatchAction (24, -1, true);
    EXPECT_EQ (loadsStarted(), (std::array<int, 2> { 1, 1 }));

    // Auto DJ on/off reaches the bar's toggle exactly once: a set of the tracks starts, loading
    // its first onto deck A (a second toggle would stop it, a third load again).
    juce::StringArray paths;
    for (const auto& t : processor->collection.tracks)
        paths.add (t.path);
    processor->collection.createPlaylist ("Set");
    processor->collection.addToPlaylist (0, paths);
    processor->dispatchAction (27, -1, true);
    processor->dispatchAction (27, -1, false); // a release does nothing
    editor->handleUiAction (3, 0);             // not the interface's
    editor->handleUiAction (28, 0);
    EXPECT_EQ (processor->autoDj.state, zuv::AutoDj::Starting);
    EXPECT_TRUE (editor->autoDjBar.autoDjButton.getToggleState());
    EXPECT_EQ (loadsStarted(), (std::array<int, 2> { 2, 1 }));
    EXPECT_EQ (selectedRow(), 1);
}

TEST_F (QuibeEditorTest, RefreshesTheAutoDjBarOnEveryThirdTickFromTheFirst)
{
    // Before tick k the set is loading entry k, so the bar shows "Loading k<k>" exactly when tick
    // k refreshed it.
    juce::StringArray paths;
    for (int k = 0; k < 30; ++k)
        paths.add ("/music/k" + juce::String (k) + ".wav");
    processor->collection.createPlaylist ("Ticks");
    processor->collection.addToPlaylist (0, paths);
    auto& dj = processor->autoDj;
    dj.playlist = 0;
    dj.state = zuv::AutoDj::Starting;

    for (int k = 0; k < 30; ++k)
    {
        dj.currentEntry = k;
        ticks (1);
        EXPECT_EQ (editor->autoDjBar.status.getText() == "Loading k" + juce::String (k), k % 3 == 0) << k;
    }
    dj.state = zuv::AutoDj::Off;
}

TEST_F (QuibeEditorTest, TimerPhasesAndAnIdleWindowRepaintsOnlyTheDeckReadoutsAndTheLoadReadout)
{
    int linkReads = 0;
    editor->setLinkStatusSource (
        [&]
        {
            ++linkReads;
            return zuv::LinkStatus {};
        });
    linkReads = 0;
    auto& recorder = RepaintRecorder::attachTo (*editor);

    // The browser's refresh shows itself by bringing in the records added since the last one.
    const auto addRecord = [this] (const juce::String& path)
    {
        zuv::TrackEntry t;
        t.path = path;
        processor->collection.addLoadedTrack (t);
    };
    const auto browserRows = [this] { return editor->browser.trackRows().size(); };
    addRecord ("/music/one.wav");

    // The waveform views and the header's time show a moving track, so each deck's refresh
    // repaints both views and its header strip on every tick; nothing else repaints on an idle
    // tick. Each tick's areas are taken apart: the ticks that refreshed each deck are counted, the
    // rest is kept for the checks below.
    std::array<std::vector<R>, 2> parts;
    std::array<juce::RectangleList<int>, 2> views;
    for (size_t d = 0; d < 2; ++d)
    {
        auto& deck = d == 0 ? editor->deckA : editor->deckB;
        for (juce::Component* view : { (juce::Component*) &deck.scrollingView, (juce::Component*) &deck.overviewView })
            parts[d].push_back (editor->getLocalArea (view, view->getLocalBounds()));
        parts[d].push_back (editor->getLocalArea (&deck, R (0, 0, deck.getWidth(), 56)));
        for (const auto& r : parts[d])
            views[d].add (r);
    }
    std::array<int, 2> deckRefreshes { 0, 0 };
    juce::RectangleList<int> outsideTheViews;
    const auto recordedTicks = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ticks (1);
            auto areas = recorder.take();
            for (size_t d = 0; d < 2; ++d)
            {
                deckRefreshes[d] += std::all_of (parts[d].begin(), parts[d].end(),
                                                 [&] (const R& r) { return areas.containsRectangle (r); })
                                        ? 1
                                        : 0;
                areas.subtract (views[d]);
            }
            outsideTheViews.add (areas);
        }
    };

    recordedTicks (1); // k = 0
    EXPECT_EQ (deckRefreshes[0], 1);
    EXPECT_EQ (deckRefreshes[1], 1);
    EXPECT_EQ (linkReads, 1);

    recordedTicks (4); // k = 1 .. 4
    EXPECT_EQ (browserRows(), 0) << "no browser refresh before k = 5";
    recordedTicks (1); // k = 5
    EXPECT_EQ (linkReads, 2);
    EXPECT_EQ (browserRows(), 1) << "k = 5";

    addRecord ("/music/two.wav");
    recordedTicks (5); // k = 6 .. 10
    EXPECT_EQ (browserRows(), 1);
    juce::Thread::sleep (2); // the row model spaces its rebuilds by what the last one cost
    recordedTicks (1);       // k = 11
    EXPECT_EQ (browserRows(), 2) << "every sixth tick";

    outsideTheViews.clear(); // the rows the browser brought in
    recordedTicks (17);      // k = 12 .. 28
    EXPECT_TRUE (outsideTheViews.isEmpty()) << "nothing else changed, nothing else repainted";

    recordedTicks (1); // k = 29
    EXPECT_EQ (editor->tick, 30);
    EXPECT_EQ (deckRefreshes[0], 30);
    EXPECT_EQ (deckRefreshes[1], 30);
    EXPECT_EQ (outsideTheViews.getNumRectangles(), 1);
    EXPECT_EQ (outsideTheViews.getBounds(), R (0, 0, 1500, 42)) << "the top bar for the load readout";
    EXPECT_EQ (editor->cpuLoad, 0.0f);
}

TEST_F (QuibeEditorTest, MetersGetEachPeakOnceAndTheLimiterReadoutShowsAboveHalfADecibel)
{
    processor->deckPeak[0] = 1.0f;
    processor->deckPeak[1] = 0.5f;
    processor->masterPeak[0] = 0.25f;
    processor->masterPeak[1] = 1.0f;
    ticks (1);

    const auto& a = editor->mixer.channels[0]->meter;
    const auto& b = editor->mixer.channels[1]->meter;
    const auto& master = editor->mixer.masterMeter;
    EXPECT_FLOAT_EQ (a.displayedLevel (0), 60.0f / 63.0f);
    EXPECT_FLOAT_EQ (a.displayedLevel (1), 60.0f / 63.0f) << "a deck's peak feeds both sides";
    EXPECT_FLOAT_EQ (b.displayedLevel (0), zuv::LevelMeter::normalise (0.5f));
    EXPECT_FLOAT_EQ (master.displayedLevel (0), zuv::LevelMeter::normalise (0.25f));
    EXPECT_FLOAT_EQ (master.displayedLevel (1), 60.0f / 63.0f);
    EXPECT_TRUE (master.stereo);
    EXPECT_EQ (processor->deckPeak[0].load(), 0.0f) << "taken and reset";
    EXPECT_EQ (processor->masterPeak[1].load(), 0.0f);

    ticks (1);
    EXPECT_FLOAT_EQ (a.displayedLevel (0), 60.0f / 63.0f - 0.025f) << "no second reading of the same peak";

    struct Case
    {
        float db;
        bool shown;
        const char* text;
    };
    const Case cases[] = {
        { 0.5f, false, "" }, { 0.51f, true, "LIMIT -0.5" }, { 3.04f, true, "LIMIT -3.0" }, { 0.0f, false, "" }
    };
    for (const auto& c : cases)
    {
        processor->limiter.reductionDb = c.db;
        ticks (1);
        EXPECT_EQ (editor->mixer.limiterLabel.isVisible(), c.shown) << c.db;
        EXPECT_EQ (editor->mixer.limiterLabel.getText(), c.text) << c.db;
    }
}

TEST_F (QuibeEditorTest, PaintsTheLogoWithItsGlowAndTheLoadReadoutInItsBox)
{
    editor->setSize (1280, 800);
    editor->cpuLoad = 1.0f;
    const auto shot = UiProbe::of (*editor, "editor");

    // The I of QUIBE: a plain stem, so a pixel inside it is the logo colour itself.
    juce::Path stem;
    zuv::logoGlyphs ("QUIBE").getGlyph (2).createPath (stem);
    const auto bounds = stem.getBounds();
    const int sx = (int) std::ceil (bounds.getX()), sy = (int) bounds.getCentreY();
    EXPECT_TRUE (shot.is (sx, sy, juce::Colour (0xFF3AB4FF)));

    // The logo and glow are what a drop shadow and a fill of the outline give on the background.
    const auto reference = UiProbe::drawn (250, 42, zuv::colours::background,
                                           [] (juce::Graphics& g)
                                           {
                                               const auto logo = zuv::logoPath ("QUIBE");
                                               juce::DropShadow (zuv::colours::logoGlow, 10, {}).drawForPath (g, logo);
                                               g.setColour (zuv::colours::logo);
                                               g.fillPath (logo);
                                           });
    int differing = 0;
    for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 250; ++x)
            differing += shot.at (x, y) == reference.at (x, y) ? 0 : 1;
    EXPECT_EQ (differing, 0) << "same pixels as drawing the glow on every paint";
    EXPECT_GT (shot.count ({ 0, 0, 250, 42 }, zuv::colours::logo), 100);

    // "CPU 100%" in red, right-aligned in (1166, 0, 64, 42), between Link and the gear.
    const juce::Colour red (0xFFFF3030);
    EXPECT_GT (shot.count ({ 1166, 0, 64, 42 }, red, 40), 20);
    EXPECT_EQ (shot.count ({ 1154, 0, 12, 42 }, red, 40), 0);
    EXPECT_EQ (shot.count ({ 1230, 0, 8, 42 }, red, 40), 0);

    // Panels in the panel colour, 8 px gaps of background between them.
    EXPECT_TRUE (shot.is (200, 253, zuv::colours::panel)) << "deck A, between its overview and its controls";
    EXPECT_TRUE (shot.is (481, 300, zuv::colours::background)) << "gap between deck A and the mixer";
    EXPECT_TRUE (shot.is (230, 700, zuv::colours::panel)) << "browser, between its sidebar and its table";
    EXPECT_TRUE (shot.is (640, 700, juce::Colour (0xFF07090D))) << "the browser's table";
    EXPECT_TRUE (shot.is (640, 490, zuv::colours::background)) << "gap above the browser";
}

TEST_F (QuibeEditorTest, LinkToggleFollowsTheStatusAndAFailedSwitchOnAlerts)
{
    zuv::LinkStatus status { true, 2, 1, { "Quibe (a)", "Halvoria (b)" }, { "Quibe (c)" }, {} };
    editor->setLinkStatusSource ([&] { return status; });
    auto& link = editor->linkButton;
    EXPECT_EQ (link.getButtonText(), "Link " + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + " 2 !");
    EXPECT_TRUE (link.getToggleState());
    EXPECT_EQ (link.findColour (juce::ToggleButton::textColourId), juce::Colour (0xFFFFB347));
    EXPECT_TRUE (link.getTooltip().contains ("Connected: Quibe (a), Halvoria (b)"));

    status = {};
    editor->updateLinkButton();
    EXPECT_EQ (link.getButtonText(), "Link");
    EXPECT_FALSE (link.getToggleState());
    EXPECT_FALSE (link.isColourSpecified (juce::ToggleButton::textColourId)) << "back to the look-and-feel's colour";
    EXPECT_EQ (link.getTooltip(), zuv::LinkButtonView::helpText());

    // The real holder, with a session that cannot join: the click fails.
    editor->setLinkStatusSource ([this] { return zuv::LinkStatus::read (processor->linkSync); });
    processor->linkSync.session = std::make_unique<brq::Session> (
        brq::Session::Config { "Quibe (test)", 120.0, 20850, "not-a-group" });
    zuv::test::RecordingPresenter presenter;

    link.triggerClick();
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return ! presenter.shown.empty(); }));
    const auto& alert = presenter.shown[0].alert;
    EXPECT_EQ (alert.title, "Link");
    EXPECT_EQ (alert.message, "Could not join the network: bad multicast group not-a-group");
    EXPECT_EQ (alert.icon, zuv::AlertModel::Icon::warning);
    EXPECT_EQ (alert.buttons, juce::StringArray ("OK"));
    EXPECT_FALSE (link.getToggleState());
    EXPECT_EQ (link.getButtonText(), "Link");
    EXPECT_FALSE (processor->linkSync.enabled.load());
    presenter.answer (0, 0);
}

TEST_F (QuibeEditorTest, ClosingLetsGoOfTheProcessorAndDisarmsMidiLearn)
{
    EXPECT_TRUE (processor->onUiAction);
    processor->midiMap.arm ("gain_a", 0, 0.0f);
    ASSERT_TRUE (processor->midiMap.learning.load());

    editor.reset();
    EXPECT_FALSE (processor->onUiAction);
    EXPECT_FALSE (processor->midiMap.learning.load());
    EXPECT_TRUE (processor->midiMap.pendingLearn.target.isEmpty());
    processor->dispatchAction (27, -1, true); // nobody to tell: nothing happens
}
