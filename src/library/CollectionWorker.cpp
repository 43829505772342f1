/*
 * Runs the collection's background jobs on one low-priority thread. The message thread fills three
 * path queues, each paired with a set that refuses duplicates, and run() takes one path at a time,
 * does the job without holding the lock, and posts the result back to the message thread. Queues,
 * sets and the busy state change together under the mutex, so a path is in a queue exactly when it
 * is in that queue's set. Only analysis jobs are handed the cancel flag; a scan or tag read runs
 * to its end.
 */
#include "library/Collection.h"

#include "engine/TrackDecoding.h"
#include "library/FolderScan.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace zuv
{
namespace
{
Collection::Jobs withBuiltInJobs (Collection::Jobs jobs)
{
    if (! jobs.scan)
        jobs.scan = [] (const juce::File& folder) { return library::findAudioFiles (folder); };

    if (! jobs.readTags)
        jobs.readTags = [] (const juce::File& f) { return readTags (f); };

    if (! jobs.analyse)
        jobs.analyse = [] (const juce::File& f, const std::atomic<bool>& cancel)
        {
            auto track = loadTrack (f, &cancel);
            if (track == nullptr)
                return analysis::Result {};
            return analysis::analyse (track->buffer, track->sampleRate, &cancel);
        };

    return jobs;
}
} // namespace

Collection::Worker::Worker (Collection& o, Jobs j)
    : juce::Thread ("Quibe collection")
    , jobs (withBuiltInJobs (std::move (j)))
    , ownerRef (&o)
{
    // Comes last because run() may begin at once and uses the jobs, queues and owner reference
    // initialised before it.
    startThread (juce::Thread::Priority::low);
}

Collection::Worker::~Worker()
{
    // Set before stopThread() waits, so that a running analysis can give up early; notify() ends
    // the idle wait in run().
    cancel = true;
    signalThreadShouldExit();
    notify();
    stopThread (10000);
}

void Collection::Worker::add (Kind kind, const juce::String& path)
{
    {
        const juce::ScopedLock lock (mutex);
        if (! queued[(size_t) kind].insert (path).second)
            return;
        queues[(size_t) kind].push_back (path);
    }
    notify();
}

void Collection::Worker::addAll (Kind kind, const juce::StringArray& paths,
                                 const std::function<bool (const juce::String&)>& accept)
{
    bool any = false;
    {
        const juce::ScopedLock lock (mutex);
        auto& set = queued[(size_t) kind];
        auto& queue = queues[(size_t) kind];
        // Grows geometrically: reserving exactly the next size on every small batch would
        // rehash the whole set each time.
        const auto needed = set.size() + (size_t) paths.size();
        // With 1000 paths held and 10 arriving, needed is 1010 but room for 2000 is reserved, so
        // the next small batches cause no rehash.
        if ((float) needed > (float) set.bucket_count() * set.max_load_factor())
            set.reserve (std::max (needed, 2 * set.size()));
        for (const auto& path : paths)
        {
            // accept runs with the mutex held, so a slow one delays the worker's next pick. It is
            // asked before the insert, so a refused path leaves no trace in the set.
            if ((! accept || accept (path)) && set.insert (path).second)
            {
                queue.push_back (path);
                any = true;
            }
        }
    }
    if (any)
        notify();
}

juce::String Collection::Worker::removeUnder (const juce::String& folder, const juce::StringArray& keepFolders,
                                              std::initializer_list<Kind> kinds)
{
    const auto dropped = [&] (const juce::String& path)
    {
        if (! isUnder (path, folder))
            return false;
        for (const auto& keep : keepFolders)
            if (isUnder (path, keep))
                return false;
        return true;
    };

    const juce::ScopedLock lock (mutex);
    for (const auto kind : kinds)
    {
        auto& queue = queues[(size_t) kind];
        auto& set = queued[(size_t) kind];
        std::deque<juce::String> kept;
        for (auto& path : queue)
        {
            // The set entry is erased while path is still intact; only kept paths are moved from,
            // and they stay in order.
            if (dropped (path))
                set.erase (path);
            else
                kept.push_back (std::move (path));
        }
        queue = std::move (kept);
    }

    // A running scan can't be recalled, so its path goes back to the caller, who has to ignore the
    // result when it arrives.
    if (busy && currentKind == Scan && dropped (currentPath))
        return currentPath;
    return {};
}

Collection::Worker::State Collection::Worker::getState() const
{
    const juce::ScopedLock lock (mutex);
    State s;
    for (size_t k = 0; k < queues.size(); ++k)
        s.waiting[k] = (int) queues[k].size();
    s.busy = busy;
    s.currentKind = currentKind;
    return s;
}

void Collection::Worker::run()
{
    while (! threadShouldExit())
    {
        juce::String path;
        int kind = -1;
        {
            const juce::ScopedLock lock (mutex);
            // Starting from queue 0 at every pick gives the priority: a scan added while 300
            // analyses wait runs right after the current job.
            for (size_t k = 0; k < queues.size(); ++k)
            {
                if (! queues[k].empty())
                {
                    path = std::move (queues[k].front());
                    queues[k].pop_front();
                    // Leaving the set at the pick lets the same path be queued again while its job
                    // runs.
                    queued[k].erase (path);
                    kind = (int) k;
                    break;
                }
            }
            busy = kind >= 0;
            currentKind = kind;
            currentPath = path;
        }

        if (kind < 0)
        {
            // A notify() that came after the lock was released stays signalled, so this returns at
            // once.
            wait (500);
            continue;
        }

        // The posted calls capture this copy, not the worker, and call get() only on the message
        // thread.
        auto weak = ownerRef;
        const juce::File target (path);

        if (kind == Scan)
        {
            auto files = jobs.scan (target);
            juce::MessageManager::callAsync (
                [weak, path, files = std::move (files)]
                {
                    if (auto* c = weak.get())
                        c->scanFinished (path, files);
                });
        }
        else if (kind == ReadTags)
        {
            auto tags = jobs.readTags (target);
            juce::MessageManager::callAsync (
                [weak, path, tags = std::move (tags)]
                {
                    if (auto* c = weak.get())
                        c->tagsFinished (path, tags);
                });
        }
        else
        {
            auto result = jobs.analyse (target, cancel);
            // An unfinished or cancelled result is dropped without a retry, as the path has
            // already left the queue.
            if (result.finished && ! cancel)
            {
                juce::MessageManager::callAsync (
                    [weak, path, result = std::move (result)]
                    {
                        if (auto* c = weak.get())
                            c->setAnalysis (path, result);
                    });
            }
        }

        {
            const juce::ScopedLock lock (mutex);
            // currentKind keeps its old value until the next pick, so it means something only
            // while busy is true.
            busy = false;
            currentPath = {};
        }
    }
}
} // namespace zuv
