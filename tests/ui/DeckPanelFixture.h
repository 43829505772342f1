#pragma once

#include "app/DeckEngineProbe.h"
#include "app/ProcessorFixture.h"
#include "support/MouseEvents.h"
#include "ui/DeckPanel.h"
#include "ui/TezzLookAndFeel.h"
#include "ui/UiClock.h"
#include "ui/WaveformFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace zuv::test
{
/** A processor with its real collection and loader, and deck panels at the editor's usual
    579 x 453, drawn in the interface's look. Tests that set a deck by hand give its record a
    silent hand-made track and publish the engine's state themselves (no audio thread runs); the
    interface clock is then a fake the test sets. */
class DeckPanelFixture : public ProcessorFixture
{
protected:
    void TearDown() override
    {
        for (auto& p : panels)
            if (p != nullptr)
                p->setLookAndFeel (nullptr);
        panels = {};
        processor->linkSync.enabled = false; // the processor's timer must not meet a session it never started
        ProcessorFixture::TearDown();
    }

    DeckPanel& panel (int deck)
    {
        auto& p = panels[(size_t) deck];
        if (p == nullptr)
        {
            p = std::make_unique<DeckPanel> (*processor, deck);
            p->setLookAndFeel (&look);
            p->sendLookAndFeelChange();
            p->setSize (579, 453);
            p->setVisible (true);
        }
        return *p;
    }

    std::vector<DeckEngine::Command> posted (int deck) { return DeckEngineProbe::drain (processor->engines[(size_t) deck]); }

    /** Loads a generated half-second file onto the deck and lets its engine take it. */
    juce::File loadShortTrack (int deck, const juce::String& name)
    {
        const auto file = shortWav (name);
        processor->loadTrack (deck, file);
        EXPECT_TRUE (waitForDeck (deck));
        render (deck, 512);
        posted (deck);
        return file;
    }

    /** Gives the deck record a silent track of lengthSec under a load generation of its own, held
        by the collection with the same grid, and lets the engine publish that it holds it: stopped
        at 0 with its cue at 0. */
    void handMadeTrack (int deck, double lengthSec, double bpm = 128.0, double firstBeatSec = 0.0)
    {
        const auto d = (size_t) deck;
        auto& info = processor->deckInfo[d];
        const auto path = "/music/deck-" + juce::String (deck) + "-" + juce::String (++handMadeLoads) + ".wav";
        info.audio = summaryTrack ((int) (lengthSec * 150.0));
        info.path = path;
        info.title = "Title " + juce::String (handMadeLoads);
        info.artist = "Artist";
        info.bpm = bpm;
        info.firstBeat = firstBeatSec;
        info.key = -1;
        info.loading = false;

        TrackEntry record;
        record.path = path;
        record.bpm = bpm;
        record.firstBeat = firstBeatSec;
        processor->collection.addLoadedTrack (record);

        processor->deckTrackGeneration[d] = 1000 + handMadeLoads;
        auto& engine = processor->engines[d];
        engine.trackGeneration = processor->deckTrackGeneration[d];
        engine.hasTrack = true;
        publish (deck, 0.0, false, 0.0);
    }

    /** The engine's published playhead and cue, its block published at the fake clock's now. */
    void publish (int deck, double positionSec, bool playing, double cueSec)
    {
        auto& engine = processor->engines[(size_t) deck];
        engine.positionSec = positionSec;
        engine.isPlaying = playing;
        engine.speed = playing ? 1.0 : 0.0;
        engine.cueSec = cueSec;
        engine.blockTimeMs = clock.ms();
    }

    /** The decks' records as they were before any track. */
    void emptyDeck (int deck)
    {
        auto& info = processor->deckInfo[(size_t) deck];
        info = {};
        auto& engine = processor->engines[(size_t) deck];
        engine.hasTrack = false;
        engine.isPlaying = false;
        engine.isLooping = false;
        engine.loopInSec = -1.0;
        engine.loopOutSec = -1.0;
    }

    static juce::MouseEvent press (juce::Component& c, juce::ModifierKeys mods, juce::Point<float> at = { 5.0f, 5.0f })
    {
        return mouseEvent (c, at, mods);
    }

    UiClock::Fake clock { 1000.0 }; ///< 1000 ms: the first half of a second, so a blinking PLAY is lit
    TezzLookAndFeel look;
    std::array<std::unique_ptr<DeckPanel>, 2> panels;
    int handMadeLoads = 0;
};
} // namespace zuv::test
