/*
 * Runs deck loads, previews and re-analyses as pool jobs that decode or analyse on a loader thread
 * and then queue one completion on the message thread. The completions do the writing to the
 * processor's deck records, engines and collection, so the pool threads leave that state alone. A
 * completion first tests the shared alive flag, then whether its request still counts: by
 * generation for loads and previews, by path for a re-analysis. Grid changes from a re-analysis go
 * through setDeckGrid, which keeps the deck record, engine and collection in step.
 */
#include "app/LoaderJobs.h"

#include "analysis/Analysis.h"
#include "analysis/SectionList.h"
#include "app/QuibeProcessor.h"
#include "engine/TrackDecoding.h"
#include "library/TagReading.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace zuv::loader
{
// The flag must not be null: both cancelled() and exitSignalSent() dereference it unchecked.
// Sharing it lets whoever posted the job cancel it without holding a pointer to the job itself,
// which the pool deletes.
CancellableJob::CancellableJob (const juce::String& name, std::shared_ptr<std::atomic<bool>> flag)
    : juce::ThreadPoolJob (name)
    , cancel (std::move (flag))
{
    // The job listens to itself, which is how the pool's exit signal reaches exitSignalSent().
    addListener (this);
}

CancellableJob::~CancellableJob()
{
    removeListener (this);
}

void CancellableJob::exitSignalSent()
{
    // Turns the pool's signal into the same flag that loadTrack and analyse are given, so they
    // have one thing to poll whichever side cancels.
    cancel->store (true);
}

namespace
{
/** The analysis fields a deck shows besides its grid: key, gain, phrase, kick and sections (held to
    what a record may hold, since a stored analysis comes from the collection file). */
void takeMarkers (QuibeProcessor::DeckInfo& info, const analysis::Result& result)
{
    // The grid is left out on purpose: the load writes it straight from the record, while a
    // re-analysis sends it through setDeckGrid.
    info.key = result.key;
    info.gain = result.gain;
    info.phraseStart = result.phraseStart;
    info.kickStart = result.kickStart;
    info.kickEnd = result.kickEnd;
    info.sections = analysis::boundedSections (result.sections);
}

//==============================================================================
class DeckLoadJob final : public CancellableJob
{
public:
    // Copies the file and record and takes a share of the alive flag here, so runJob reads none of
    // the processor's changing state from the pool thread.
    DeckLoadJob (QuibeProcessor& p, int d, int g, const juce::File& f, const TrackEntry& r,
                 std::shared_ptr<std::atomic<bool>> flag)
        : CancellableJob ("deck load", std::move (flag))
        , processor (&p)
        , alive (p.alive)
        , deck (d)
        , generation (g)
        , file (f)
        , record (r)
    {
    }

    JobStatus runJob() override
    {
        // Null means either an unreadable file or a cancelled decode; the cancel flag tells the
        // two apart further down.
        auto track = zuv::loadTrack (file, cancel.get());
        // Works on a copy, because the member record is const; tags, duration and analysis are
        // filled in on the copy.
        auto r = record;
        juce::String status;

        if (track != nullptr)
        {
            // An empty title stands for tags not yet read. Artist, album and genre are then
            // replaced along with it, while a record that has a title keeps all four as they are.
            if (r.title.isEmpty())
            {
                const auto tags = zuv::readTags (file);
                r.title = tags.title;
                r.artist = tags.artist;
                r.album = tags.album;
                r.genre = tags.genre;
            }

            // Taken from the decoded audio on every load, so it replaces whatever duration the
            // record held.
            r.duration = track->numFrames() / track->sampleRate;

            if (! r.analyzed)
            {
                const auto result = analysis::analyse (track->buffer, track->sampleRate, cancel.get());
                // A run that was cut short is not stored, which leaves the record unanalysed
                // instead of holding partial values.
                if (result.finished)
                    r.takeAnalysis (result);
            }
        }
        else if (! cancelled())
        {
            // Set only for a real failure, so a cancelled load does not produce an error text.
            status = cantReadStatus (file);
        }

        // A superseded or abandoned load hands nothing back.
        if (cancelled())
            return jobHasFinished;

        // The closure owns copies of everything it needs because the pool may delete the job
        // before the message thread gets to it. The processor is captured as a bare pointer and
        // may be used only after the alive check.
        juce::MessageManager::callAsync (
            [processor = processor, alive = alive, deck = deck, generation = generation, file = file, track = std::move (track),
             r = std::move (r), status]
            {
                if (*alive)
                    completeDeckLoad (*processor, deck, generation, file, track, r, status);
            });

        return jobHasFinished;
    }

private:
    static void completeDeckLoad (QuibeProcessor& p, int deck, int generation, const juce::File& file, const TrackAudioPtr& track,
                                  const TrackEntry& r, const juce::String& status)
    {
        const auto d = (size_t) deck;
        // A newer load has taken over the deck, so nothing is touched, not even the loading mark,
        // which now belongs to that load. With generation 4 finishing after 5 was requested, 4 is
        // dropped here.
        if (generation != p.loadGeneration[d])
            return;

        auto& info = p.deckInfo[d];
        // Done before the outcome is examined, so a failed load also ends the loading state and
        // counts as a change.
        info.loading = false;
        ++info.changeCounter;

        if (track == nullptr)
        {
            // On failure only the status text changes; the deck's previous audio, path and grid
            // stay in the record.
            info.status = status;
            return;
        }

        // Preview clips loaded onto a deck never enter the collection.
        if (! file.isAChildOf (p.catalogue.getPreviewsFolder()))
            p.collection.addLoadedTrack (r);

        // From here the record describes the new track. This runs in one message-thread callback,
        // so other message-thread code cannot see a mix of old and new fields.
        info.audio = track;
        info.path = r.path;
        info.title = r.title;
        info.artist = r.artist;
        info.bpm = r.bpm;
        info.firstBeat = r.firstBeat;
        takeMarkers (info, r.analysisResult());
        info.hotcues = r.hotcues;
        info.status.clear();

        auto& engine = p.engines[d];
        // The engine gets the grid and trim before the track, so the new audio does not arrive
        // while they still describe the old one.
        engine.setGrid (r.bpm, r.firstBeat);
        p.trim[d].store (r.gain);
        engine.setTrack (track, r.cue, generation);
        // Notes which load the engine's track came from, as opposed to loadGeneration, which names
        // the load last asked for.
        p.deckTrackGeneration[d] = generation;

        // Tap times and the played mark refer to the track that was just replaced.
        p.tapTimes[d].clear();
        p.playedMarked[d] = false;

        // Posted after the new grid and track are in place, since a resync has to work from those.
        if (p.sync[d].load())
            engine.post (DeckEngine::Cmd::Resync, 0.0, false);
    }

    QuibeProcessor* const processor;
    const std::shared_ptr<bool> alive;
    const int deck, generation;
    const juce::File file;
    const TrackEntry record;
};

//==============================================================================
class PreviewJob final : public CancellableJob
{
public:
    // Makes a flag of its own, so a newer preview cannot cancel this one; the generation test in
    // the completion discards it instead.
    PreviewJob (QuibeProcessor& p, int g, const juce::File& f)
        : CancellableJob ("preview", std::make_shared<std::atomic<bool>> (false))
        , processor (&p)
        , alive (p.alive)
        , generation (g)
        , file (f)
    {
    }

    JobStatus runJob() override
    {
        // A superseded preview still decodes to the end; only the pool's exit signal stops it.
        auto track = zuv::loadTrack (file, cancel.get());
        if (cancelled())
            return jobHasFinished;

        juce::MessageManager::callAsync (
            [processor = processor, alive = alive, generation = generation, file = file, track = std::move (track)]
            {
                // The order matters: the alive flag must be tested before the processor pointer is
                // followed to read the generation.
                if (! *alive || generation != processor->previewGeneration)
                    return;

                auto& p = *processor;
                p.previewLoading = false;

                if (track != nullptr)
                {
                    p.previewAudio = track;
                    auto& engine = p.engines[(size_t) QuibeProcessor::kPreviewEngine];
                    // The track is set before Play is posted, so the command applies to this clip,
                    // which starts from position 0.
                    engine.setTrack (track, 0.0);
                    engine.post (DeckEngine::Cmd::Play, 0.0, false);
                }
                else
                {
                    // Only the error and name change here; previewAudio keeps whatever clip it
                    // held.
                    p.previewError = cantReadStatus (file);
                    p.previewName.clear();
                }
            });

        return jobHasFinished;
    }

private:
    QuibeProcessor* const processor;
    const std::shared_ptr<bool> alive;
    const int generation;
    const juce::File file;
};

//==============================================================================
class ReanalysisJob final : public CancellableJob
{
public:
    // Takes its own share of the audio, so the analysis can finish on this track even if the deck
    // loads another meanwhile.
    ReanalysisJob (QuibeProcessor& p, int d, TrackAudioPtr t, const juce::String& trackPath)
        : CancellableJob ("re-analysis", std::make_shared<std::atomic<bool>> (false))
        , processor (&p)
        , alive (p.alive)
        , deck (d)
        , track (std::move (t))
        , path (trackPath)
    {
    }

    ~ReanalysisJob() override
    {
        // The track is the deck's shared audio: its last reference goes on the message thread.
        juce::MessageManager::callAsync ([t = std::move (track)] {});
    }

    JobStatus runJob() override
    {
        // Reads the buffer the deck may be playing at the same time, so the analysis must treat it
        // as read-only.
        auto result = analysis::analyse (track->buffer, track->sampleRate, cancel.get());
        if (cancelled() || ! result.finished)
            return jobHasFinished;

        juce::MessageManager::callAsync (
            [processor = processor, alive = alive, deck = deck, path = path, result = std::move (result)]
            {
                if (*alive)
                    complete (*processor, deck, path, result);
            });

        return jobHasFinished;
    }

private:
    static void complete (QuibeProcessor& p, int deck, const juce::String& path, const analysis::Result& result)
    {
        // The collection takes the analysis even when the deck has moved on to another file.
        p.collection.setAnalysis (path, result);

        // The deck is matched by path, not by generation: reloading the same file still accepts
        // the result, while a different file leaves the deck untouched.
        const auto d = (size_t) deck;
        auto& info = p.deckInfo[d];
        if (info.path != path)
            return;

        takeMarkers (info, result);
        p.trim[d].store (result.gain);

        // Runs after setAnalysis, so the folded first beat written by setDeckGrid is the one that
        // remains in the collection.
        if (info.audio != nullptr)
            setDeckGrid (p, deck, result.bpm, result.firstBeat);
    }

    QuibeProcessor* const processor;
    const std::shared_ptr<bool> alive;
    const int deck;
    TrackAudioPtr track;
    const juce::String path;
};
} // namespace

//==============================================================================
void postDeckLoad (QuibeProcessor& processor, int deck, int generation, const juce::File& file, const TrackEntry& record,
                   std::shared_ptr<std::atomic<bool>> cancel)
{
    // Passing true hands ownership to the pool, which deletes the job once it is finished; the
    // other posts do the same.
    processor.loaderPool.addJob (new DeckLoadJob (processor, deck, generation, file, record, std::move (cancel)), true);
}

void postPreview (QuibeProcessor& processor, int generation, const juce::File& file)
{
    processor.loaderPool.addJob (new PreviewJob (processor, generation, file), true);
}

void postReanalysis (QuibeProcessor& processor, int deck)
{
    const auto& info = processor.deckInfo[(size_t) deck];
    // An empty deck has nothing to analyse, and the job dereferences its track without a check.
    if (info.audio == nullptr)
        return;

    processor.loaderPool.addJob (new ReanalysisJob (processor, deck, info.audio, info.path), true);
}

TrackEntry freshRecord (const juce::String& path)
{
    TrackEntry r;
    r.path = path;
    return r;
}

juce::String cantReadStatus (const juce::File& file)
{
    return "Can't read " + file.getFileName();
}

void setDeckGrid (QuibeProcessor& processor, int deck, double bpm, double firstBeatSec)
{
    const auto d = (size_t) deck;
    auto& info = processor.deckInfo[d];
    // Folded once and then used for all three places, so the deck, engine and collection hold the
    // same value.
    const double first = foldIntoFirstBar (firstBeatSec, bpm);

    info.bpm = bpm;
    info.firstBeat = first;
    processor.engines[d].setGrid (bpm, first);
    processor.collection.setGrid (info.path, bpm, first);
    ++info.changeCounter;
}

double foldIntoFirstBar (double firstBeatSec, double bpm) noexcept
{
    // Written as a negated test so that a NaN tempo also returns here, before the division.
    if (! (bpm > 0.0))
        return firstBeatSec;

    // Four beats of 60 / bpm seconds each. At 120 bpm a bar is 2 s, so a first beat at 5.3 s folds
    // to 1.3 s.
    const double bar = 240.0 / bpm;
    // fmod keeps the sign of its first argument, so a negative beat needs one bar added: -0.5 s at
    // 120 bpm becomes 1.5 s.
    double folded = std::fmod (firstBeatSec, bar);
    if (folded < 0.0)
        folded += bar;
    return folded;
}
} // namespace zuv::loader
