#pragma once

#include "app/DeckEngineProbe.h"
#include "app/QuibeProcessor.h"
#include "engine/TrackAudio.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/TempHome.h"
#include "ui/UiClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

namespace zuv::test
{
/** The four band values of one summary point. */
struct WavePoint
{
    uint8_t overall = 0, low = 0, mid = 0, high = 0;
};

/** A hand-made track of points summary points at 150 points a second (1500 frames a second, a
    hop of 10), so it lasts points / 150 s; its audio is silent. */
inline std::shared_ptr<TrackAudio> summaryTrack (int points, const std::function<WavePoint (int)>& point = {})
{
    auto track = std::make_shared<TrackAudio>();
    track->path = "/music/hand-made.wav";
    track->sampleRate = 1500.0;
    track->buffer.setSize (2, points * 10);
    track->buffer.clear();
    auto& s = track->summary;
    s.hop = 10;
    s.overall.resize ((size_t) points);
    s.low.resize ((size_t) points);
    s.mid.resize ((size_t) points);
    s.high.resize ((size_t) points);
    for (int i = 0; i < points && point; ++i)
    {
        const auto p = point (i);
        s.overall[(size_t) i] = p.overall;
        s.low[(size_t) i] = p.low;
        s.mid[(size_t) i] = p.mid;
        s.high[(size_t) i] = p.high;
    }
    return track;
}

/** A processor in a fresh home whose deck A the waveform views show: the test sets the deck
    record and the engine's published values by hand (no audio thread runs) and reads the posted
    commands back. The interface clock is a fake at 1000 ms. */
class WaveformViewTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<QuibeProcessor>();
        // A fresh engine publishes a cue at 0; keep the cue marker out of the views' way.
        engine().cueSec.store (1.0e6);
    }

    void TearDown() override
    {
        processor.reset();
        pumpFor (20);
    }

    QuibeProcessor::DeckInfo& info() { return processor->deckInfo[0]; }
    DeckEngine& engine() { return processor->engines[0]; }
    std::vector<DeckEngine::Command> posted() { return DeckEngineProbe::drain (engine()); }

    /** The engine's published playhead: at positionSec, playing at speed 1 or stopped, its block
        published blockAgeMs before the fake clock's now. */
    void playhead (double positionSec, bool playing, double blockAgeMs = 0.0)
    {
        engine().positionSec.store (positionSec);
        engine().isPlaying.store (playing);
        engine().speed.store (playing ? 1.0 : 0.0);
        engine().blockTimeMs.store (clock.ms() - blockAgeMs);
    }

    /** A mouse event on c at x, for a press that went down at downX. */
    static juce::MouseEvent mouse (juce::Component& c, float x, float downX)
    {
        return mouseEvent (c, { x, 10.0f }, { downX, 10.0f }, {}, 1, x != downX);
    }

    UiClock::Fake clock { 1000.0 };
    std::unique_ptr<QuibeProcessor> processor;
};

/** Commands compared by kind, value (to 1e-9) and flag. */
inline ::testing::AssertionResult sameCommands (const std::vector<DeckEngine::Command>& seen,
                                                const std::vector<DeckEngine::Command>& expected)
{
    bool same = seen.size() == expected.size();
    for (size_t i = 0; same && i < seen.size(); ++i)
        same = seen[i].cmd == expected[i].cmd && std::abs (seen[i].value - expected[i].value) < 1.0e-9
               && seen[i].flag == expected[i].flag;
    if (same)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "posted:";
    for (const auto& c : seen)
        failure << " (" << (int) c.cmd << ", " << c.value << ", " << c.flag << ")";
    return failure << "; expected " << expected.size() << " command(s)";
}
} // namespace zuv::test
