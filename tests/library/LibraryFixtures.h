#pragma once

#include "library/Collection.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace zuv::test
{
/** Background jobs that record what the worker asked for, in order, and can be held at a gate
    so that work piles up in the queues. */
class RecordingJobs
{
public:
    struct Call
    {
        int kind;
        juce::String path;
        bool operator== (const Call& o) const { return kind == o.kind && path == o.path; }
    };

    Collection::Jobs jobs()
    {
        Collection::Jobs j;
        j.scan = [this] (const juce::File& folder)
        {
            enter (Collection::Worker::Scan, folder);
            std::lock_guard lock (mutex);
            auto it = scanResults.find (folder.getFullPathName());
            return it != scanResults.end() ? it->second : juce::Array<juce::File> {};
        };
        j.readTags = [this] (const juce::File& f)
        {
            enter (Collection::Worker::ReadTags, f);
            TrackTags t;
            t.title = "tagged " + f.getFileNameWithoutExtension();
            t.artist = "someone";
            t.duration = tagDuration;
            return t;
        };
        j.analyse = [this] (const juce::File& f, const std::atomic<bool>& cancel)
        {
            enter (Collection::Worker::Analyse, f);
            analysis::Result r;
            if (waitForCancel)
            {
                // A long analysis: runs until told to stop, then claims to be done anyway, so
                // only the worker's own guard keeps the result from being applied.
                while (! cancel.load())
                    juce::Thread::sleep (1);
                ++cancelledAnalyses;
            }
            r.finished = true;
            r.bpm = 128.0;
            r.key = 4;
            r.energy = 6;
            return r;
        };
        return j;
    }

    /** Holds every job at its start until open() is called. */
    void close()
    {
        std::lock_guard lock (mutex);
        gateOpen = false;
    }
    void open()
    {
        {
            std::lock_guard lock (mutex);
            gateOpen = true;
        }
        changed.notify_all();
    }

    /** Waits until n jobs have started. */
    bool waitForCalls (size_t n, int timeoutMs = 5000)
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return log.size() >= n; });
    }

    std::vector<Call> calls()
    {
        std::lock_guard lock (mutex);
        return log;
    }

    void setScanResult (const juce::String& folder, juce::Array<juce::File> files)
    {
        std::lock_guard lock (mutex);
        scanResults[folder] = std::move (files);
    }

    double tagDuration = 200.0;
    bool waitForCancel = false;
    std::atomic<int> cancelledAnalyses { 0 };

private:
    void enter (int kind, const juce::File& f)
    {
        std::unique_lock lock (mutex);
        log.push_back ({ kind, f.getFullPathName() });
        changed.notify_all();
        changed.wait (lock, [&] { return gateOpen; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool gateOpen = true;
    std::vector<Call> log;
    std::map<juce::String, juce::Array<juce::File>> scanResults;
};

/** A temporary folder with helpers to make files in it. */
class LibraryFolder
{
public:
    juce::File root() const { return juce::File (juce::String (folder.path().string())); }
    /** The collection file, in a folder of its own that exists. */
    juce::File collectionFile() const
    {
        auto f = root().getChildFile ("support/collection.xml");
        f.getParentDirectory().createDirectory();
        return f;
    }

    /** Creates a small file (the content does not matter to the fake jobs). */
    juce::File makeFile (const juce::String& relative, const juce::String& content = "x") const
    {
        auto f = root().getChildFile (relative);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (content);
        return f;
    }

private:
    TempFolder folder;
};

/** A record with these fields (analysed unless said otherwise), the rest as a new record has them. */
inline TrackEntry trackEntry (const juce::String& path, const juce::String& title, const juce::String& artist = {},
                              double bpm = 0.0, int key = -1, double duration = 0.0, int energy = 0, bool analysed = true)
{
    TrackEntry t;
    t.path = path;
    t.title = title;
    t.artist = artist;
    t.bpm = bpm;
    t.key = key;
    t.duration = duration;
    t.energy = energy;
    t.analyzed = analysed;
    return t;
}

/** Waits until the worker has nothing waiting and nothing running and its results (which may
    queue further work) have been delivered. */
inline bool settle (Collection& c, int timeoutMs = 5000)
{
    const auto idle = [&]
    {
        const auto s = c.worker->getState();
        return s.waiting[0] + s.waiting[1] + s.waiting[2] == 0 && ! s.busy;
    };
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (! pumpUntil (idle, timeoutMs))
            return false;
        pumpFor (30);
        if (idle())
            return true;
    }
    return false;
}

} // namespace zuv::test
