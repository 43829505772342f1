#pragma once

#include "app/Parameters.h"
#include "autodj/MixPlan.h"
#include "autodj/NextTrack.h"

#include <juce_core/juce_core.h>

#include <array>
#include <set>

class QuibeProcessor;

namespace zuv
{
/** The Auto DJ's planner: it plays one playlist of the collection on the two decks, one deck
    playing and the other preparing the next entry, and mixes on 32-beat phrase boundaries.

    This is its record and its operations over the processor: the deck beat clock, parameter
    writes, loading an entry and the outcome of that load, whether a deck holds an entry, the
    choice of the next entry and the mix plan. The rules themselves are pure functions over plain
    snapshots (zuv::nexttrack for the choice, zuv::mixplan for the plan, zuv::mixcurves for the
    mix's fader, EQ and filter values); the members here only gather the snapshots from the deck
    records, the engines' published state, the parameters and the collection, and write results.
    On top of them sits the set's life cycle (AutoDjStep.cpp): start and stop, the step that the
    processor's 30 Hz timer runs first in every tick, the mix automation, and the reactions to the
    Auto DJ bar's boxes, the skip request and playlist edits.

    For the Auto DJ bar: `state` says what the set does (Off, Starting, Playing, Mixing,
    LastTrack); while Starting `currentEntry` is loading; while Playing `nextEntry` is loading
    until `ready`, then the mix is planned (`chosenStyle`, `mixStartBeat`, -1 until planned); while
    Mixing the beats into the mix are nowBeat (playingDeck) - mixStartBeat. The bar changes the
    settings only through start, stop, setMixBars, setOrder, setStyle and skip.

    [message thread] Everything, with no lock: the deck records and the collection belong to the
    message thread, and the engines' state is read from their published atomics. The step posts
    deck commands and writes parameters and the sync and master atomics; nothing of it runs on
    the audio thread. */
class AutoDj
{
public:
    /** What the set is doing. */
    enum State : int
    {
        Off = 0,      ///< nothing
        Starting = 1, ///< the first entry is loading onto the playing deck
        Playing = 2,  ///< one deck plays; the other is prepared and the next mix planned
        Mixing = 3,   ///< a mix is running
        LastTrack = 4 ///< no entry is left: the playing track plays out, then the set stops
    };

    using Order = nexttrack::Order;
    using enum nexttrack::Order;
    using Style = mixplan::Style;
    using enum mixplan::Style;

    /** What became of the last load this planner started on a deck, for one entry. */
    enum class LoadOutcome
    {
        none,      ///< no load of that entry was asked for on the deck (or another was asked since)
        ignored,   ///< the processor did not start it: the file was missing or a folder, or the path not absolute
        inFlight,  ///< still decoding
        succeeded, ///< the deck record holds it
        failed,    ///< it finished without a track; the deck keeps its previous one and shows a status
        superseded ///< a later load of the deck (someone else's) took over before it was applied
    };

    explicit AutoDj (QuibeProcessor* owner)
        : processor (owner)
    {
    }

    //==============================================================================
    // The record. Entries are positions in the playlist's path list; beats are on a deck's own
    // grid (beat 0 its first beat, 120 bpm without a tempo). The step reads and writes them all.

    QuibeProcessor* processor;  ///< the owner, not owned
    int state = Off;            ///< a State
    int playlist = -1;          ///< index into the collection's playlists
    int mixBars = 16;           ///< mix length in bars: 8, 16 or 32
    int order = InOrder;        ///< an Order: how the next entry is chosen
    int style = AutoMix;        ///< a Style: the style asked for
    int chosenStyle = BassSwap; ///< the style planned for the coming mix, never AutoMix
    bool fxSaved = false;       ///< the playing deck's effect settings are saved for an echo out
    float savedFxOn = 0.0f, savedFxType = 0.0f, savedFxParam = 0.0f, savedFxAmount = 0.0f; ///< that deck's "fx..." values
    int tailDeck = -1;               ///< the deck whose echo tail still rings, -1 none
    double tailEndBeat = -1.0;       ///< the playing deck's beat at which that tail ends
    std::set<int> playedEntries;     ///< entries played, or given up as unplayable
    int currentEntry = -1;           ///< the entry on the playing deck
    int playingDeck = 0;             ///< 0 deck A, 1 deck B; the incoming deck is the other
    int nextEntry = -1;              ///< the entry chosen for the other deck, -1 none yet
    bool ready = false;              ///< the other deck holds nextEntry and is set up for the mix
    bool awaitingStart = false;      ///< Play was posted to the playing deck, which has not reported playing yet
    double mixStartBeat = -1.0;      ///< the playing deck's beat at which the next mix starts, -1 none
    double incomingStartBeat = -1.0; ///< the incoming deck's beat that meets mixStartBeat, -1 none
    double endTempo = 0.0;           ///< the new playing deck's "tempo" value at the end of the last mix
    double glideStartBeat = -1.0;    ///< the playing deck's beat at which its tempo glide began, -1 none

    //==============================================================================
    // Reading the processor.

    /** The playlist being played, or null when `playlist` names none. */
    [[nodiscard]] const Playlist* currentPlaylist() const;

    /** The path at an entry of that playlist, or null when there is no such entry. */
    [[nodiscard]] const juce::String* entryPath (int entry) const;

    /** A deck's track as planning reads it, from its record; borrows the record's sections. */
    [[nodiscard]] mixplan::TrackView trackView (int deck) const;

    /** What a deck's engine last published. */
    [[nodiscard]] mixplan::EngineView engineView (int deck) const;

    /** The deck's current beat on its grid: the published position brought up to now. */
    [[nodiscard]] double nowBeat (int deck) const;

    /** The beat of the deck's track at which a mix of mixBars into it starts (mixplan::startBeat). */
    [[nodiscard]] double startBeat (int deck) const;

    /** The length in bars of the mix that runs (or ran last): fixed when it starts, so a change of
        mixBars meanwhile applies from the next mix on. */
    [[nodiscard]] int runningMixBars() const noexcept { return (int) (mixLengthBeats / 4.0); }

    //==============================================================================
    // Acting on the processor.

    /** Moves a parameter to a value in its own units, notifying the host only when it moves by more
        than 1e-5 of its range; an unknown id does nothing. Every parameter write of the Auto DJ
        goes through here. Per-deck ids come from zuv::deckId. */
    void setParam (const juce::String& id, float value);

    /** Asks the processor to load an entry onto a deck, and remembers the request so loadOutcome
        can follow it. Nothing when there is no such entry. A path that is not absolute is not
        handed on (it would resolve against the working folder) and counts as ignored. */
    void loadOn (int deck, int entry);

    /** What became of the last loadOn of this entry on the deck, judged by the deck's load
        generations: ours not taken (ignored), ours the newest and the deck loading (in flight),
        the deck's record taken from ours (succeeded), ours the newest and finished without that
        (failed), a newer one started (superseded). none when the deck's last loadOn was of
        another entry or of another path at this position. */
    [[nodiscard]] LoadOutcome loadOutcome (int deck, int entry) const;

    /** Whether the deck holds the entry: the deck is not loading and holds a track, and that track
        is the one our loadOn of the entry brought (by load generation, so a path written as
        "/a//b.wav" or "/a/./b.wav" counts although the record keeps the normalised form); for a
        track this planner did not load (one it adopted), when the files are equal. */
    [[nodiscard]] bool loaded (int deck, int entry) const;

    /** The entry to play next by `order`, -1 when none is left (nexttrack::chooseNext), with the
        playing deck's record key and tempo as the reference. first: the opening entry of a set. */
    [[nodiscard]] int chooseNext (bool first) const;

    /** Plans the next mix into chosenStyle, mixStartBeat and incomingStartBeat (mixplan::planMix,
        with the playing deck's effective tempo). soon: the skip request, mix at the next 4 bars.
        False, writing nothing, when the playing deck holds no track. */
    bool plan (bool soon);

    //==============================================================================
    // The set's life cycle.

    /** Begins a set of the playlist with mixes of bars (8, 16 or 32, as the bar's box gives them:
        a count below 9 is 8, below 32 is 16, any other 32). Both decks get keylock, the crossfader goes to
        the middle. When a deck plays (deck A when both do), its track is adopted as the first of
        the set (its entry, when the playlist holds its path, counts as played) and becomes the
        tempo master; otherwise the first entry loads onto deck A. False, leaving the Auto DJ Off,
        when the playlist does not exist, is empty or holds no playable entry; a running set is
        stopped first. */
    bool start (int playlistIndex, int bars);

    /** Ends the set at once: a ringing echo tail is cut and a saved effect restored; the decks are
        left playing as they are. */
    void stop();

    /** One step of the set; the processor's timer runs it first in every tick. Nothing while Off.
        It stops the set when the playlist is gone or empty, follows edits of the playlist (entries
        are found again by path), and then acts on the state read at its entry, so a state it
        enters acts from the next step. */
    void tick();

    /** The mix length box: 8, 16 or 32 bars (as start takes them). A mix that runs keeps its
        length; the coming one is planned again while Playing and ready. */
    void setMixBars (int bars);

    /** The order box: a new order chooses the next entry again while Playing or LastTrack (which
        may revive a set at its last track); the same order does nothing. */
    void setOrder (int newOrder);

    /** The style box: the coming mix is planned again while Playing, ready and no echo is engaged. */
    void setStyle (int newStyle);

    /** The skip request (the bar's SKIP, the MIDI action): the coming mix moves to the next 16-beat
        boundary at least 4 beats ahead. Only while Playing and ready. */
    void skip();

    /** The collection deleted playlist index: the set's own playlist stops the set (and the Auto DJ
        then names no playlist); an earlier one moves the set's index down by one. Call it after
        the deletion. */
    void playlistDeleted (int index);

    //==============================================================================
    // The steps of a set, called by the step above and the settings changes.

    /** Chooses the next entry when none is chosen or it has been played (none left: LastTrack),
        loads it onto the idle deck and, once there, sets that deck up for the mix (fader down,
        bass cut, EQ, filter flat, keylock, sync, a tempo range wide enough) and marks it ready.
        Waits while an echo tail rings on the idle deck. */
    void prepareIncoming();

    /** Saves the playing deck's effect settings and puts an echo on it, for an ECHO OUT. */
    void engageEcho();

    /** Starts the idle deck at the incoming beat that meets the playing deck's beat and enters
        Mixing. */
    void startMix();

    /** Ends a mix: stops the outgoing deck (with a tail, its fader stays up for 8 more beats so its
        echo is heard out), hands the tempo master and the tempo fader to the incoming deck, which
        becomes the playing deck, and prepares the next entry. */
    void finishMix (bool withTail);

    /** Ends a ringing echo tail: the tail deck's fader down and its effect settings restored. */
    void endTail();

    /** Writes the saved effect settings back to the deck and forgets them. */
    void restoreFx (int deck);

private:
    friend struct ProcessorProbe;

    /** The last loadOn of each deck. */
    struct LoadRequest
    {
        int entry = -1;
        juce::String path;    ///< the entry's path when it was asked for
        int generation = 0;   ///< the deck's load generation after the call
        bool started = false; ///< the call took a new generation
    };

    /** The request of a deck when it is for this entry and its path is still there. */
    const LoadRequest* requestFor (size_t deck, int entry) const;

    void stopActions();
    void stepStarting();
    void stepPlaying();
    void stepMixing();
    /** Forgets the coming mix; an echo already engaged for it is taken off again. */
    void dropPlan();
    /** Plans the coming mix again, taking an engaged echo off first. */
    void replan (bool soon);
    /** Makes a deck the one that leads: sync off, tempo master. */
    void takeLead (int deck);
    /** Whether the deck's engine has taken the track its record holds. */
    [[nodiscard]] bool holdsRecordTrack (int deck) const;
    /** The incoming deck's beat: where it plays, or where the mix puts it when it does not play yet. */
    [[nodiscard]] double incomingBeatNow() const;
    void setDeckParam (int deck, DeckParam param, float value);

    /** Playlist edits: the playlist's paths when last looked at, and the collection's counter then. */
    void notePlaylist (const Playlist& list);
    void followPlaylistEdits (const Playlist& list);
    void findEntriesAgain (const juce::StringArray& paths);

    std::array<LoadRequest, 2> loads;

    double mixLengthBeats = 64.0; ///< the running mix's length, fixed when it starts
    int preparedGeneration = 0;   ///< the idle deck's load generation when it was made ready
    int awaitedTicks = 0;         ///< steps the playing deck held its track without playing while awaited

    int seenPlaylist = -1;
    int seenCounter = -1;
    juce::StringArray seenPaths;

    /** The time beats are brought up to: the framework's high-resolution millisecond counter, or,
        for a probe that steps the set in audio time, a time before every block, so that beats are
        exactly the engines' published positions. */
    double (*clockMs)() noexcept = &juce::Time::getMillisecondCounterHiRes;
};
} // namespace zuv
