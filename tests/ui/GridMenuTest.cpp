// The deck panel's beat-grid menu and BPM prompt, shown through a recording presenter and
// answered by hand: what each item offers, what an edit stores in the deck record, the engine and
// the collection, and that an answer arriving after the deck's track has changed, or after the
// panel has gone, changes nothing.

#include "ui/GridMenu.h"

#include "support/RecordingPresenter.h"
#include "ui/DeckPanelFixture.h"

#include <gtest/gtest.h>

#include <optional>

using Shown = zuv::test::RecordingPresenter::Shown;
namespace gm = zuv::gridmenu;

namespace
{
// Gives each test its own presenter that records menus and prompts without showing them. An index
// returned by openMenu or openPrompt names one recorded entry, so a test can leave several open,
// change the deck and answer them later in whatever order it likes.
class GridMenuTest : public zuv::test::DeckPanelFixture
{
protected:
    /** Opens deck's grid menu with GRID's click; returns the index of the menu shown. */
    size_t openMenu (int deck)
    {
        // Calls the click handler directly, so the menu has to be recorded by the time the call
        // returns.
        panel (deck).gridButton.onClick();
        EXPECT_FALSE (presenter.shown.empty());
        EXPECT_EQ (presenter.shown.back().kind, Shown::Kind::menu);
        return presenter.shown.size() - 1;
    }

    /** Opens the menu, chooses "Enter BPM..." and returns the index of the prompt shown. */
    size_t openPrompt (int deck)
    {
        // The prompt is a further entry after the menu that led to it, so the returned index is
        // the prompt's, not the menu's.
        presenter.answer (openMenu (deck), gm::enterBpm);
        EXPECT_EQ (presenter.shown.back().kind, Shown::Kind::prompt);
        return presenter.shown.size() - 1;
    }

    /** The grid and counters of deck's track, to see what an answer wrote. */
    struct Stored
    {
        // The same grid is held in three places, and an edit has to reach all of them. The
        // counters also reveal a write that stores the values already there.
        double recordBpm, recordFirst, engineBpm, engineFirst, collectionBpm, collectionFirst;
        int recordChanges, collectionChanges;
    };
    Stored stored (int deck) const
    {
        const auto& info = processor->deckInfo[(size_t) deck];
        const auto& engine = processor->engines[(size_t) deck];
        const auto* record = processor->collection.find (info.path);
        // -99 marks a track that the collection does not know, so it cannot be confused with a
        // tempo of 0, which means a track without one.
        return { info.bpm,
                 info.firstBeat,
                 engine.gridBpm.load(),
                 engine.gridFirstBeat.load(),
                 record != nullptr ? record->bpm : -99.0,
                 record != nullptr ? record->firstBeat : -99.0,
                 info.changeCounter,
                 processor->collection.getChangeCounter() };
    }

    // Compares the doubles exactly on purpose: an ignored answer must not even recompute a value.
    // The failure message lists the record's grid and the new counters, so a difference in the
    // engine or the collection's grid fails without being printed.
    static ::testing::AssertionResult unchanged (const Stored& before, const Stored& after)
    {
        if (before.recordBpm == after.recordBpm && before.recordFirst == after.recordFirst && before.engineBpm == after.engineBpm
            && before.engineFirst == after.engineFirst && before.collectionBpm == after.collectionBpm
            && before.collectionFirst == after.collectionFirst && before.recordChanges == after.recordChanges
            && before.collectionChanges == after.collectionChanges)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "bpm " << after.recordBpm << " (was " << before.recordBpm << "), first beat " << after.recordFirst << " (was "
               << before.recordFirst << "), counters " << after.recordChanges << "/" << after.collectionChanges;
    }

    zuv::test::RecordingPresenter presenter;
};
} // namespace

// Two conditions decide what is enabled. Changing or shifting the grid needs a tempo, while
// entering a BPM, setting a marker and analysing need only a track, so a track without a tempo can
// still be given one.
TEST_F (GridMenuTest, ItemsFollowTheTrackAndItsTempo)
{
    struct Case
    {
        const char* what;
        double bpm; ///< -1: no track
        const char* header;
        bool tempoItems, trackItems;
    };
    const Case cases[] = {
        { "no track", -1.0, "Beat grid  (no tempo)", false, false },
        { "a track without a tempo", 0.0, "Beat grid  (no tempo)", false, true },
        { "128 bpm", 128.0, "Beat grid  128.00 BPM", true, true },
    };
    for (const auto& c : cases)
    {
        // Clears the deck first, so that the case without a track does not depend on its place in
        // the table.
        emptyDeck (1);
        if (c.bpm >= 0.0)
            handMadeTrack (1, 100.0, c.bpm);
        const auto& menu = presenter.shown[openMenu (1)].menu;
        EXPECT_EQ (menu.target, &panel (1).gridButton) << c.what << ": anchored to GRID";
        EXPECT_EQ (menu.lookAndFeel, &look) << c.what << ": in the editor's look";

        struct Entry
        {
            int id;
            const char* text;
            bool enabled;
        };
        // A null text stands for a separator. The section header is left out of this list, hence
        // the extra item in the size check and the i + 1 below.
        const std::vector<Entry> expected {
            { gm::bpmDouble, "BPM x2", c.tempoItems },
            { gm::bpmHalve, "BPM / 2", c.tempoItems },
            { gm::bpmUp, "BPM +0.01", c.tempoItems },
            { gm::bpmDown, "BPM -0.01", c.tempoItems },
            { gm::enterBpm, "Enter BPM...", c.trackItems },
            { 0, nullptr, true },
            { gm::setMarker, "Set beat marker here", c.trackItems },
            { gm::earlier, "Move grid 5 ms earlier", c.tempoItems },
            { gm::later, "Move grid 5 ms later", c.tempoItems },
            { 0, nullptr, true },
            { gm::analyse, "Analyze again", c.trackItems },
        };
        // Stops the test on a wrong count, because the loop below indexes the menu by the length
        // of the expected list.
        ASSERT_EQ (menu.items.size(), expected.size() + 1) << c.what;
        EXPECT_TRUE (menu.items[0].sectionHeader) << c.what;
        EXPECT_EQ (menu.items[0].text, c.header) << c.what;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& item = menu.items[i + 1];
            const auto& e = expected[i];
            if (e.text == nullptr)
            {
                EXPECT_TRUE (item.separator) << c.what << ": entry " << i + 1;
                continue;
            }
            EXPECT_EQ (item.id, e.id) << c.what << ": " << e.text;
            EXPECT_EQ (item.text, e.text) << c.what;
            EXPECT_EQ (item.enabled, e.enabled) << c.what << ": " << e.text;
            EXPECT_FALSE (item.ticked) << c.what << ": " << e.text;
        }
    }
}

TEST_F (GridMenuTest, AnEditStoresOneGridOnTheRecordTheEngineAndTheCollection)
{
    struct Case
    {
        const char* what;
        double bpm, firstBeat;
        int item;
        double playheadSec;
        std::optional<std::pair<double, double>> stores; ///< bpm and first beat; nothing: no write
    };
    // A bar is 4 * 60 / bpm seconds, and the first beat is kept within one bar. At 240 bpm that is
    // 1 s, so 1.5 becomes 0.5. At 128 it is 1.875 s: 0.002 - 0.005 wraps to 1.872, and a marker at
    // 93.2 lies 49 bars and 1.325 s in. With no tempo there is no bar to fold into, so 93.2 is
    // stored as it is. Doubling and halving stop at 400 and 20, the 0.01 steps do not.
    const Case cases[] = {
        { "250 x2 stops at 400", 250.0, 0.1, gm::bpmDouble, 0.0, { { 400.0, 0.1 } } },
        { "30 / 2 stops at 20", 30.0, 0.3, gm::bpmHalve, 0.0, { { 20.0, 0.3 } } },
        { "+0.01 is not held to 400", 399.995, 0.1, gm::bpmUp, 0.0, { { 400.005, 0.1 } } },
        { "-0.01", 128.0, 0.5, gm::bpmDown, 0.0, { { 127.99, 0.5 } } },
        { "x2 folds the first beat into the new bar", 120.0, 1.5, gm::bpmDouble, 0.0, { { 240.0, 0.5 } } },
        { "5 ms earlier past the bar's start", 128.0, 0.002, gm::earlier, 0.0, { { 128.0, 1.872 } } },
        { "5 ms later", 128.0, 1.0, gm::later, 0.0, { { 128.0, 1.005 } } },
        { "a marker at the playhead", 128.0, 0.0, gm::setMarker, 93.2, { { 128.0, 1.325 } } },
        { "a marker without a tempo is not folded", 0.0, 0.0, gm::setMarker, 93.2, { { 0.0, 93.2 } } },
        { "x2 without a tempo", 0.0, 0.4, gm::bpmDouble, 0.0, std::nullopt },
        { "5 ms later without a tempo", 0.0, 0.4, gm::later, 0.0, std::nullopt },
        { "dismissed", 128.0, 0.4, 0, 0.0, std::nullopt },
    };
    for (const auto& c : cases)
    {
        handMadeTrack (0, 200.0, c.bpm, c.firstBeat);
        // Gives the engine the case's grid as well, so a case that stores nothing is compared with
        // a known start.
        processor->engines[0].setGrid (c.bpm, c.firstBeat);
        // Must come before the answer, as the marker case takes its position from the published
        // playhead.
        publish (0, c.playheadSec, false, 0.0);
        const auto before = stored (0);

        presenter.answer (openMenu (0), c.item);

        const auto after = stored (0);
        if (! c.stores)
        {
            EXPECT_TRUE (unchanged (before, after)) << c.what;
            continue;
        }
        const auto [bpm, first] = *c.stores;
        for (const auto& [seen, where] :
             { std::pair { after.recordBpm, "record" }, { after.engineBpm, "engine" }, { after.collectionBpm, "collection" } })
            EXPECT_NEAR (seen, bpm, 1e-9) << c.what << ": the " << where << "'s tempo";
        for (const auto& [seen, where] : { std::pair { after.recordFirst, "record" },
                                           { after.engineFirst, "engine" },
                                           { after.collectionFirst, "collection" } })
            EXPECT_NEAR (seen, first, 1e-9) << c.what << ": the " << where << "'s first beat";
        // Tempo and first beat go out as one write. Doubling 120 with a first beat of 1.5 changes
        // both values and still counts once.
        EXPECT_EQ (after.recordChanges, before.recordChanges + 1) << c.what << ": one counter bump";
        EXPECT_EQ (after.collectionChanges, before.collectionChanges + 1) << c.what << ": one collection write";
    }

    // "Analyze again" runs the analysis of the deck's track on the loader pool.
    // The job can finish before the menu's answer returns, so the test waits for what it leaves
    // behind: the analysis taken by the deck's record.
    loadShortTrack (1, "again.wav");
    settle();
    // Read after settling, so that a change left over from the load is not taken for the new
    // analysis.
    const auto changesBefore = processor->deckInfo[1].changeCounter;
    presenter.answer (openMenu (1), gm::analyse);
    EXPECT_TRUE (zuv::test::pumpUntil ([&] { return processor->deckInfo[1].changeCounter > changesBefore; }, 60000));
    settle();
}

// The prompt accepts 20 and 400 themselves and drops anything outside, whereas the menu's x2 and /
// 2 pull the result back to those limits.
TEST_F (GridMenuTest, ThePromptTakesTwentyToFourHundred)
{
    handMadeTrack (1, 200.0, 0.0);
    auto prompt = presenter.shown[openPrompt (1)].prompt;
    EXPECT_EQ (prompt.initialText, "0.00") << "without a tempo";

    struct Case
    {
        std::optional<juce::String> typed; ///< nothing: cancelled
        std::optional<double> stores;
    };
    // Leading space and trailing words are tolerated, so " 128.5 bpm" gives 128.5. Text without a
    // number and an empty field store nothing, the same as cancelling.
    const Case cases[] = {
        { "20", 20.0 },
        { "400", 400.0 },
        { " 128.5 bpm", 128.5 },
        { "19.99", std::nullopt },
        { "400.01", std::nullopt },
        { "abc", std::nullopt },
        { "", std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto what = c.typed.value_or ("(cancelled)");
        // Restores 128 bpm and 0.5 for each case, so a tempo stored by the one before cannot leak
        // into the next prompt.
        handMadeTrack (1, 200.0, 128.0, 0.5);
        const auto at = openPrompt (1);
        prompt = presenter.shown[at].prompt;
        EXPECT_EQ (prompt.title, "BPM");
        EXPECT_EQ (prompt.message, "Tempo of the track (deck B)");
        EXPECT_EQ (prompt.initialText, "128.00");
        EXPECT_EQ (prompt.fieldName, "bpm");
        EXPECT_EQ (prompt.lookAndFeel, &look);

        const auto before = stored (1);
        presenter.answer (at, 0, c.typed);
        const auto after = stored (1);
        if (! c.stores)
        {
            EXPECT_TRUE (unchanged (before, after)) << what;
            continue;
        }
        EXPECT_DOUBLE_EQ (after.recordBpm, *c.stores) << what;
        EXPECT_DOUBLE_EQ (after.collectionBpm, *c.stores) << what;
        EXPECT_DOUBLE_EQ (after.engineBpm, *c.stores) << what;
        // 0.5 s fits inside a bar at each accepted tempo, even the shortest of 0.6 s at 400 bpm,
        // so folding could not move it.
        EXPECT_DOUBLE_EQ (after.recordFirst, 0.5) << what << ": the first beat kept";
        EXPECT_EQ (after.recordChanges, before.recordChanges + 1) << what;
        EXPECT_EQ (after.collectionChanges, before.collectionChanges + 1) << what;
    }
}

// What counts is the track in the deck's record when the answer arrives, not whether a load has
// been requested.
TEST_F (GridMenuTest, AnAnswerForATrackTheDeckNoLongerHoldsChangesNothing)
{
    // A load that has only started leaves the record's track in place: the answer is for it.
    handMadeTrack (0, 200.0, 128.0, 0.5);
    // Opened before the load and answered before it is waited for, so the record still holds the
    // 128 bpm track and doubling gives 256.
    const auto started = openMenu (0);
    const auto next = shortWav ("next.wav");
    processor->loadTrack (0, next);
    presenter.answer (started, gm::bpmDouble);
    EXPECT_DOUBLE_EQ (processor->deckInfo[0].bpm, 256.0);

    // Menus and a prompt opened for it, then the load completes and the engine takes the track.
    const auto x2 = openMenu (0), marker = openMenu (0), analyse = openMenu (0), later = openMenu (0);
    // Opened while the old track is still in the record. Its index, like those of the four menus,
    // stays pending across the load.
    const auto prompt = openPrompt (0);
    ASSERT_TRUE (waitForDeck (0));
    render (0, 512);
    // Without the new path in the record the answers below would still be valid, and the test
    // would prove nothing.
    ASSERT_EQ (processor->deckInfo[0].path, next.getFullPathName());
    // Say the new track came with a grid, so that every edit would have something to change.
    processor->deckInfo[0].bpm = 125.0;
    // Each stale edit would now be visible. For instance, a marker at the 10 s playhead would fold
    // to 0.4 in a 1.92 s bar, not the 0.25 stored here.
    processor->collection.setGrid (next.getFullPathName(), 125.0, 0.25);
    processor->deckInfo[0].firstBeat = 0.25;
    publish (0, 10.0, false, 0.0);
    // Lets the work of the load finish, so that neither the snapshot nor the job count below is
    // disturbed by it.
    settle();

    const auto before = stored (0);
    presenter.answer (x2, gm::bpmDouble);
    presenter.answer (marker, gm::setMarker);
    presenter.answer (analyse, gm::analyse);
    presenter.answer (later, gm::later);
    presenter.answer (prompt, 1, juce::String ("140"));
    EXPECT_TRUE (unchanged (before, stored (0)));
    // An analysis that has only been queued leaves no trace in the stored grid yet, so the pool is
    // checked as well.
    EXPECT_EQ (processor->loaderPool.getNumJobs(), 0) << "no analysis";

    // The same choices made now apply to it.
    presenter.answer (openMenu (0), gm::later);
    // Shows that the items do work on this track, 0.25 + 0.005, so the stale answers were ignored
    // because of the track they were opened for.
    EXPECT_DOUBLE_EQ (processor->deckInfo[0].firstBeat, 0.255);
}

// A marker joins two sources: the playhead from the engine and the track from the record. While
// their generations differ, the playhead belongs to another track and must not be stored.
TEST_F (GridMenuTest, AMarkerWaitsUntilTheEngineHoldsTheTrack)
{
    handMadeTrack (0, 200.0, 128.0, 0.5);
    publish (0, 93.2, false, 0.0);
    auto& engine = processor->engines[0];

    // The record holds the new load, the engine still publishes the one before.
    engine.trackGeneration = processor->deckTrackGeneration[0] - 1;
    auto before = stored (0);
    presenter.answer (openMenu (0), gm::setMarker);
    EXPECT_TRUE (unchanged (before, stored (0)));

    // Only the generation changes between the two attempts, so it alone accounts for the second
    // one being accepted: 93.2 folds to 1.325 in the 1.875 s bar.
    engine.trackGeneration = processor->deckTrackGeneration[0];
    presenter.answer (openMenu (0), gm::setMarker);
    EXPECT_NEAR (processor->deckInfo[0].firstBeat, 1.325, 1e-9);
}

// The answer callbacks outlive the panel, because the presenter holds them. The processor outlives
// it too, so the stored grid can still be read after the panel has gone.
TEST_F (GridMenuTest, APanelDeletedBeforeTheAnswerIsNotTouched)
{
    handMadeTrack (0, 200.0, 128.0, 0.5);
    const auto menu = openMenu (0);
    // Opens and answers a second menu of its own, leaving the first one pending.
    const auto prompt = openPrompt (0);
    const auto before = stored (0);

    panels[0]->setLookAndFeel (nullptr);
    // Destroys the panel while both answers are outstanding. A callback that used the panel
    // without checking that it still exists would touch freed memory here.
    panels[0].reset();
    presenter.answer (menu, gm::bpmDouble);
    presenter.answer (prompt, 1, juce::String ("140"));
    EXPECT_TRUE (unchanged (before, stored (0)));
}
