/*
 * Drives the Auto DJ bar against a real processor. Clicks and box changes go in through the
 * widgets, the planner's fields are read or set directly, and `refresh()` brings the planner's
 * state and the playlists back to the widgets. The processor's timer is stopped, so a test that
 * changes the planner or the collection itself has to refresh or rebuild before it looks at the
 * bar. The final test needs no processor: it paints the status text alone and judges it by its
 * pixels.
 */
#include "autodj/AutoDjBar.h"

#include "app/ProcessorFixture.h"
#include "app/ProcessorProbe.h"
#include "autodj/AutoDjBarLayout.h"
#include "control/MidiLearn.h"
#include "control/MidiMapper.h"
#include "support/RepaintRecorder.h"
#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/TezzLookAndFeel.h"

#include <gtest/gtest.h>

#include <vector>

using zuv::AutoDj;
using zuv::AutoDjBar;
using zuv::test::UiProbe;
namespace colours = zuv::colours;

namespace
{
/** A processor in a fresh home with its timer stopped, so the planner moves only as a test
    says, and the bar at the editor's 1012 x 28, drawn in the interface's look. */
class AutoDjBarTest : public zuv::test::ProcessorFixture
{
protected:
    void SetUp() override
    {
        // The base fixture makes the processor, so it has to run before the bar is built on it.
        ProcessorFixture::SetUp();
        zuv::ProcessorProbe::tick (*processor); // stops the processor's own timer
        bar = std::make_unique<AutoDjBar> (*processor);
        bar->setLookAndFeel (&look);
        bar->sendLookAndFeelChange();
        bar->setSize (1012, 28);
        bar->setVisible (true);
    }

    void TearDown() override
    {
        // Takes the look off before the bar goes, and destroys the bar before the base class tears
        // down the processor it refers to.
        bar->setLookAndFeel (nullptr);
        bar.reset();
        ProcessorFixture::TearDown();
    }

    /** A click as the mouse gives it: through the button's own click handling. */
    static void click (juce::Button& button)
    {
        // `triggerClick` only posts a message; the click happens while the loop is pumped, so a
        // check made without pumping would see the old state.
        button.triggerClick();
        zuv::test::pumpFor (20);
    }

    AutoDj& dj() { return processor->autoDj; }
    auto& collection() { return processor->collection; }

    // Returns the index of the new playlist, which is the last one. The playlist box uses index +
    // 1 as its item id, since JUCE keeps id 0 for no selection.
    int makePlaylist (const juce::String& name, const juce::StringArray& paths)
    {
        collection().createPlaylist (name);
        const int index = (int) collection().playlists.size() - 1;
        collection().addToPlaylist (index, paths);
        return index;
    }

    // Pairs of id and text in the order shown, so one comparison covers ids, names and order.
    std::vector<std::pair<int, juce::String>> items (const juce::ComboBox& box) const
    {
        std::vector<std::pair<int, juce::String>> out;
        for (int i = 0; i < box.getNumItems(); ++i)
            out.emplace_back (box.getItemId (i), box.getItemText (i));
        return out;
    }

    // Declared before the bar so that it is destroyed after it.
    zuv::TezzLookAndFeel look;
    std::unique_ptr<AutoDjBar> bar;
};

using Items = std::vector<std::pair<int, juce::String>>;

// Counts the notifications a combo box sends, to prove that rebuilding it sends none.
struct ChangeCounter : juce::ComboBox::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { ++count; }
    int count = 0;
};
} // namespace

TEST_F (AutoDjBarTest, ToggleSaysWhyNothingStartsAndTheButtonShowsOnlyARunningSet)
{
    auto& button = bar->autoDjButton;
    const auto shows = [&] { return bar->status.getText(); };

    // No playlist at all.
    click (button);
    EXPECT_EQ (shows(), "Make a playlist first");
    EXPECT_FALSE (button.getToggleState()) << "the click did not toggle the button";
    EXPECT_EQ (dj().state, AutoDj::Off);
    // Refreshing twice shows that the message does not vanish on a later refresh either: the
    // planner was already off, so there is no running set whose end would clear it.
    bar->refresh();
    bar->refresh();
    EXPECT_EQ (shows(), "Make a playlist first") << "stays while the Auto DJ is off";

    // An empty playlist (made since the last refresh), and one whose files are all missing.
    makePlaylist ("Empty", {});
    // No refresh comes between making the playlist and this click, so the click itself has to find
    // the new playlist; otherwise the text would still ask for one.
    click (button);
    EXPECT_EQ (shows(), "The playlist is empty");
    EXPECT_FALSE (button.getToggleState());
    makePlaylist ("Gone", { folder.getChildFile ("gone.wav").getFullPathName(), "/nowhere/else.flac" });
    bar->refresh();
    // Id 2 is the playlist at index 1, "Gone".
    bar->playlistBox.setSelectedId (2, juce::dontSendNotification);
    // Emptied first, because the expected text is the same as before and would otherwise pass
    // without being written again.
    bar->status.setText ({});
    click (button);
    EXPECT_EQ (shows(), "The playlist is empty");
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (dj().state, AutoDj::Off);
    bar->refresh();
    EXPECT_EQ (shows(), "The playlist is empty");

    // A playable one starts, with the mix length the box shows, and shows the button on.
    const auto tone = shortWav ("tone.wav");
    makePlaylist ("Real", { tone.getFullPathName() });
    bar->refresh();
    // Id 3 is index 2, the value expected in the planner's `playlist` below.
    bar->playlistBox.setSelectedId (3, juce::dontSendNotification);
    // The ids of this box are the bar counts themselves. No notification is sent, so the planner
    // can get 32 only if starting the set reads the box.
    bar->lengthBox.setSelectedId (32, juce::dontSendNotification);
    click (button);
    EXPECT_EQ (dj().state, AutoDj::Starting);
    EXPECT_EQ (dj().playlist, 2);
    EXPECT_EQ (dj().mixBars, 32);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (shows(), "Loading tone");

    // Stopping clears the status once, on the refresh that first sees the set stopped.
    click (button);
    // The same button stops a set that is still loading its first track.
    EXPECT_EQ (dj().state, AutoDj::Off);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (shows(), "");

    // MIDI's toggle is the same call; a later message stays.
    for (int i = 0; i < 3; ++i)
        collection().deletePlaylist (0);
    // Deleting index 0 three times has emptied the collection, as the later playlists move down
    // each time. The call is made directly, without a click, and has to notice the empty list
    // without a refresh.
    bar->toggle();
    EXPECT_EQ (shows(), "Make a playlist first");
    bar->refresh();
    EXPECT_EQ (shows(), "Make a playlist first");
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (AutoDjBarTest, RebuildingPlaylistsKeepsTheRunningOneAndNeverNotifies)
{
    auto& box = bar->playlistBox;
    ChangeCounter changes;
    box.addListener (&changes);

    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getTextWhenNoChoicesAvailable(), "No playlists");
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Playlist");

    // Three changes are followed by one refresh, so the rebuild has to pick up all of them at
    // once.
    for (const auto* name : { "Warm", "Peak", "Late" })
        collection().createPlaylist (name);
    bar->refresh(); // follows the collection's change counter
    EXPECT_EQ (items (box), (Items { { 1, "Warm" }, { 2, "Peak" }, { 3, "Late" } }));
    EXPECT_EQ (box.getSelectedId(), 1) << "no selection becomes the first";

    // Selecting silently stands for the user's choice without adding to the notification count.
    box.setSelectedId (3, juce::dontSendNotification);
    bar->rebuildPlaylists();
    EXPECT_EQ (box.getSelectedId(), 3) << "the user's choice is kept";
    // Removes "Late", the selected one. Id 3 no longer exists among two items, so the selection
    // falls back to id 1.
    collection().deletePlaylist (2);
    bar->refresh();
    EXPECT_EQ (items (box), (Items { { 1, "Warm" }, { 2, "Peak" } }));
    EXPECT_EQ (box.getSelectedId(), 1) << "a choice past the end becomes the first";

    // While a set of "Peak" runs, its playlist stays selected through renames, additions and the
    // deletion of an earlier playlist, which the planner follows.
    dj().state = AutoDj::Playing;
    dj().playlist = 1;
    bar->rebuildPlaylists();
    // Index 1 is id 2. The box stood at id 1, so the running set's playlist overrides the current
    // selection.
    EXPECT_EQ (box.getSelectedId(), 2);
    bar->refresh();
    EXPECT_FALSE (box.isEnabled());
    collection().renamePlaylist (1, "Peak hour");
    bar->refresh();
    EXPECT_EQ (items (box), (Items { { 1, "Warm" }, { 2, "Peak hour" } }));
    EXPECT_EQ (box.getSelectedId(), 2);
    collection().createPlaylist ("After");
    bar->refresh();
    EXPECT_EQ (box.getSelectedId(), 2);
    collection().deletePlaylist (0);
    // The collection and the planner are told of the deletion separately here. "Peak hour" moves
    // from index 1 to 0, and the planner has to move its own index with it, or the box would
    // select "After".
    dj().playlistDeleted (0);
    bar->refresh();
    EXPECT_EQ (items (box), (Items { { 1, "Peak hour" }, { 2, "After" } }));
    EXPECT_EQ (box.getSelectedId(), 1);
    // The id changed from 2 to 1, so the text is what proves that it is still the same playlist.
    EXPECT_EQ (box.getText(), "Peak hour");

    // A playlist read from a file may have no name; it is listed all the same.
    collection().playlists.push_back ({ " ", {} });
    bar->rebuildPlaylists();
    EXPECT_EQ (items (box), (Items { { 1, "Peak hour" }, { 2, "After" }, { 3, "Playlist 3" } }));

    // Off again, and no playlists left: no selection.
    dj().state = AutoDj::Off;
    collection().playlists.clear();
    bar->rebuildPlaylists();
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getSelectedId(), 0);

    // A combo box can also notify asynchronously, so the loop runs once more before the count is
    // trusted.
    zuv::test::pumpFor (20);
    EXPECT_EQ (changes.count, 0) << "no notifications";
    // The counter lives on this test's stack and the box outlives it, so it has to be removed
    // here.
    box.removeListener (&changes);
}

TEST_F (AutoDjBarTest, RefreshShowsTheSetAndEnablesSkipOnlyWhilePlaying)
{
    // Two analysed tracks on the decks: A minor at 125 bpm playing into C major at 129.
    for (const auto& [path, title, energy] :
         { std::tuple { "/music/alpha.wav", "Alpha", 5 }, std::tuple { "/music/beta.wav", "Beta", 7 } })
    {
        zuv::TrackEntry t;
        t.path = path;
        t.title = title;
        t.energy = energy;
        collection().addLoadedTrack (t);
    }
    makePlaylist ("Set", { "/music/alpha.wav", "/music/beta.wav" });
    // Deck info is filled in by hand, so the status can be checked without analysing audio.
    auto& a = processor->deckInfo[0];
    auto& b = processor->deckInfo[1];
    // The status shows key 21 as 1m and key 0 as 1d, and the tempo gap as 129 / 125 = 1.032, so
    // +3.2%.
    a.path = "/music/alpha.wav", a.key = 21, a.bpm = 125.0, a.firstBeat = 0.0;
    b.path = "/music/beta.wav", b.key = 0, b.bpm = 129.0;

    auto& set = dj();
    set.playlist = 0;
    set.playingDeck = 0;
    set.currentEntry = 0;
    set.nextEntry = 1;
    set.chosenStyle = AutoDj::BassSwap;
    // 125 beats at 125 bpm last 60 seconds, which the status shows as "in 1:00".
    set.mixStartBeat = 125.0; // a minute ahead at the deck's 125 bpm

    struct Case
    {
        int state;
        bool ready;
        bool skip, playlistBox, lit;
        const char* status;
    };
    // The rows run in order on one planner and one bar. The last repeats the first to show that
    // the text, the lit button and the locked playlist box are all undone when a set ends.
    const Case cases[] = {
        { AutoDj::Off, false, false, true, false, "" },
        { AutoDj::Starting, false, false, false, true, "Loading Alpha" },
        { AutoDj::Playing, false, true, false, true, "Loading next: Beta" },
        { AutoDj::Playing, true, true, false, true, "Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP  in 1:00" },
        { AutoDj::Mixing, true, false, false, true, "Mixing into Beta\nBASS SWAP  1/16" },
        { AutoDj::LastTrack, false, false, false, true, "Last track" },
        { AutoDj::Off, false, false, true, false, "" },
    };
    for (const auto& c : cases)
    {
        // SKIP depends on the state alone: it is enabled in both Playing rows, whether or not the
        // next track is ready.
        set.state = c.state;
        set.ready = c.ready;
        bar->refresh();
        EXPECT_EQ (bar->skipButton.isEnabled(), c.skip) << c.state;
        EXPECT_EQ (bar->playlistBox.isEnabled(), c.playlistBox) << c.state;
        EXPECT_EQ (bar->autoDjButton.getToggleState(), c.lit) << c.state;
        EXPECT_EQ (bar->status.getText(), c.status) << c.state;
    }

    // A running mix keeps its length when the box changes during it, and so does its bar count.
    set.state = AutoDj::Playing;
    set.ready = true;
    set.mixBars = 32;
    // Fixes the length of this mix at 32 bars. The 8 set next is for a later mix, so the status
    // has to count to 32, not 8.
    set.startMix();
    set.setMixBars (8);
    bar->refresh();
    EXPECT_EQ (bar->status.getText(), "Mixing into Beta\nBASS SWAP  1/32");

    // SKIP acts only with the next track ready.
    const auto tone = shortWav ("tone.wav");
    processor->loadTrack (0, tone);
    // Loading finishes in the background, so the test stops here if the deck does not get its
    // track.
    ASSERT_TRUE (waitForDeck (0));
    set.state = AutoDj::Playing;
    set.ready = false;
    // A negative beat means no mix is planned, so any plan made by a click shows as a change to
    // zero or more.
    set.mixStartBeat = -1.0;
    bar->refresh();
    // The button is enabled while playing, so this click does go through; it is the missing next
    // track that keeps the plan unchanged.
    click (bar->skipButton);
    EXPECT_EQ (set.mixStartBeat, -1.0) << "nothing to mix into yet";
    set.ready = true;
    click (bar->skipButton);
    EXPECT_GE (set.mixStartBeat, 0.0) << "planned at the next 4 bars";
}

TEST_F (AutoDjBarTest, BoxesOpenAtThePlannersSettingsAndChangeThem)
{
    // Ids matter as much as texts: lengths use the bar count, orders use the planner's value + 1,
    // and styles have AUTO MIX listed first although its id is 5.
    EXPECT_EQ (items (bar->lengthBox), (Items { { 8, "8 BARS" }, { 16, "16 BARS" }, { 32, "32 BARS" } }));
    EXPECT_EQ (items (bar->orderBox),
               (Items { { 1, "IN ORDER" }, { 2, "SMART" }, { 3, "WARM-UP" }, { 4, "JOURNEY" }, { 5, "PEAK TIME" } }));
    EXPECT_EQ (items (bar->styleBox),
               (Items { { 5, "AUTO MIX" }, { 1, "BASS SWAP" }, { 2, "FILTER" }, { 3, "ECHO OUT" }, { 4, "CUT" } }));
    EXPECT_EQ (bar->lengthBox.getSelectedId(), 16);
    EXPECT_EQ (bar->orderBox.getSelectedId(), 1);
    EXPECT_EQ (bar->styleBox.getSelectedId(), 5);

    struct Case
    {
        juce::ComboBox* box;
        int id;
        // A pointer to member lets one table cover settings held in different fields of the
        // planner.
        int AutoDj::*setting;
        int expected;
    };
    // Each row picks an id other than the one its box shows, since a combo box sends nothing when
    // the selection stays the same. That is why 16, the opening length, comes after 8 and 32.
    const Case cases[] = {
        { &bar->lengthBox, 8, &AutoDj::mixBars, 8 },
        { &bar->lengthBox, 32, &AutoDj::mixBars, 32 },
        { &bar->lengthBox, 16, &AutoDj::mixBars, 16 },
        { &bar->orderBox, 5, &AutoDj::order, 4 },
        { &bar->orderBox, 2, &AutoDj::order, 1 },
        { &bar->styleBox, 3, &AutoDj::style, AutoDj::EchoOut },
        { &bar->styleBox, 1, &AutoDj::style, AutoDj::BassSwap },
        { &bar->styleBox, 5, &AutoDj::style, AutoDj::AutoMix },
    };
    for (const auto& c : cases)
    {
        // The synchronous notification runs the bar's handler before the call returns, so the
        // setting can be read on the next line.
        c.box->setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (dj().*c.setting, c.expected) << c.id;
    }

    // MIDI learn maps the two buttons to their actions, in Trigger mode; nothing takes the keyboard.
    using Choices = std::vector<zuv::LearnChoice>;
    EXPECT_EQ (zuv::learnChoicesOf (bar->autoDjButton), (Choices { { "action:autoDj", zuv::MidiMapper::Trigger, 0.0f, {} } }));
    EXPECT_EQ (zuv::learnChoicesOf (bar->skipButton), (Choices { { "action:autoDjSkip", zuv::MidiMapper::Trigger, 0.0f, {} } }));
    std::vector<zuv::Learnable> learnables;
    // Walks the bar's components; just the two buttons may turn up, so the combo boxes offer
    // nothing to learn.
    zuv::collectLearnables (*bar, learnables, {});
    ASSERT_EQ (learnables.size(), 2u);
    EXPECT_EQ (learnables[0].component.getComponent(), &bar->autoDjButton);
    for (auto* child : bar->getChildren())
        EXPECT_FALSE (child->getWantsKeyboardFocus());
}

TEST_F (AutoDjBarTest, LaysItsChildrenOutAndLightsAutoDjOnlyWhileASetRuns)
{
    for (const int w : { 1012, 560, 400 })
    {
        bar->setSize (w, 28);
        // The expected bounds come from the layout function itself, so this proves that resizing
        // applies each rectangle to the right child, not that the numbers are right.
        const auto l = zuv::AutoDjBarLayout::of (w, 28);
        EXPECT_EQ (bar->autoDjButton.getBounds(), l.autoDjButton) << w;
        EXPECT_EQ (bar->playlistBox.getBounds(), l.playlistBox) << w;
        EXPECT_EQ (bar->lengthBox.getBounds(), l.lengthBox) << w;
        EXPECT_EQ (bar->orderBox.getBounds(), l.orderBox) << w;
        EXPECT_EQ (bar->styleBox.getBounds(), l.styleBox) << w;
        EXPECT_EQ (bar->skipButton.getBounds(), l.skipButton) << w;
        EXPECT_EQ (bar->status.getBounds(), l.status) << w;
    }
    // Back to full width, as the pictures below are 1012 px wide and sample SKIP where it is not
    // cut.
    bar->setSize (1012, 28);

    const auto shot = [this] (const char* label)
    {
        return UiProbe::drawn (
            1012, 28, colours::background, [this] (juce::Graphics& g) { bar->paintEntireComponent (g, false); }, label);
    };

    // Beside the texts: AUTO DJ at x 6, SKIP at x 524.
    const auto off = shot ("off");
    // The sample points lie just inside the left edges, 6 px into AUTO DJ and 4 px into SKIP,
    // which starts at 520, so they hit the button fill and not the lettering.
    EXPECT_TRUE (off.is (6, 14, colours::control));
    EXPECT_TRUE (off.isNot (524, 14, colours::control)) << "SKIP greyed";

    dj().state = AutoDj::Playing;
    bar->refresh();
    const auto on = shot ("playing");
    EXPECT_TRUE (on.is (6, 14, colours::glow));
    EXPECT_TRUE (on.is (524, 14, colours::control));
    // The area lies inside the 84 x 28 button, so the dark pixels counted are its own text.
    EXPECT_GT (on.count ({ 8, 4, 68, 20 }, juce::Colour (0xFF111213), 0), 10) << "dark text on the lit button";
    dj().state = AutoDj::Off;
}

TEST (AutoDjBarStatusTextTest, PaintsOneLineCentredAndTwoFromTheTopAndJoinsThemInItsTooltip)
{
    AutoDjBar::StatusText status;
    // The size the status gets in the 1012 px bar.
    status.setSize (426, 28);
    const auto background = colours::background;

    struct Ink
    {
        // -1 stands for no ink found, which the empty texts below rely on.
        int top = -1, bottom = -1, left = -1, right = -1;
        std::vector<int> rows; ///< ink pixels per row
    };
    const auto inkOf = [&] (const UiProbe& probe)
    {
        Ink ink;
        ink.rows.assign (28, 0);
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 426; ++x)
                if (probe.at (x, y) != background)
                {
                    ++ink.rows[(size_t) y];
                    // Rows are scanned downwards, so the first row with ink is the top and the
                    // latest is the bottom; left and right need a minimum and a maximum, because
                    // each row starts again at x 0.
                    ink.top = ink.top < 0 ? y : ink.top;
                    ink.bottom = y;
                    ink.left = ink.left < 0 ? x : juce::jmin (ink.left, x);
                    ink.right = juce::jmax (ink.right, x);
                }
        return ink;
    };
    const auto paint = [&] (const juce::String& text)
    {
        status.setText (text);
        return UiProbe::drawn (
            426, 28, background, [&] (juce::Graphics& g) { status.paintEntireComponent (g, false); }, "status");
    };

    // One line sits in the middle half, in the dim text brightened.
    for (const auto* text : { "Last track", "Loading next: Beta\n   \n" })
    {
        // The second text ends in a line of blanks, which must not count, or the title would move
        // up into the top half.
        const auto probe = paint (text);
        const auto ink = inkOf (probe);
        EXPECT_GE (ink.top, 7) << text;
        EXPECT_LE (ink.bottom, 20) << text;
        // Rows run from 0 to 27, so their middle is 13.5.
        EXPECT_NEAR ((ink.top + ink.bottom) / 2.0, 13.5, 2.0) << text;
        EXPECT_GE (ink.left, 2) << text;
        EXPECT_GT (probe.count ({ 0, 0, 426, 28 }, colours::textDim.brighter (0.3f), 12), 5) << text;
    }

    // Two lines: the first in the top half, the second in the bottom half.
    {
        const auto ink = inkOf (paint ("Next: Beta\n1m->1d +3.2% E5->7  BASS SWAP  in 2:05"));
        int upper = 0, lower = 0;
        for (int y = 0; y < 14; ++y)
            upper += ink.rows[(size_t) y];
        for (int y = 14; y < 28; ++y)
            lower += ink.rows[(size_t) y];
        EXPECT_GT (upper, 20);
        EXPECT_GT (lower, 20);
        EXPECT_LE (ink.top, 4);
        EXPECT_GE (ink.bottom, 22);
        // Rows 13 and 14 meet at the border between the halves.
        EXPECT_EQ (ink.rows[13] + ink.rows[14], 0) << "the lines do not touch";
    }

    // Too long: shortened with an ellipsis inside the 2 px margins.
    {
        const auto ink = inkOf (paint (juce::String::repeatedString ("Mixing into a very long title ", 10)));
        // With 426 columns and a 2 px margin, the last column allowed is 423. Ink beyond 400 shows
        // that the text uses the width before it is shortened.
        EXPECT_LE (ink.right, 423);
        EXPECT_GT (ink.right, 400);
    }

    EXPECT_EQ (inkOf (paint ("")).top, -1) << "nothing to draw";
    EXPECT_EQ (inkOf (paint (" \n\t")).top, -1) << "white space only";

    // The tooltip shows the lines on one line; the same text again repaints nothing.
    status.setVisible (true);
    status.setText ("Next: Beta\nBASS SWAP  in 0:10");
    EXPECT_EQ (status.getTooltip(), "Next: Beta  /  BASS SWAP  in 0:10");
    // Attached after the first text is set, so that its repaint is not counted. The different text
    // at the end shows that the recorder does catch a repaint, which gives the empty check its
    // meaning.
    auto& recorder = zuv::test::RepaintRecorder::attachTo (status);
    status.setText ("Next: Beta\nBASS SWAP  in 0:10");
    EXPECT_TRUE (recorder.isEmpty());
    status.setText ("Last track");
    EXPECT_EQ (status.getTooltip(), "Last track");
    EXPECT_FALSE (recorder.isEmpty());
}
