#include "autodj/AutoDj.h"

#include "app/ProcessorFixture.h"

#include <gtest/gtest.h>

using zuv::AutoDj;
using Outcome = zuv::AutoDj::LoadOutcome;

namespace
{
class AutoDjTest : public zuv::test::ProcessorFixture
{
protected:
    AutoDj& dj() { return processor->autoDj; }

    /** Makes the playlist the Auto DJ plays. */
    void usePlaylist (const juce::StringArray& paths)
    {
        processor->collection.playlists.push_back ({ "Set", paths });
        dj().playlist = (int) processor->collection.playlists.size() - 1;
    }

    /** Puts a track on a deck's record directly: length in seconds, grid from 0 s. */
    void putTrack (int deck, double lengthSec, double bpm, int key, double kickEndSec = -1.0)
    {
        auto audio = std::make_shared<zuv::TrackAudio>();
        audio->sampleRate = 100.0; // only the length counts here
        audio->buffer.setSize (2, (int) (lengthSec * audio->sampleRate));
        auto& info = processor->deckInfo[(size_t) deck];
        info.audio = audio;
        info.path = folder.getChildFile ("deck" + juce::String (deck) + ".wav").getFullPathName();
        info.bpm = bpm;
        info.firstBeat = 0.0;
        info.key = key;
        info.kickEnd = kickEndSec;
    }

    void setParam (const juce::String& id, float value) { zuv::setParameterValue (processor->parameters, id, value); }
};
} // namespace

TEST_F (AutoDjTest, LoadOutcomeAndLoaded)
{
    const auto good = shortWav ("good.wav");
    const char garbage[] = "RIFF not really a wave file at all";
    const auto broken = bytesFile ("broken.wav", garbage, sizeof (garbage));
    const auto other = shortWav ("other.wav");
    shortWav ("slash.wav");
    const auto gone = shortWav ("gone.wav");
    ASSERT_TRUE (gone.deleteFile());

    const auto dir = folder.getFullPathName();
    usePlaylist ({ good.getFullPathName(), broken.getFullPathName(), dir + "//slash.wav", gone.getFullPathName(),
                   dir + "/./good.wav", other.getFullPathName(), "audio/good.wav" });

    struct Case
    {
        const char* what;
        int deck, entry;
        bool supersede; ///< someone else loads the deck right after
        Outcome atOnce, settled;
        bool loaded;
    };
    const Case cases[] = {
        { "a normal load", 0, 0, false, Outcome::inFlight, Outcome::succeeded, true },
        { "a broken file", 0, 1, false, Outcome::inFlight, Outcome::failed, false },
        { "superseded by another load", 0, 5, true, Outcome::superseded, Outcome::superseded, false },
        { "an entry path with //", 1, 2, false, Outcome::inFlight, Outcome::succeeded, true },
        { "a file deleted before loadOn", 1, 3, false, Outcome::ignored, Outcome::ignored, false },
        { "a relative path", 1, 6, false, Outcome::ignored, Outcome::ignored, false },
    };

    for (const auto& c : cases)
    {
        const int generation = processor->loadGeneration[(size_t) c.deck];
        dj().loadOn (c.deck, c.entry);
        if (c.supersede)
            processor->loadTrack (c.deck, good);

        EXPECT_EQ (dj().loadOutcome (c.deck, c.entry), c.atOnce) << c.what;
        EXPECT_FALSE (dj().loaded (c.deck, c.entry)) << c.what;
        ASSERT_TRUE (waitForDeck (c.deck)) << c.what;
        settle();

        EXPECT_EQ (dj().loadOutcome (c.deck, c.entry), c.settled) << c.what;
        EXPECT_EQ (dj().loaded (c.deck, c.entry), c.loaded) << c.what;
        EXPECT_EQ (processor->loadGeneration[(size_t) c.deck] == generation, c.settled == Outcome::ignored) << c.what;
        EXPECT_EQ (dj().loadOutcome (c.deck, c.entry == 0 ? 1 : 0), Outcome::none) << c.what << ": asked of another entry";
    }

    const auto& deckA = processor->deckInfo[0];
    const auto& deckB = processor->deckInfo[1];
    EXPECT_EQ (deckA.status, ""); // the superseding load of good.wav cleared the failure
    EXPECT_EQ (deckB.path, folder.getChildFile ("slash.wav").getFullPathName()); // the record keeps the normal form

    // A broken file leaves the status and the previous track.
    dj().loadOn (1, 1);
    ASSERT_TRUE (waitForDeck (1));
    EXPECT_EQ (dj().loadOutcome (1, 1), Outcome::failed);
    EXPECT_EQ (deckB.status, "Can't read broken.wav");
    EXPECT_TRUE (dj().loaded (1, 2)) << "deck B still holds slash.wav";

    // Tracks the Auto DJ did not load count when the files are equal.
    EXPECT_TRUE (dj().loaded (0, 0));
    EXPECT_TRUE (dj().loaded (0, 4)) << "/./ names the same file";
    EXPECT_FALSE (dj().loaded (0, 5));
    processor->loadTrack (1, other);
    ASSERT_TRUE (waitForDeck (1));
    EXPECT_TRUE (dj().loaded (1, 5));

    // An entry that moved away in the playlist is no longer the load that was asked for.
    dj().loadOn (0, 5);
    ASSERT_TRUE (waitForDeck (0));
    EXPECT_EQ (dj().loadOutcome (0, 5), Outcome::succeeded);
    processor->collection.playlists.back().paths.set (5, good.getFullPathName());
    EXPECT_EQ (dj().loadOutcome (0, 5), Outcome::none);
    EXPECT_FALSE (dj().loaded (0, 5));

    // No such entry or playlist: nothing is loaded.
    const auto before = processor->loadGeneration;
    dj().loadOn (0, 7);
    dj().loadOn (0, -1);
    dj().playlist = 5;
    dj().loadOn (0, 0);
    EXPECT_EQ (processor->loadGeneration, before);
    EXPECT_FALSE (dj().loaded (0, 0));
}

TEST_F (AutoDjTest, ChooseNextReadsTheCollectionAndThePlayingDeck)
{
    dj().playlist = -1;
    for (const int order : { 0, 1, 2, 3, 4 })
    {
        dj().order = order;
        EXPECT_EQ (dj().chooseNext (true), -1);
        EXPECT_EQ (dj().chooseNext (false), -1);
    }

    juce::StringArray paths;
    const int keys[] = { 2, 21, 6 }; // D, A minor, F#
    for (int i = 0; i < 3; ++i)
    {
        const auto file = shortWav ("t" + juce::String (i) + ".wav");
        zuv::TrackEntry record;
        record.path = file.getFullPathName();
        record.analyzed = true;
        record.key = keys[i];
        record.bpm = 120.0;
        record.energy = 5;
        processor->collection.addLoadedTrack (record);
        paths.add (record.path);
    }
    usePlaylist (paths);

    // The reference is the playing deck's record: C on deck B, so A minor beats D.
    dj().order = AutoDj::Smart;
    dj().playingDeck = 1;
    dj().currentEntry = 2;
    dj().playedEntries = { 2 };
    putTrack (1, 300.0, 120.0, 0);
    putTrack (0, 300.0, 120.0, 6);
    EXPECT_EQ (dj().chooseNext (false), 1);
    EXPECT_EQ (dj().chooseNext (true), 0);

    // F# on deck A, now playing: D and A minor are both far, so the first after the current entry.
    dj().playingDeck = 0;
    EXPECT_EQ (dj().chooseNext (false), 0);
}

TEST_F (AutoDjTest, PlanUsesTheTempoTheDeckPlaysAt)
{
    dj().playingDeck = 0;
    EXPECT_FALSE (dj().plan (false)) << "no track on the playing deck";
    EXPECT_EQ (dj().mixStartBeat, -1.0);

    // A minor at 120 into C at 128, the playing deck stopped at beat 100 with its kick ending at 200.
    putTrack (0, 600.0, 120.0, 21, 100.0);
    putTrack (1, 600.0, 128.0, 0);
    processor->engines[0].positionSec.store (50.0);
    EXPECT_DOUBLE_EQ (dj().nowBeat (0), 100.0);

    struct Case
    {
        const char* what;
        float tempoFader;
        bool synced;
        double engineRatio;
        bool soon;
        int style;
        double mixStart;
    };
    const Case cases[] = {
        { "at its own 120, 6.7 % apart: echo", 0.0f, false, 1.0, false, AutoDj::EchoOut, 192 },
        { "its fader at +4 %: 2.6 % apart, bass swap", 0.5f, false, 1.0, false, AutoDj::BassSwap, 160 },
        { "synced to deck B, the engine's ratio counts", 0.0f, true, 128.0 / 120.0, false, AutoDj::BassSwap, 160 },
        { "a skip", 0.5f, false, 1.0, true, AutoDj::BassSwap, 112 },
    };
    for (const auto& c : cases)
    {
        setParam ("tempoRange_a", 1.0f); // 8 %
        setParam ("tempo_a", c.tempoFader);
        processor->sync[0] = c.synced;
        processor->master = c.synced ? 1 : 0;
        processor->engines[0].tempoRatio.store (c.engineRatio);
        processor->engines[0].positionSec.store (c.soon ? 50.5 : 50.0);

        ASSERT_TRUE (dj().plan (c.soon)) << c.what;
        EXPECT_EQ (dj().chosenStyle, c.style) << c.what;
        EXPECT_EQ (dj().mixStartBeat, c.mixStart) << c.what;
        EXPECT_EQ (dj().incomingStartBeat, 0.0) << c.what;
    }

    dj().style = AutoDj::Cut;
    ASSERT_TRUE (dj().plan (false));
    EXPECT_EQ (dj().chosenStyle, AutoDj::Cut);
    EXPECT_EQ (dj().startBeat (1), 0.0);
}
