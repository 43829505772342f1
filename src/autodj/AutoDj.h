#pragma once

#include <set>

class QuibeProcessor;

namespace zuv
{
/** The Auto DJ planner: plays a playlist and mixes each track into the next on phrase
    boundaries. Message thread only; it has no timer or thread of its own, its step runs from the
    processor's 30 Hz timer. */
class AutoDj
{
public:
    explicit AutoDj (QuibeProcessor* owner)
        : processor (owner)
    {
    }

    /** Plans the next mix; soon: the skip request, mix at the next 4 bars. False when the
        playing deck has no audio. */
    bool plan (bool soon);

    QuibeProcessor* processor;
    int state = 0;       ///< 0 off, 1 starting, 2 playing, 3 mixing, 4 last track
    int playlist = -1;   ///< index into the collection's playlists, -1 none
    int mixBars = 16;    ///< 8, 16 or 32
    int order = 0;       ///< 0..4: IN ORDER, SMART, WARM-UP, JOURNEY, PEAK TIME
    int style = 4;       ///< 0..4: BASS SWAP, FILTER, ECHO OUT, CUT, AUTO MIX
    int chosenStyle = 0; ///< 0..3, the style of the planned mix
    bool fxSaved = false;
    float savedFxOn = 0.0f, savedFxType = 0.0f, savedFxParam = 0.0f, savedFxAmount = 0.0f;
    int tailDeck = -1;
    double tailEndBeat = -1.0;
    std::set<int> playedEntries;
    int currentEntry = -1;
    int playingDeck = 0;
    int nextEntry = -1;
    bool ready = false;
    bool awaitingStart = false;
    double mixStartBeat = -1.0;
    double incomingStartBeat = -1.0;
    double endTempo = 0.0;
    double glideStartBeat = -1.0;
};
} // namespace zuv
