#pragma once

#include <juce_core/juce_core.h>

class QuibeProcessor;

namespace zuv
{
/** One deck as its panel shows it at one moment: the deck record, the state the engine published
    for the record's track, the switches and the tempo rules' answers, read together once.

    The engine's published state counts only while it belongs to the record's track (the engine's
    trackGeneration equals the record's): between a completed load and the block that takes the
    new track, and for good while the device is stopped, the engine still publishes the track
    before. The view then shows the new track stopped at its start, not the old one's playhead.
    [message thread] */
struct DeckView
{
    // The deck record.
    bool hasTrack = false;
    bool loading = false;
    juce::String title, artist;
    double bpm = 0.0;       ///< the grid tempo, 0 or less none
    int key = -1;           ///< -1 none, else 0..23
    double lengthSec = 0.0; ///< the decoded track's length, 0 without a track
    int changeCounter = 0;

    // The engine, for the record's track only (see above).
    bool playing = false;
    bool looping = false;
    double positionSec = 0.0; ///< as published after the last block
    double cueSec = 0.0;
    double loopInSec = -1.0, loopOutSec = -1.0;
    double displaySec = 0.0; ///< the position extrapolated to the moment read

    // Switches and the tempo rules.
    bool synced = false;
    bool isMaster = false;     ///< this deck is the tempo master
    bool faderFollows = false; ///< the engine moves the tempo fader (followed, not the Link leader)
    double tempoRatio = 1.0;   ///< the ratio shown: the engine's while following, else the fader's
    int loopSizeIndex = 0;
    int fxType = 0;
    float fxParam = 0.0f, fxAmount = 0.0f;
    bool blinkOn = false; ///< the first 500 ms of every second

    /** Stopped with a track within 5 ms of its cue point. */
    [[nodiscard]] bool atCue() const noexcept;
    /** PLAY lit: while playing; stopped with a track away from the cue, blinking. */
    [[nodiscard]] bool playLit() const noexcept;
    /** The tempo shown in bpm: the grid tempo times the shown ratio; 0 without a grid tempo. */
    [[nodiscard]] double shownBpm() const noexcept;
    /** The tempo offset shown, in percent: (ratio - 1) x 100. */
    [[nodiscard]] double offsetPercent() const noexcept { return (tempoRatio - 1.0) * 100.0; }
    [[nodiscard]] double remainingSec() const noexcept { return lengthSec - displaySec; }
    /** The time readout warns: playing with less than 30 s left. */
    [[nodiscard]] bool endWarning() const noexcept { return playing && remainingSec() < 30.0; }
};

/** The deck's view at nowMs (the UI clock's hi-res reading: the engine's block times are on its
    scale); the blink follows the same reading. [message thread] */
[[nodiscard]] DeckView readDeck (const QuibeProcessor& processor, int deck, double nowMs);
} // namespace zuv
