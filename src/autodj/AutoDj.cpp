/*
 * Tracks the loads the Auto DJ asks for and supplies deck state to the rules that choose the next
 * entry and plan the mix. A load finishes some time after it is requested, so loadOn notes the
 * entry, its path and the deck's load generation, and loadOutcome and loaded later compare that
 * note with the processor's counters. Planning reduces both decks to plain views, passes them to
 * mixplan and stores the answer in the members that the set's steps read. Playlist and entry
 * positions are checked at each lookup, because edits can leave them pointing at nothing.
 */
#include "autodj/AutoDj.h"

#include "app/DeckRules.h"
#include "app/Parameters.h"
#include "app/QuibeProcessor.h"

namespace zuv
{
namespace
{
/** Only an absolute path may become a juce::File: a relative one would resolve against the
    working folder. */
bool isAbsolute (const juce::String& path)
{
    return path.startsWithChar ('/');
}
} // namespace

const Playlist* AutoDj::currentPlaylist() const
{
    // The size is cast to int so that -1 is compared as a signed number. The pointer refers into
    // the collection's own list, so it must not be kept across an edit of the playlists.
    const auto& lists = processor->collection.playlists;
    return playlist >= 0 && playlist < (int) lists.size() ? &lists[(size_t) playlist] : nullptr;
}

const juce::String* AutoDj::entryPath (int entry) const
{
    const auto* list = currentPlaylist();
    if (list == nullptr || entry < 0 || entry >= list->paths.size())
        return nullptr;
    return &list->paths.getReference (entry);
}

mixplan::TrackView AutoDj::trackView (int deck) const
{
    const auto& info = processor->deckInfo[deckIndex (deck)];
    mixplan::TrackView view;
    view.bpm = info.bpm;
    view.firstBeatSec = info.firstBeat;
    view.phraseStartSec = info.phraseStart;
    view.kickStartSec = info.kickStart;
    view.kickEndSec = info.kickEnd;
    view.sections = info.sections;
    view.key = info.key;
    // A deck without audio gets length 0, while the other fields still come from its record.
    view.lengthSec = info.audio != nullptr ? info.audio->lengthSec() : 0.0;
    return view;
}

mixplan::EngineView AutoDj::engineView (int deck) const
{
    return readPlayhead (processor->engines[deckIndex (deck)]);
}

double AutoDj::nowBeat (int deck) const
{
    return mixplan::beatNow (trackView (deck), engineView (deck), clockMs());
}

double AutoDj::startBeat (int deck) const
{
    return mixplan::startBeat (trackView (deck), mixBars);
}

void AutoDj::setParam (const juce::String& id, float value)
{
    setParameterValue (processor->parameters, id, value);
}

void AutoDj::loadOn (int deck, int entry)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* path = entryPath (entry);
    if (path == nullptr)
        return;

    const auto d = deckIndex (deck);
    // Comparing the counter before and after the call shows whether the processor took the load: 4
    // then 5 means it started, 4 then 4 means it was ignored.
    const int before = processor->loadGeneration[d];
    if (isAbsolute (*path))
        processor->loadTrack ((int) d, juce::File (*path));

    // The request is noted even when nothing started, so it replaces the deck's earlier one, and
    // asking about that earlier entry now gives none.
    auto& request = loads[d];
    request.entry = entry;
    request.path = *path;
    request.generation = processor->loadGeneration[d];
    request.started = request.generation != before;
}

const AutoDj::LoadRequest* AutoDj::requestFor (size_t deck, int entry) const
{
    const auto& request = loads[deck];
    const auto* path = entryPath (entry);
    return request.entry == entry && path != nullptr && *path == request.path ? &request : nullptr;
}

AutoDj::LoadOutcome AutoDj::loadOutcome (int deck, int entry) const
{
    const auto d = deckIndex (deck);
    const auto* request = requestFor (d, entry);
    if (request == nullptr)
        return LoadOutcome::none;
    // This test must come first. An ignored request carries the generation of an older load, so if
    // that load had reached the deck, the comparisons below would report its track as ours and
    // answer succeeded.
    if (! request->started)
        return LoadOutcome::ignored;
    // Any newer load counts here, even if ours had already reached the deck: with our request at 5
    // and the counter at 6, the answer is superseded whatever the deck holds.
    if (processor->loadGeneration[d] != request->generation)
        return LoadOutcome::superseded;
    if (processor->deckTrackGeneration[d] == request->generation)
        return LoadOutcome::succeeded;
    return processor->deckInfo[d].loading ? LoadOutcome::inFlight : LoadOutcome::failed;
}

bool AutoDj::loaded (int deck, int entry) const
{
    const auto d = deckIndex (deck);
    const auto* path = entryPath (entry);
    const auto& info = processor->deckInfo[d];
    if (path == nullptr || info.loading || info.audio == nullptr)
        return false;

    // Our own load decides by its generation: the record keeps the path in the normalised form
    // the load's juce::File gave it, which need not be the entry's text.
    const auto outcome = loadOutcome ((int) d, entry);
    // These three outcomes settle the answer, so a failed load gives false although the deck still
    // holds its previous track. With none, ignored or superseded the generation says nothing about
    // the present track, and the files are compared instead.
    if (outcome == LoadOutcome::succeeded || outcome == LoadOutcome::failed || outcome == LoadOutcome::inFlight)
        return outcome == LoadOutcome::succeeded;

    return isAbsolute (*path) && juce::File (*path) == juce::File (info.path);
}

int AutoDj::chooseNext (bool first) const
{
    const auto* list = currentPlaylist();
    if (list == nullptr)
        return -1;

    // The playing deck's record is the reference even when first is set; the rule receives that
    // flag along with it.
    const auto& reference = processor->deckInfo[deckIndex (playingDeck)];
    nexttrack::Request request;
    request.order = nexttrack::orderFromInt (order);
    request.first = first;
    request.current = currentEntry;
    request.referenceKey = reference.key;
    request.referenceBpm = reference.bpm;

    const auto& collection = processor->collection;
    return nexttrack::chooseNext (list->paths, playedEntries, request,
                                  [&collection] (const juce::String& path) { return collection.find (path); });
}

bool AutoDj::plan (bool soon)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto p = deckIndex (playingDeck);
    // Only the playing deck is required to hold a track. The incoming one is not tested, so
    // callers wait until it is loaded if the plan is to fit it.
    if (processor->deckInfo[p].audio == nullptr)
        return false;

    mixplan::PlanInput input;
    input.playing = trackView ((int) p);
    // 1 - p picks the other deck: 0 gives 1, and 1 gives 0.
    input.incoming = trackView (1 - (int) p);
    input.playingBeat = nowBeat ((int) p);
    input.playingTempoBpm = effectiveTempoBpm (readTempoView (*processor), (int) p);
    input.style = mixplan::styleFromInt (style);
    input.mixBars = mixBars;
    input.soon = soon;

    const auto planned = mixplan::planMix (input);
    // The planned style goes into its own member, leaving style as the user set it, so an AutoMix
    // request is decided afresh at the next plan.
    chosenStyle = planned.style;
    mixStartBeat = planned.mixStartBeat;
    incomingStartBeat = planned.incomingStartBeat;
    return true;
}
} // namespace zuv
