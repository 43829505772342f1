#pragma once

#include "library/TrackEntry.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class QuibeProcessor;

/** The processor's background jobs on its loader pool: a deck load, a catalogue preview and the
    re-analysis of a deck's track. Each does its slow work on a pool thread and hands the result
    to the message thread by one asynchronous call, which does nothing once the processor's alive
    flag is false or the request has been superseded.

    Every job stops early when the pool tells it to (the processor's destructor empties the
    pool): the deck load through its shared cancel flag, the preview and the re-analysis through
    a flag of their own that only that signal sets. */
namespace zuv::loader
{
/** A pool job with a cancel flag that the pool's exit signal also sets, so that emptying the
    pool at shutdown stops decoding and analysis within one chunk or analysis step. */
class CancellableJob : public juce::ThreadPoolJob, private juce::Thread::Listener
{
public:
    CancellableJob (const juce::String& name, std::shared_ptr<std::atomic<bool>> flag);
    ~CancellableJob() override;

protected:
    bool cancelled() const noexcept { return cancel->load(); }

    /** Read by the job on its pool thread; set by the message thread or the pool's exit signal. */
    const std::shared_ptr<std::atomic<bool>> cancel;

private:
    void exitSignalSent() override;
};

/** Posts the load of file onto deck under generation g, with the collection's record of the
    file (or a fresh one) and the load's cancel flag. [message thread] */
void postDeckLoad (QuibeProcessor& processor, int deck, int generation, const juce::File& file, const TrackEntry& record,
                   std::shared_ptr<std::atomic<bool>> cancel);

/** Posts the decoding of a preview under the given preview generation. [message thread] */
void postPreview (QuibeProcessor& processor, int generation, const juce::File& file);

/** Posts the re-analysis of the deck's current track. [message thread] */
void postReanalysis (QuibeProcessor& processor, int deck);

/** A fresh record for a file the collection does not hold: only the path. */
TrackEntry freshRecord (const juce::String& path);

/** The status text of a deck load or preview that could not be decoded. */
juce::String cantReadStatus (const juce::File& file);

/** Gives the deck's track a new grid of bpm, its first beat folded into the first bar, on the
    deck record, the engine and the collection. [message thread] */
void setDeckGrid (QuibeProcessor& processor, int deck, double bpm, double firstBeatSec);

/** A first beat folded into the first four-beat bar of a grid of bpm (unchanged when bpm is not
    above 0). */
double foldIntoFirstBar (double firstBeatSec, double bpm) noexcept;
} // namespace zuv::loader
