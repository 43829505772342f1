#pragma once

#include "analysis/Analysis.h"
#include "library/TagReading.h"
#include "library/TrackEntry.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zuv
{
/** The track collection: one record per known audio file, looked up by path, the music folders
    (rescanned on every launch), the playlists and the play history of this run, kept in
    "collection.xml" in the app's support folder.

    [message thread] Everything here, read directly by the engine, the browser, the Auto DJ and
    the editor. Nobody is notified: every change bumps changeCounter, which the views compare on
    their timers, and schedules a save 1.5 s after the last change (at most 10 s after the first
    unsaved one). The worker thread never touches these members; its results come back as
    asynchronous calls that are dropped once the collection is gone. */
class Collection : private juce::Timer
{
public:
    /** The background jobs; a missing one uses the built-in version. Tests and benchmarks put
        their own in. Each runs on the worker thread. */
    struct Jobs
    {
        std::function<juce::Array<juce::File> (const juce::File& folder)> scan;
        std::function<TrackTags (const juce::File& file)> readTags;
        std::function<analysis::Result (const juce::File& file, const std::atomic<bool>& cancel)> analyse;
    };

    /** Reads file (an empty collection when there is none), starts the worker at low priority
        and queues every music folder for a rescan and every track without a current analysis
        whose file exists for analysis (for tag reading while it has no duration). */
    explicit Collection (juce::File file, Jobs jobs = {});

    /** Stops the worker (up to 10 s), then writes a change that is still pending. */
    ~Collection() override;

    /** Qorvex/Quibe/collection.xml under the user's support folder. */
    static juce::File defaultFile();

    const juce::File& getFile() const noexcept { return file; }

    /** Bumped by every change; views compare it on their timers. */
    int getChangeCounter() const noexcept { return changeCounter; }

    /** A note that the last save failed, else the worker's progress line, or a note about a
        collection file that could not be read. */
    juce::String getStatusText() const;

    /** The record of path, or null when the collection does not hold it. */
    const TrackEntry* find (const juce::String& path) const;

    /** The position of path's record in tracks, or -1. */
    int indexOf (const juce::String& path) const;

    void setAnalysis (const juce::String& path, const analysis::Result& result);
    void setGrid (const juce::String& path, double bpm, double firstBeat);
    void setHotcue (const juce::String& path, int n, double seconds);
    /** Ignores moves below 0.1 ms, so a timer calling it with an unchanged cue saves nothing. */
    void setCuePoint (const juce::String& path, double seconds);
    void markPlayed (const juce::String& path);
    void addMusicFolder (const juce::File& folder);
    /** Folders are queued for a scan; audio files not yet held become records queued for tags. */
    void addFiles (const juce::Array<juce::File>& files);
    /** A deck load's record: adds it, or hands its analysis to a held record that has none. */
    void addLoadedTrack (const TrackEntry& record);
    void addToPlaylist (int n, const juce::StringArray& paths);
    void removeFromPlaylist (int n, const juce::StringArray& paths);
    void removeTracks (const juce::StringArray& paths);
    /** Removes music folder n; with alsoTracks, also the records under it and under no other
        music folder. Waiting work for such paths is dropped, and so are the results of a scan
        of the folder that is still running. */
    void removeMusicFolder (int n, bool alsoTracks);
    /** The paths of the records under music folder n and under no other music folder: the
        records removeMusicFolder (n, true) takes along. Empty when n is no folder position. */
    PathSet pathsOnlyUnder (int n) const;
    void createPlaylist (const juce::String& name);
    void renamePlaylist (int n, const juce::String& name);
    void deletePlaylist (int n);
    /** Queues every music folder for a scan; counts as a change for the views only. */
    void rescanFolders();
    /** Queues held tracks for a new analysis; counts as a change for the views only. */
    void queueAnalysis (const juce::StringArray& paths);

    /** Writes the file now; true (and no longer dirty) when it was written. */
    bool saveNow();

    /** True while a change has not been written yet. */
    bool isDirty() const noexcept { return dirty; }

    /** The save waits debounceMs after the last change, but never longer than longestMs after
        the first unsaved one (1500 and 10000 ms; tests shorten them). */
    void setSaveDelays (int debounceMs, int longestMs) noexcept
    {
        saveDelayMs = debounceMs;
        longestSaveDelayMs = longestMs;
    }

    /** The background thread "Quibe collection" (low priority) with its three queues of paths:
        it takes one job at a time, scans first, then tag reading, then analysis, each queue in
        the order it was filled, and hands every result to the message thread through an
        asynchronous call that is dropped once the collection is gone. It never touches the
        collection's members itself. */
    class Worker : private juce::Thread
    {
    public:
        enum Kind
        {
            Scan = 0,
            ReadTags = 1,
            Analyse = 2
        };

        Worker (Collection& owner, Jobs jobs);
        /** Cancels a running decode or analysis and stops the thread (up to 10 s). */
        ~Worker() override;

        /** Queues path unless the kind's queue already holds it. [message thread] */
        void add (Kind kind, const juce::String& path);
        /** add() for many paths under one lock; with accept, only the paths it accepts.
            [message thread] */
        void addAll (Kind kind, const juce::StringArray& paths, const std::function<bool (const juce::String&)>& accept = {});

        /** Drops the waiting paths of the given kinds that lie under folder and under none of
            keepFolders. Returns the path of a running scan of such a folder, or empty.
            [message thread] */
        juce::String removeUnder (const juce::String& folder, const juce::StringArray& keepFolders = {},
                                  std::initializer_list<Kind> kinds = { Scan, ReadTags, Analyse });

        struct State
        {
            std::array<int, 3> waiting {};
            bool busy = false;
            int currentKind = -1;
        };
        /** A consistent view of the queues, for the status line. */
        State getState() const;

    private:
        void run() override;

        Jobs jobs;
        juce::WeakReference<Collection> ownerRef;

        // Recursive, with priority inheritance (the framework's lock on POSIX). Guards everything
        // below it except cancel; never held during a job. The message thread takes it only to
        // queue, to drop the work of a removed folder and to read the state for the status line.
        juce::CriticalSection mutex;
        std::array<std::deque<juce::String>, 3> queues;
        std::array<PathSet, 3> queued;
        bool busy = false;
        int currentKind = -1;
        juce::String currentPath;

        std::atomic<bool> cancel { false };
    };

    std::unique_ptr<Worker> worker;
    juce::File file;
    std::vector<TrackEntry> tracks;
    PathIndex indexByPath;
    juce::StringArray musicFolders;
    std::vector<Playlist> playlists;
    juce::StringArray history;
    int changeCounter = 0;

private:
    void timerCallback() override;
    void bump();
    void rebuildIndex();
    void removePathsFromPlaylists (const PathSet& paths);
    TrackEntry* findMutable (const juce::String& path);
    bool isUnderAnyMusicFolder (const juce::String& path) const;

    void scanFinished (const juce::String& folder, const juce::Array<juce::File>& files);
    void tagsFinished (const juce::String& path, const TrackTags& tags);

    bool dirty = false;
    juce::int64 firstUnsavedMs = 0;
    int saveDelayMs = 1500;
    int longestSaveDelayMs = 10000;
    bool mustNotOverwrite = false;
    bool saveFailed = false; ///< the last write of the file failed
    juce::String fileNote;
    PathSet droppedScans;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Collection)
    JUCE_DECLARE_NON_COPYABLE (Collection)
};
} // namespace zuv
