// Deck operations in the form the MIDI dispatcher and the state restore rely on. Two parts are
// still stand-ins: loadTrack marks the deck as loading but posts no decode job, and the hot cue
// and tap tempo results are not yet written to the collection. The full operations, with the
// loader jobs, the collection calls and the Auto DJ's planner, replace this file.
#include "app/QuibeProcessor.h"

#include <cmath>

// Each operation updates the deck's record in deckInfo directly and hands transport work to that
// deck's engine as a posted command. Any deck number above 0 means deck 1 and every other value
// deck 0, so a stray number can't index outside the arrays. The loop size index set here also sets
// the distance of a beat jump, and the sync switches and master decide which decks realign when
// Link comes on. changeCounter goes up whenever a record or switch changes.
void QuibeProcessor::loadTrack (int deck, const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return;

    const auto d = (size_t) (deck > 0 ? 1 : 0);
    ++loadGeneration[d];

    // The old flag is raised before a new one takes its place. Each load owns its own flag, so
    // cancelling one load can't cancel the next.
    if (loadCancel[d] != nullptr)
        loadCancel[d]->store (true);
    loadCancel[d] = std::make_shared<std::atomic<bool>> (false);

    auto& info = deckInfo[d];
    info.loading = true;
    info.status.clear();
    ++info.changeCounter;
}

void QuibeProcessor::hotcue (int deck, int n)
{
    const auto d = (size_t) (deck > 0 ? 1 : 0);
    auto& info = deckInfo[d];
    if (n < 0 || n > 7 || info.audio == nullptr)
        return;

    auto& engine = engines[d];
    const double stored = info.hotcues[(size_t) n];
    using Cmd = zuv::DeckEngine::Cmd;

    // A negative entry marks an empty slot. A filled slot is only jumped to, never overwritten; a
    // stopped deck also takes it as its cue point first.
    if (stored >= 0.0)
    {
        if (engine.isPlaying.load())
        {
            engine.post (Cmd::Seek, stored, false);
        }
        else
        {
            engine.post (Cmd::SetCue, stored);
            engine.post (Cmd::Seek, stored, true);
        }
        return;
    }

    double p = engine.positionSec.load();
    if (engine.isPlaying.load())
    {
        // The published position dates from blockTimeMs, so it is carried forward: 10.0 s at speed
        // 1.0, 20 ms later, gives 10.02 s. The limit caps the step at 0.1 s when the stamp is old.
        const double dt = juce::jlimit (0.0, 0.1, (juce::Time::getMillisecondCounterHiRes() - engine.blockTimeMs.load()) * 0.001);
        p += engine.speed.load() * dt;

        const double in = engine.loopInSec.load(), out = engine.loopOutSec.load();
        // Carrying forward can pass the loop end: with a loop from 8 to 10 s, 10.01 becomes 8.01.
        if (engine.isLooping.load() && in < out && out <= p)
            p -= out - in;
    }

    const auto* quantize = globalParams[zuv::pQuantize];
    if (quantize != nullptr && quantize->load() > 0.5f && info.bpm > 0.0)
    {
        // At 120 BPM with the first beat at 0.1 s, 1.30 s is 2.4 beats in and snaps to 1.1 s.
        // Snapping near the start can land below zero, which would read as an empty slot, hence
        // the floor.
        const double beat = 60.0 / info.bpm;
        p = std::round ((p - info.firstBeat) / beat) * beat + info.firstBeat;
        p = std::max (p, 0.0);
    }

    info.hotcues[(size_t) n] = p;
    ++info.changeCounter;
}

void QuibeProcessor::setLoopSizeIndex (int deck, int index)
{
    const auto d = (size_t) (deck > 0 ? 1 : 0);
    index = juce::jlimit (0, 10, index);
    if (index == loopSize[d])
        return;

    loopSize[d] = index;
    // The size is a power of two in beats: index 0 is 1/32, 5 is 1 and 10 is 32.
    if (engines[d].isLooping.load())
        engines[d].post (zuv::DeckEngine::Cmd::LoopResize, std::ldexp (1.0, index - 5));

    ++deckInfo[d].changeCounter;
}

void QuibeProcessor::beatJump (int deck, int direction)
{
    const auto d = (size_t) (deck > 0 ? 1 : 0);
    const double beats = std::ldexp (1.0, loopSize[d] - 5);
    engines[d].post (zuv::DeckEngine::Cmd::BeatJump, direction < 0 ? -beats : beats);
}

void QuibeProcessor::setSync (int deck, bool on)
{
    const int d = deck > 0 ? 1 : 0;
    const int other = 1 - d;
    sync[(size_t) d].store (on);

    if (on)
    {
        // A loaded other deck takes over as master; otherwise this deck does so only if there is
        // none.
        if (deckInfo[(size_t) other].audio != nullptr)
            master.exchange (other);
        else if (master.load() == -1)
            master.exchange (d);

        engines[(size_t) d].post (zuv::DeckEngine::Cmd::Resync);
    }

    ++deckInfo[(size_t) d].changeCounter;
}

bool QuibeProcessor::setLinkEnabled (bool on)
{
    double tempo = 0.0;
    const int m = master.load();
    if (m >= 0 && m <= 1 && deckInfo[(size_t) m].bpm > 0.0)
    {
        const auto& params = deckParams[(size_t) m];
        const float fader = params[zuv::pTempo] != nullptr ? params[zuv::pTempo]->load() : 0.0f;
        const int range = params[zuv::pTempoRange] != nullptr ? (int) params[zuv::pTempoRange]->load() : 0;
        tempo = deckInfo[(size_t) m].bpm * zuv::tempoRatioFor (fader, range);
    }

    syncLeaderDeck = -1;
    const bool wasOn = linkSync.enabled.load();

    auto bumpBoth = [this]
    {
        ++deckInfo[0].changeCounter;
        ++deckInfo[1].changeCounter;
    };

    if (! on)
    {
        if (wasOn)
        {
            linkSync.enabled.store (false);
            linkSync.session->stop();
        }
        bumpBoth();
        return true;
    }

    if (! wasOn)
    {
        // The tempo is set before the session starts, and enabled is stored only after a
        // successful start, so a failure leaves Link off.
        linkSync.session->setTempo (tempo > 0.0 ? tempo : 120.0);
        if (! linkSync.session->start())
        {
            bumpBoth();
            return false;
        }
        linkSync.enabled.store (true);
    }

    for (size_t d = 0; d < 2; ++d)
    {
        const bool follows = sync[d].load() || master.load() == (int) d;
        if (follows && deckInfo[d].audio != nullptr && deckInfo[d].bpm > 0.0)
            engines[d].post (zuv::DeckEngine::Cmd::Resync);
        ++deckInfo[d].changeCounter;
    }

    return true;
}

void QuibeProcessor::tapTempo (int deck)
{
    const auto d = (size_t) (deck > 0 ? 1 : 0);
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    auto& taps = tapTimes[d];

    if (! taps.empty() && now - taps.back() > 2.0)
        taps.clear();

    taps.push_back (now);
    if (taps.size() > 8)
        taps.erase (taps.begin());

    if (taps.size() < 4)
        return;

    const double span = taps.back() - taps.front();
    // A zero span would give an infinite tempo, which the halving loop below could never bring
    // down.
    if (! (span > 0.0))
        return;

    // Five taps over 2 s hold four intervals, so 120 BPM. Folding keeps the result from 88 up to
    // but not including 176: 60 becomes 120, 180 becomes 90.
    double bpm = (double) (taps.size() - 1) * 60.0 / span;
    while (bpm < 88.0)
        bpm *= 2.0;
    while (bpm >= 176.0)
        bpm *= 0.5;

    auto& info = deckInfo[d];
    if (info.audio == nullptr)
        return;

    bpm = std::round (bpm * 100.0) / 100.0;
    const double bar = 4.0 * 60.0 / bpm;
    // The first beat moves into the first bar: at 120 BPM a bar lasts 2 s, so 5.3 becomes 1.3 and
    // -0.5 becomes 1.5.
    double first = std::fmod (info.firstBeat, bar);
    if (first < 0.0)
        first += bar;

    info.bpm = bpm;
    info.firstBeat = first;
    engines[d].setGrid (bpm, first);
    ++info.changeCounter;
}

bool zuv::AutoDj::plan (bool)
{
    // The planner has nothing to plan from until the Auto DJ can read the playing deck's audio.
    return false;
}
