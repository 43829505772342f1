// The Auto DJ's set: its start and stop, the step that the processor's 30 Hz timer runs, the mix
// automation, and the reactions to the bar's boxes, the skip request and playlist edits. It works
// only through the processor's public members: parameters by id (AutoDj::setParam), deck
// commands, the sync and master atomics, setSync, loadTrack (through loadOn) and the deck
// records' change counters. A deck command takes effect at the engine's next block, so the step
// reads back only what the engines published.
#include "autodj/AutoDj.h"

#include "app/DeckRules.h"
#include "app/Parameters.h"
#include "app/QuibeProcessor.h"
#include "autodj/MixCurves.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zuv
{
namespace
{
using Cmd = DeckEngine::Cmd;

constexpr double kEchoLeadBeats = 2.0;  ///< the echo takes the outgoing track's last two beats
constexpr double kStartLeadBeats = 0.1; ///< started this early, the incoming deck is aligned at the mix start
constexpr double kSwapLeadBeats = 0.08; ///< ECHO OUT and CUT hand over this early
constexpr double kTailBeats = 8.0;      ///< how long an echo tail rings on after ECHO OUT
constexpr double kGlideBeats = 128.0;   ///< the new track returns to its own tempo over this many beats
/** How long the playing deck may hold its track without playing while a start is awaited: one
    second of the 30 Hz timer. Then the rules for a stopped deck decide. */
constexpr int kAwaitTicks = 30;

int snapMixBars (int bars) noexcept
{
    return bars < 9 ? 8 : (bars < 32 ? 16 : 32);
}
} // namespace

//==============================================================================
void AutoDj::setDeckParam (int deck, DeckParam param, float value)
{
    setParam (deckId (param, deck), value);
}

bool AutoDj::holdsRecordTrack (int deck) const
{
    const auto d = deckIndex (deck);
    const auto& engine = processor->engines[d];
    return engine.trackGeneration.load() == processor->deckTrackGeneration[d] && engine.hasTrack.load();
}

double AutoDj::incomingBeatNow() const
{
    // Until the engine has run the mix's seek and play, its published position is where it stood
    // before (or, just after a load, on the track before); the mix then puts it here.
    const int in = 1 - playingDeck;
    if (holdsRecordTrack (in) && processor->engines[deckIndex (in)].isPlaying.load())
        return nowBeat (in);
    return incomingStartBeat + (nowBeat (playingDeck) - mixStartBeat);
}

void AutoDj::takeLead (int deck)
{
    const auto d = deckIndex (deck);
    processor->sync[d].store (false);
    ++processor->deckInfo[d].changeCounter;

    if (processor->master.load() != (int) d)
    {
        processor->master.store ((int) d);
        ++processor->deckInfo[0].changeCounter;
        ++processor->deckInfo[1].changeCounter;
    }
}

//==============================================================================
bool AutoDj::start (int playlistIndex, int bars)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (state != Off)
        stopActions();

    mixBars = snapMixBars (bars);
    playlist = playlistIndex;
    const auto* list = currentPlaylist();
    if (list == nullptr || list->paths.isEmpty())
    {
        state = Off;
        return false;
    }

    ready = false;
    awaitingStart = false;
    mixStartBeat = incomingStartBeat = glideStartBeat = -1.0;
    playedEntries.clear();
    fxSaved = false;
    tailDeck = -1;
    tailEndBeat = -1.0;
    // Outcomes of an earlier set's loads must not decide for this one.
    loads = {};
    notePlaylist (*list);

    for (int d = 0; d < 2; ++d)
        setDeckParam (d, pKeylock, 1.0f);
    setParam (kGlobalParamIds[pXfader], 0.5f);

    const bool playsA = processor->engines[0].isPlaying.load();
    const bool playsB = processor->engines[1].isPlaying.load();
    nextEntry = -1;

    if (! playsA && ! playsB)
    {
        playingDeck = 0;
        currentEntry = -1;
        currentEntry = chooseNext (true);
        if (currentEntry >= 0)
        {
            loadOn (0, currentEntry);
            state = Starting;
        }
        else
        {
            state = Off;
        }
        return state != Off;
    }

    // A deck that plays is the set's first track.
    playingDeck = playsA ? 0 : 1;
    currentEntry = list->paths.indexOf (processor->deckInfo[(size_t) playingDeck].path);
    if (currentEntry >= 0)
        playedEntries.insert (currentEntry);
    takeLead (playingDeck);
    state = Playing;
    prepareIncoming();
    return true;
}

void AutoDj::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopActions();
}

void AutoDj::stopActions()
{
    if (tailDeck >= 0)
        endTail();
    if (fxSaved)
        restoreFx (playingDeck);

    state = Off;
    glideStartBeat = -1.0;
    mixStartBeat = incomingStartBeat = -1.0;
}

//==============================================================================
void AutoDj::setMixBars (int bars)
{
    JUCE_ASSERT_MESSAGE_THREAD

    mixBars = snapMixBars (bars);
    if (state == Playing && ready)
        replan (false);
}

void AutoDj::setOrder (int newOrder)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (newOrder == order)
        return;

    order = newOrder;
    if (state == Playing || state == LastTrack)
    {
        nextEntry = -1;
        dropPlan();
        state = Playing;
        prepareIncoming();
    }
}

void AutoDj::setStyle (int newStyle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    style = newStyle;
    if (state == Playing && ready && ! fxSaved)
        plan (false);
}

void AutoDj::skip()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (state == Playing && ready)
        replan (true);
}

void AutoDj::playlistDeleted (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (index < 0 || playlist < 0)
        return;

    if (index == playlist)
    {
        if (state != Off)
            stopActions();
        playlist = seenPlaylist = -1;
    }
    else if (index < playlist)
    {
        if (seenPlaylist == playlist)
            --seenPlaylist;
        --playlist;
    }
}

void AutoDj::dropPlan()
{
    ready = false;
    mixStartBeat = incomingStartBeat = -1.0;

    // An echo engaged for the dropped mix would otherwise stay on the playing track to its end.
    if (fxSaved && tailDeck < 0)
        restoreFx (playingDeck);
}

void AutoDj::replan (bool soon)
{
    if (fxSaved && tailDeck < 0)
        restoreFx (playingDeck);
    plan (soon);
}

//==============================================================================
void AutoDj::tick()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (state == Off)
        return;

    const auto* list = currentPlaylist();
    if (list == nullptr || list->paths.isEmpty())
    {
        stopActions();
        return;
    }

    followPlaylistEdits (*list);

    // A track someone else loads onto the prepared deck is not the one the plan was made for.
    if (state == Playing && ready && processor->loadGeneration[deckIndex (1 - playingDeck)] != preparedGeneration)
        dropPlan();

    switch (state)
    {
        case Starting:
            stepStarting();
            break;
        case Playing:
        case LastTrack:
            stepPlaying();
            break;
        case Mixing:
            stepMixing();
            break;
        default:
            stopActions();
            break;
    }
}

void AutoDj::stepStarting()
{
    const int p = playingDeck;
    const auto* path = entryPath (currentEntry);
    const auto outcome = loadOutcome (p, currentEntry);

    if (path == nullptr || ! nexttrack::isUsableEntry (*path) || outcome == LoadOutcome::ignored
        || outcome == LoadOutcome::failed)
    {
        if (currentEntry >= 0)
            playedEntries.insert (currentEntry);
        currentEntry = chooseNext (true);
        if (currentEntry < 0)
            stopActions();
        else
            loadOn (p, currentEntry);
        return;
    }

    if (! loaded (p, currentEntry))
    {
        // A load in flight is waited for; one that someone else's load took over is asked again.
        if (! processor->deckInfo[deckIndex (p)].loading)
            loadOn (p, currentEntry);
        return;
    }

    setDeckParam (p, pEqLow, 0.0f);
    setDeckParam (p, pEqMid, 0.0f);
    setDeckParam (p, pEqHigh, 0.0f);
    setDeckParam (p, pFader, 1.0f);
    setDeckParam (p, pTempo, 0.0f);
    takeLead (p);

    auto& engine = processor->engines[deckIndex (p)];
    engine.post (Cmd::Seek, std::max (0.0, mixplan::secondsAtBeat (trackView (p), startBeat (p))), DeckEngine::kExactSeek);
    engine.post (Cmd::Play);
    awaitingStart = true;
    awaitedTicks = 0;

    playedEntries.insert (currentEntry);
    nextEntry = -1;
    state = Playing;
    prepareIncoming();
}

void AutoDj::stepPlaying()
{
    const int p = playingDeck;
    const auto& engine = processor->engines[deckIndex (p)];
    const bool holds = holdsRecordTrack (p);
    const bool plays = holds && engine.isPlaying.load();
    const bool ended = holds && engine.hasEnded.load();

    // A start is awaited until the engine holding the track plays or is at its end (started
    // within a block of it, or a short track that ran out in the mix), or has held it for a
    // second without playing (the user stopped it); the rules for a stopped deck then decide.
    if (awaitingStart)
    {
        if (plays || ended)
            awaitingStart = false;
        else if (holds && ++awaitedTicks >= kAwaitTicks)
            awaitingStart = false;
    }

    if (plays || awaitingStart)
    {
        const double beat = nowBeat (p);

        if (glideStartBeat >= 0.0)
        {
            const double u = (beat - glideStartBeat) / kGlideBeats;
            setDeckParam (p, pTempo, (float) ((1.0 - mixcurves::smoothStep (u)) * endTempo));
            if (u >= 1.0)
                glideStartBeat = -1.0;
        }

        if (tailDeck >= 0 && beat >= tailEndBeat)
            endTail();

        if (state != Playing)
            return;

        if (! ready)
        {
            prepareIncoming();
            return;
        }

        if (mixStartBeat >= 0.0 || plan (false))
        {
            if (chosenStyle == EchoOut && ! fxSaved && beat >= mixStartBeat - kEchoLeadBeats)
                engageEcho();
            if (beat >= mixStartBeat - kStartLeadBeats)
                startMix();
        }
        return;
    }

    // The playing deck stopped: by the user, or at the end of the last track, the set ends.
    if (! ended || state == LastTrack)
    {
        stopActions();
        return;
    }

    // The track ran out before its mix: cut straight into the next one once it is ready, and
    // until then keep preparing it (the ended track measures no tail any more).
    if (ready)
    {
        mixStartBeat = nowBeat (p);
        incomingStartBeat = startBeat (1 - p);
        startMix();
        finishMix (false);
        return;
    }

    if (tailDeck >= 0)
        endTail();
    prepareIncoming();
}

void AutoDj::stepMixing()
{
    const int p = playingDeck;
    const int in = 1 - p;
    const double t = nowBeat (p) - mixStartBeat;

    switch (chosenStyle)
    {
        case Cut:
            if (t >= -kSwapLeadBeats)
                finishMix (false);
            return;

        case EchoOut:
            if (t >= -kSwapLeadBeats)
            {
                setDeckParam (p, pFxOn, 0.0f); // the echo rings on
                finishMix (true);
            }
            return;

        default:
        {
            // FILTER, or BASS SWAP for every other value.
            const auto curve = chosenStyle == Filter ? mixplan::Filter : mixplan::BassSwap;
            for (const auto& w : mixcurves::mixCurve (curve, t, mixLengthBeats))
                setDeckParam (w.side == mixcurves::Side::incoming ? in : p, w.param, w.value);

            if (t >= mixLengthBeats || ! processor->engines[deckIndex (p)].isPlaying.load())
                finishMix (false);
            return;
        }
    }
}

//==============================================================================
void AutoDj::prepareIncoming()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (nextEntry < 0 || playedEntries.count (nextEntry) > 0)
    {
        nextEntry = chooseNext (false);
        if (nextEntry < 0)
        {
            state = LastTrack;
            return;
        }
    }

    // The idle deck still rings with the echo of the last track.
    if (tailDeck >= 0)
        return;

    const int p = playingDeck;
    const int in = 1 - p;
    const auto i = deckIndex (in);

    if (loaded (in, nextEntry))
    {
        setDeckParam (in, pFader, 0.0f);
        setDeckParam (in, pEqLow, (float) mixcurves::kBandOffDb);
        setDeckParam (in, pEqMid, 0.0f);
        setDeckParam (in, pEqHigh, 0.0f);
        setDeckParam (in, pFilter, 0.0f);
        setDeckParam (in, pKeylock, 1.0f);
        processor->setSync (in, true);

        // A tempo range wide enough for the incoming track to meet the playing one's tempo.
        const double effective = effectiveTempoBpm (readTempoView (*processor), p);
        const double incomingBpm = processor->deckInfo[i].bpm;
        if (effective > 0.0 && incomingBpm > 0.0)
        {
            const double gap = std::abs (effective / incomingBpm - 1.0) * 100.0 + 0.5;
            const int needed = gap <= kTempoRanges[0] ? 0 : (gap <= kTempoRanges[1] ? 1 : (gap <= kTempoRanges[2] ? 2 : 3));
            if (tempoRangeIndex (processor->deckParams[i]) < needed)
                setDeckParam (in, pTempoRange, (float) needed);
        }

        ready = true;
        mixStartBeat = incomingStartBeat = -1.0;
        preparedGeneration = processor->loadGeneration[i];
        return;
    }

    if (processor->deckInfo[i].loading)
        return;

    // Not loaded and no load running: an entry the processor would not load (its file went) or
    // could not read is given up, and another is chosen at the next step; otherwise (never asked,
    // or someone else's load took the deck) it is asked for.
    const auto outcome = loadOutcome (in, nextEntry);
    if (outcome == LoadOutcome::ignored || outcome == LoadOutcome::failed)
    {
        playedEntries.insert (nextEntry);
        nextEntry = -1;
        return;
    }
    loadOn (in, nextEntry);
}

void AutoDj::engageEcho()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const int p = playingDeck;
    const auto& params = processor->deckParams[deckIndex (p)];
    savedFxOn = readDeckParam (params, pFxOn);
    savedFxType = readDeckParam (params, pFxType);
    savedFxParam = readDeckParam (params, pFxParam);
    savedFxAmount = readDeckParam (params, pFxAmount);

    setDeckParam (p, pFxType, 0.0f); // the echo
    setDeckParam (p, pFxParam, 0.7f);
    setDeckParam (p, pFxAmount, 0.75f);
    setDeckParam (p, pFxOn, 1.0f);
    fxSaved = true;
}

void AutoDj::startMix()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const int in = 1 - playingDeck;
    const double beat = nowBeat (playingDeck) - mixStartBeat + incomingStartBeat;
    const double seconds = mixplan::secondsAtBeat (trackView (in), beat);

    auto& engine = processor->engines[deckIndex (in)];
    engine.post (Cmd::Seek, std::max (seconds, 0.0), DeckEngine::kExactSeek);
    engine.post (Cmd::Play);
    engine.post (Cmd::Resync);

    mixLengthBeats = mixBars * 4.0;
    state = Mixing;
}

void AutoDj::finishMix (bool withTail)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const int p = playingDeck;
    const int in = 1 - p;
    const auto i = deckIndex (in);
    const double incomingBeat = incomingBeatNow();

    processor->engines[deckIndex (p)].post (Cmd::Pause);
    setDeckParam (p, pEqLow, 0.0f);
    setDeckParam (p, pEqMid, 0.0f);
    setDeckParam (p, pEqHigh, 0.0f);
    setDeckParam (p, pFilter, 0.0f);

    if (withTail)
    {
        // The outgoing fader stays up, so what its echo still sends out is heard.
        tailDeck = p;
        tailEndBeat = incomingBeat + kTailBeats;
    }
    else
    {
        setDeckParam (p, pFader, 0.0f);
        if (fxSaved)
            restoreFx (p);
    }

    setDeckParam (in, pFader, 1.0f);
    setDeckParam (in, pEqLow, 0.0f);
    setDeckParam (in, pFilter, 0.0f);

    // The incoming fader takes the tempo sync gave the deck, and then glides back to 0.
    const float held = faderForRatio (processor->engines[i].tempoRatio.load(), tempoRangeIndex (processor->deckParams[i]));
    setDeckParam (in, pTempo, held);
    takeLead (in);
    endTempo = held;
    glideStartBeat = incomingBeat;

    playingDeck = in;
    currentEntry = nextEntry;
    if (currentEntry >= 0)
        playedEntries.insert (currentEntry);
    nextEntry = -1;
    ready = false;
    awaitingStart = ! processor->engines[i].isPlaying.load();
    awaitedTicks = 0;
    mixStartBeat = incomingStartBeat = -1.0;
    state = Playing;
    prepareIncoming();
}

void AutoDj::endTail()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (tailDeck >= 0)
    {
        setDeckParam (tailDeck, pFader, 0.0f);
        if (fxSaved)
            restoreFx (tailDeck);
    }
    tailDeck = -1;
    tailEndBeat = -1.0;
}

void AutoDj::restoreFx (int deck)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setDeckParam (deck, pFxOn, savedFxOn);
    setDeckParam (deck, pFxType, savedFxType);
    setDeckParam (deck, pFxParam, savedFxParam);
    setDeckParam (deck, pFxAmount, savedFxAmount);
    fxSaved = false;
}

//==============================================================================
void AutoDj::notePlaylist (const Playlist& list)
{
    seenPlaylist = playlist;
    seenCounter = processor->collection.getChangeCounter();
    seenPaths = list.paths;
}

void AutoDj::followPlaylistEdits (const Playlist& list)
{
    if (seenPlaylist != playlist)
    {
        notePlaylist (list);
        return;
    }

    const int counter = processor->collection.getChangeCounter();
    if (counter == seenCounter)
        return;
    seenCounter = counter;

    const auto& paths = list.paths;
    const auto holds = [&] (int entry)
    { return entry < 0 || (entry < paths.size() && entry < seenPaths.size() && paths[entry] == seenPaths[entry]); };

    bool moved = ! holds (currentEntry) || ! holds (nextEntry);
    for (auto it = playedEntries.begin(); ! moved && it != playedEntries.end(); ++it)
        moved = ! holds (*it);

    if (moved)
        findEntriesAgain (paths);
    seenPaths = paths;
}

void AutoDj::findEntriesAgain (const juce::StringArray& paths)
{
    const auto oldPath = [this] (int entry)
    { return entry >= 0 && entry < seenPaths.size() ? seenPaths[entry] : juce::String(); };

    // Of a path played k times, its first k occurrences count as played.
    std::map<juce::String, int> playedCount;
    for (const int entry : playedEntries)
        if (const auto path = oldPath (entry); path.isNotEmpty())
            ++playedCount[path];
    const auto timesPlayed = [&] (const juce::String& path)
    {
        const auto it = playedCount.find (path);
        return it != playedCount.end() ? it->second : 0;
    };

    // The current entry is the last played occurrence of its path (the first unplayed one while
    // it is still loading); the next entry is the first unplayed occurrence of its path.
    const auto currentPath = oldPath (currentEntry);
    const auto nextPath = oldPath (nextEntry);
    const bool currentPlayed = playedEntries.count (currentEntry) > 0;
    const int currentOccurrence = timesPlayed (currentPath) + (currentPlayed ? 0 : 1);
    const int nextOccurrence = timesPlayed (nextPath) + 1;

    std::set<int> played;
    std::map<juce::String, int> met;
    int newCurrent = -1, lastPlayedCurrent = -1, newNext = -1;
    for (int i = 0; i < paths.size(); ++i)
    {
        const auto& path = paths.getReference (i);
        const bool isCurrent = currentPath.isNotEmpty() && path == currentPath;
        const bool isNext = nextPath.isNotEmpty() && path == nextPath;
        const int times = timesPlayed (path);
        if (! isCurrent && ! isNext && times == 0)
            continue;

        const int n = ++met[path];
        if (n <= times)
            played.insert (i);
        if (isCurrent && n == currentOccurrence)
            newCurrent = i;
        if (isCurrent && currentPlayed && n <= times)
            lastPlayedCurrent = i;
        if (isNext && n == nextOccurrence)
            newNext = i;
    }

    // Fewer occurrences of the playing track's path are left than were played: the last of them.
    if (newCurrent < 0 && currentPlayed)
        newCurrent = lastPlayedCurrent;

    for (auto& request : loads)
    {
        if (request.entry >= 0 && request.entry == currentEntry)
            request.entry = newCurrent;
        else if (request.entry >= 0 && request.entry == nextEntry)
            request.entry = newNext;
        else
            request.entry = -1;
    }

    const bool nextLeft = nextEntry >= 0 && newNext < 0;
    playedEntries = std::move (played);
    currentEntry = newCurrent;
    nextEntry = newNext;

    // The prepared track is no longer in the playlist: another one is chosen.
    if (nextLeft && state == Playing && ready)
        dropPlan();
}
} // namespace zuv
