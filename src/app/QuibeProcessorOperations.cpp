// The processor's deck operations, called on the message thread by the deck panel, the browser,
// the Auto DJ, the catalogue view, the MIDI dispatcher, the state restore and the Link button.
#include "app/QuibeProcessor.h"
#include "analysis/Tempo.h"

#include "app/DeckRules.h"
#include "app/LoaderJobs.h"
#include "engine/DisplayPosition.h"

#include <cmath>

// Turns deck and preview requests into loader jobs, engine commands and collection updates. Loads
// and previews raise a generation number and pass it with their job, so a result can be matched to
// the latest request. Hot cues, loops, jumps and sync work on the deck's record and post to its
// engine, whose published atomics are read back here. Master and the sync switches choose the
// tempo source that the Link code follows, and tapped tempos go through the loader's grid call.
void QuibeProcessor::loadTrack (int deck, const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return;

    const auto d = zuv::deckIndex (deck);
    const int generation = ++loadGeneration[d];

    // The load in flight stops at its next check and hands nothing back.
    if (loadCancel[d] != nullptr)
        loadCancel[d]->store (true);
    // The job gets this same flag, so the next loadTrack for the deck can stop it through the
    // shared pointer.
    loadCancel[d] = std::make_shared<std::atomic<bool>> (false);

    auto& info = deckInfo[d];
    info.loading = true;
    info.status.clear();
    ++info.changeCounter;

    const auto path = file.getFullPathName();
    // A file the collection knows brings its stored record, copied here; an unknown one starts
    // with a fresh record.
    const auto* held = collection.find (path);
    const auto record = held != nullptr ? *held : zuv::loader::freshRecord (path);

    zuv::loader::postDeckLoad (*this, (int) d, generation, file, record, loadCancel[d]);
}

void QuibeProcessor::previewFile (const juce::File& file, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const int generation = ++previewGeneration;
    // The preview engine is paused at once, so the previous preview doesn't play on while the new
    // file loads.
    engines[(size_t) kPreviewEngine].post (zuv::DeckEngine::Cmd::Pause, 0.0, false);

    previewName = name;
    previewError.clear();
    // While this is true the timer leaves previewName alone. Clearing previewStarted as well keeps
    // a loaded but not yet playing preview from being taken for one that has ended.
    previewLoading = true;
    previewStarted = false;

    zuv::loader::postPreview (*this, generation, file);
}

void QuibeProcessor::stopPreview()
{
    JUCE_ASSERT_MESSAGE_THREAD

    ++previewGeneration;
    // The generation has already moved on, so a preview job still running carries an outdated
    // number.
    engines[(size_t) kPreviewEngine].post (zuv::DeckEngine::Cmd::Pause, 0.0, false);
    previewName.clear();
    previewLoading = false;
    previewStarted = false;
}

void QuibeProcessor::reanalyse (int deck)
{
    JUCE_ASSERT_MESSAGE_THREAD
    zuv::loader::postReanalysis (*this, (int) zuv::deckIndex (deck));
}

void QuibeProcessor::hotcue (int deck, int n)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto d = zuv::deckIndex (deck);
    auto& info = deckInfo[d];
    if (n < 0 || n > 7 || info.audio == nullptr)
        return;

    auto& engine = engines[d];
    const double stored = info.hotcues[(size_t) n];
    using Cmd = zuv::DeckEngine::Cmd;

    // Zero is a valid cue at the very start of the track; only negative values mean an empty slot.
    if (stored >= 0.0)
    {
        // A playing deck jumps without losing its phase. A stopped deck lands exactly on the cue,
        // which also becomes its cue point.
        if (engine.isPlaying.load())
        {
            engine.post (Cmd::Seek, stored, zuv::DeckEngine::kPhaseKeepingSeek);
        }
        else
        {
            engine.post (Cmd::SetCue, stored);
            engine.post (Cmd::Seek, stored, zuv::DeckEngine::kExactSeek);
        }
        return;
    }

    // Until the engine has taken the record's track, its position belongs to the track before.
    if (engine.trackGeneration.load() != deckTrackGeneration[d])
        return;

    double p = zuv::displayPositionSec (zuv::readPlayhead (engine), juce::Time::getMillisecondCounterHiRes());

    if (zuv::readGlobalParam (globalParams, zuv::pQuantize) > 0.5f && info.bpm > 0.0)
    {
        // With 120 BPM and the first beat at 0.4 s, a position of 0.1 s rounds to beat -1, or -0.1
        // s. The floor makes it 0, since a negative value would leave the slot empty.
        const double beat = 60.0 / info.bpm;
        p = std::round ((p - info.firstBeat) / beat) * beat + info.firstBeat;
        p = std::max (p, 0.0);
    }

    info.hotcues[(size_t) n] = p;
    // The record serves the deck now; the collection keeps the cue under the track's path, where
    // the next load finds it.
    collection.setHotcue (info.path, n, p);
    ++info.changeCounter;
}

void QuibeProcessor::setLoopSizeIndex (int deck, int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto d = zuv::deckIndex (deck);
    index = juce::jlimit (0, zuv::kMaxLoopSizeIndex, index);
    if (index == loopSize[d])
        return;

    loopSize[d] = index;
    // Without an active loop only the index is stored. An unchanged index has already returned, so
    // repeated calls post nothing.
    if (engines[d].isLooping.load())
        engines[d].post (zuv::DeckEngine::Cmd::LoopResize, zuv::loopBeats (index));

    ++deckInfo[d].changeCounter;
}

void QuibeProcessor::beatJump (int deck, int direction)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto d = zuv::deckIndex (deck);
    // The loop size sets the jump length even when no loop is running. A direction of 0 jumps
    // forward.
    const double beats = zuv::loopBeats (loopSize[d]);
    engines[d].post (zuv::DeckEngine::Cmd::BeatJump, direction < 0 ? -beats : beats);
}

void QuibeProcessor::setSync (int deck, bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const int d = (int) zuv::deckIndex (deck);
    const int other = 1 - d;
    sync[(size_t) d].store (on);

    if (on)
    {
        // Syncing to a loaded deck makes that deck master, even if this one was. Switching sync
        // off leaves master untouched.
        if (deckInfo[(size_t) other].audio != nullptr)
            master.store (other);
        else if (master.load() == -1)
            master.store (d);

        engines[(size_t) d].post (zuv::DeckEngine::Cmd::Resync);
    }

    ++deckInfo[(size_t) d].changeCounter;
}

void QuibeProcessor::toggleMaster (int deck)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The audio thread reads master, so it changes in one exchange.
    const int d = (int) zuv::deckIndex (deck);
    const int current = master.load();
    // Toggling the current master leaves none, stored as -1. Both counters go up because the role
    // may have passed from one deck to the other.
    master.exchange (current == d ? -1 : d);
    ++deckInfo[0].changeCounter;
    ++deckInfo[1].changeCounter;
}

bool QuibeProcessor::setLinkEnabled (bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD

    double startTempo = 0.0;
    const int m = master.load();
    // The start tempo is the master's grid tempo times its fader ratio, and stays 0 without a
    // master or a grid.
    if (m >= 0 && m <= 1 && deckInfo[(size_t) m].bpm > 0.0)
        startTempo = deckInfo[(size_t) m].bpm * zuv::faderTempoRatio (deckParams[(size_t) m]);

    // The timer treats the next leader as new.
    syncLeaderDeck = -1;

    auto bumpBoth = [this]
    {
        ++deckInfo[0].changeCounter;
        ++deckInfo[1].changeCounter;
    };

    if (! on)
    {
        if (linkSync.enabled.load())
            linkSync.disable();
        bumpBoth();
        return true;
    }

    // enable returns a text that is empty on success. A session already on skips it and goes
    // straight to realigning the decks.
    if (! linkSync.enabled.load() && ! linkSync.enable (startTempo).empty())
    {
        bumpBoth();
        return false;
    }

    // The decks that follow the session from now on realign to its bar.
    const auto tempo = zuv::readTempoView (*this);
    for (size_t d = 0; d < 2; ++d)
    {
        if (zuv::followsTempoSource (tempo, (int) d))
            engines[d].post (zuv::DeckEngine::Cmd::Resync);
        ++deckInfo[d].changeCounter;
    }

    return true;
}

// Taps are times in seconds, oldest first, and 0 means no usable tempo. Four taps over 1.5 s hold
// three intervals, so 3 * 60 / 1.5 gives 120 BPM before folding.
double QuibeProcessor::tappedTempo (const std::vector<double>& taps)
{
    if (taps.size() < 4)
        return 0.0;

    // Taps that share one time give no tempo at all; folding an infinite one would never end.
    const double span = taps.back() - taps.front();
    double bpm = (double) (taps.size() - 1) * 60.0 / span;
    // Written as a negation, the test also rejects a NaN span; the finite check catches a span so
    // small that the division overflows.
    if (! (span > 0.0) || ! std::isfinite (bpm))
        return 0.0;

    return zuv::analysis::foldTempo (bpm);
}

void QuibeProcessor::tapTempo (int deck)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto d = zuv::deckIndex (deck);
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    auto& taps = tapTimes[d];

    // A pause of more than 2 s starts a new series, so the gap doesn't drag the average down.
    if (! taps.empty() && now - taps.back() > 2.0)
        taps.clear();

    taps.push_back (now);
    // Only the last eight taps count, so the result follows a change of pace.
    if (taps.size() > 8)
        taps.erase (taps.begin());

    double bpm = tappedTempo (taps);
    if (bpm <= 0.0)
        return;

    auto& info = deckInfo[d];
    if (info.audio == nullptr)
        return;

    // The tempo is rounded to two decimals, so 127.996 becomes 128. The first beat is passed on as
    // it stands: tapping sets the tempo, not the phase.
    zuv::loader::setDeckGrid (*this, (int) d, std::round (bpm * 100.0) / 100.0, info.firstBeat);
}
