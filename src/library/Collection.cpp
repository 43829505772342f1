/*
 * Holds the tracks, playlists and music folders in memory, keeps them saved to one file, and feeds
 * a worker with jobs. A scan delivers files to scanFinished, which adds them through addFiles;
 * that queues tag reading, and tagsFinished queues analysis once a duration is known. Lookups go
 * through indexByPath, which maps a path to its position in tracks, so code that adds or erases
 * tracks must keep the two in step. Edits end in bump, which advances changeCounter and schedules
 * a delayed save; the destructor writes whatever is still unsaved.
 */
#include "library/Collection.h"

#include "common/AtomicFile.h"
#include "common/AudioFiles.h"
#include "common/SupportFolder.h"
#include "library/CollectionFile.h"

#include <cmath>
#include <cstring>

namespace zuv
{
namespace
{
juce::int64 nowMs()
{
    return juce::Time::currentTimeMillis();
}
} // namespace

size_t PathHash::operator() (const juce::String& path) const
{
    // FNV-1a over the bytes, eight at a time folded in, then mixed.
    const auto* bytes = path.toRawUTF8();
    const auto size = path.getNumBytesAsUTF8();
    uint64_t h = 0xcbf29ce484222325ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        // memcpy allows an unaligned read. The word depends on the machine's byte order, so the
        // hash suits tables in memory, not stored data.
        uint64_t word;
        std::memcpy (&word, bytes + i, 8);
        h = (h ^ word) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i)
        h = (h ^ (uint8_t) bytes[i]) * 0x100000001b3ull;
    h ^= h >> 32;
    h *= 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
    return (size_t) h;
}

bool isUnder (const juce::String& path, const juce::String& folder)
{
    if (path == folder)
        return true;

    if (folder.endsWithChar ('/'))
        return path.startsWith (folder);

    // The separator check keeps siblings apart: for folder "/music", "/music/a.wav" has '/' at
    // index 6 and matches, while "/music2/a.wav" has '2' there and does not.
    return path.length() > folder.length() && path[folder.length()] == '/' && path.startsWith (folder);
}

Collection::Collection (juce::File f, Jobs jobs)
    : file (std::move (f))
{
    // Loading and indexing come before the worker is created, because its jobs are chosen from the
    // loaded tracks and their results are matched through the index.
    collectionfile::Contents contents;
    const auto loaded = collectionfile::load (file, contents);

    musicFolders = std::move (contents.folders);
    tracks = std::move (contents.tracks);
    playlists = std::move (contents.playlists);
    rebuildIndex();

    mustNotOverwrite = loaded.mustNotOverwrite;
    if (loaded.setAside != juce::File())
        fileNote = "Couldn't read the collection; it was kept as " + loaded.setAside.getFileName();
    else if (loaded.mustNotOverwrite)
        fileNote = "Couldn't read the collection; changes are not saved";

    if (loaded.read)
        ++changeCounter;

    worker = std::make_unique<Worker> (*this, std::move (jobs));

    // Resumes unfinished work. A track with a known duration has had its tags read and goes
    // straight to analysis; otherwise it starts with tags, and tagsFinished sends it on. Files
    // that are missing now are left out but stay in the collection.
    juce::StringArray needTags, needAnalysis;
    for (const auto& t : tracks)
        if (! t.analyzed && isRegularFile (t.path))
            (t.duration > 0.0 ? needAnalysis : needTags).add (t.path);

    worker->addAll (Worker::Analyse, needAnalysis);
    worker->addAll (Worker::ReadTags, needTags);
    worker->addAll (Worker::Scan, musicFolders);
    ++changeCounter;
}

Collection::~Collection()
{
    // The worker holds a reference to this object, so it goes first, before the final save and
    // before the members it could reach.
    worker.reset();
    stopTimer();

    // dirty stays set after a failed save, so this is also one more attempt at that save.
    if (dirty)
        saveNow();

    masterReference.clear();
}

juce::File Collection::defaultFile()
{
    const auto folder = appDataFolderPath();
    if (folder.empty())
        return {};

    return juce::File (juce::String (folder.string())).getChildFile ("collection.xml");
}

juce::String Collection::getStatusText() const
{
    // Unsaved changes outweigh any progress: they are lost if the program quits now.
    if (saveFailed)
        return "Couldn't save the collection; changes are not saved yet";

    // The worker is null while the constructor is still loading.
    if (worker == nullptr)
        return fileNote;

    const auto state = worker->getState();

    if (state.waiting[Worker::Scan] > 0 || (state.busy && state.currentKind == Worker::Scan))
        return "Scanning folders...";

    // The running job is no longer counted as waiting, so three waiting plus one running shows
    // "Analyzing 4 tracks".
    const auto analysing = state.waiting[Worker::Analyse] + (state.busy && state.currentKind == Worker::Analyse ? 1 : 0);
    if (analysing > 0)
        return "Analyzing " + juce::String (analysing) + (analysing == 1 ? " track" : " tracks");

    const auto total = state.waiting[Worker::ReadTags] + state.waiting[Worker::Analyse] + (state.busy ? 1 : 0);
    if (total > 0)
        return "Reading tags (" + juce::String (total) + ")";

    return fileNote;
}

const TrackEntry* Collection::find (const juce::String& path) const
{
    const auto i = indexOf (path);
    // The pointer leads into the tracks vector: adding or erasing tracks can invalidate it, so
    // look the path up again afterwards.
    return i >= 0 ? &tracks[(size_t) i] : nullptr;
}

int Collection::indexOf (const juce::String& path) const
{
    const auto it = indexByPath.find (path);
    if (it == indexByPath.end() || it->second < 0 || it->second >= (int) tracks.size())
        return -1;
    return it->second;
}

TrackEntry* Collection::findMutable (const juce::String& path)
{
    const auto i = indexOf (path);
    return i >= 0 ? &tracks[(size_t) i] : nullptr;
}

void Collection::bump()
{
    ++changeCounter;

    // The time is taken at the first unsaved change only; later changes leave it alone, which is
    // what fixes the deadline.
    if (! dirty)
    {
        dirty = true;
        firstUnsavedMs = nowMs();
    }

    // Each change restarts the delay, but a steady stream of changes must not postpone the save
    // for ever.
    const auto untilDeadline = firstUnsavedMs + longestSaveDelayMs - nowMs();
    // The wait is saveDelayMs or the time left to the deadline, whichever is shorter. Once the
    // deadline has passed the difference is negative and is raised to 1 ms.
    startTimer ((int) juce::jlimit ((juce::int64) 1, (juce::int64) saveDelayMs, untilDeadline));
}

void Collection::timerCallback()
{
    // A JUCE timer repeats until stopped; bump starts it again for the next change.
    stopTimer();
    if (dirty)
        saveNow();
}

bool Collection::saveNow()
{
    // The file on disk is left as it is, and dirty stays set.
    if (mustNotOverwrite)
        return false;

    const auto text = collectionfile::toXml (musicFolders, tracks, playlists);
    // On failure dirty remains true, so bump will not renew firstUnsavedMs. It is renewed here;
    // otherwise, with the old deadline past, every further change would retry after 1 ms.
    if (! atomicfile::replace (file, text))
    {
        // Retry with the next change, still debounced.
        firstUnsavedMs = nowMs();
        saveFailed = true;
        return false;
    }

    dirty = false;
    saveFailed = false;
    return true;
}

void Collection::rebuildIndex()
{
    indexByPath.clear();
    indexByPath.reserve (tracks.size());
    // emplace keeps the first entry if a path occurs twice, so lookups find the earlier track.
    for (size_t i = 0; i < tracks.size(); ++i)
        indexByPath.emplace (tracks[i].path, (int) i);
}

void Collection::removePathsFromPlaylists (const PathSet& paths)
{
    for (auto& p : playlists)
    {
        juce::StringArray kept;
        kept.ensureStorageAllocated (p.paths.size());
        for (const auto& path : p.paths)
            if (paths.count (path) == 0)
                kept.add (path);
        if (kept.size() != p.paths.size())
            p.paths = std::move (kept);
    }
}

bool Collection::isUnderAnyMusicFolder (const juce::String& path) const
{
    for (const auto& folder : musicFolders)
        if (isUnder (path, folder))
            return true;
    return false;
}

void Collection::setAnalysis (const juce::String& path, const analysis::Result& result)
{
    auto* t = findMutable (path);
    // The track may have been removed while its analysis ran, and an unfinished result must not
    // replace what is held.
    if (t == nullptr || ! result.finished)
        return;

    t->takeAnalysis (result);
    bump();
}

void Collection::setGrid (const juce::String& path, double bpm, double firstBeat)
{
    auto* t = findMutable (path);
    if (t == nullptr || ! std::isfinite (bpm) || ! std::isfinite (firstBeat))
        return;

    t->bpm = bpm;
    t->firstBeat = firstBeat;
    bump();
}

void Collection::setHotcue (const juce::String& path, int n, double seconds)
{
    auto* t = findMutable (path);
    // NaN needs its own test: it is not below zero, so the line that turns negative times into
    // -1.0 would store it unchanged.
    if (t == nullptr || n < 0 || n >= (int) t->hotcues.size() || std::isnan (seconds))
        return;

    t->hotcues[(size_t) n] = seconds < 0.0 ? -1.0 : seconds;
    bump();
}

void Collection::setCuePoint (const juce::String& path, double seconds)
{
    auto* t = findMutable (path);
    // A move under 0.1 ms counts as no change, so setting the same cue again causes no save.
    if (t == nullptr || ! std::isfinite (seconds) || std::abs (t->cue - seconds) < 1.0e-4)
        return;

    t->cue = seconds;
    bump();
}

void Collection::markPlayed (const juce::String& path)
{
    auto* t = findMutable (path);
    if (t == nullptr)
        return;

    ++t->playCount;
    // Moves the path to the front without duplicates: playing c with history a, b, c gives c, a,
    // b.
    history.removeString (path);
    history.insert (0, path);
    bump();
}

void Collection::addMusicFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (path.isEmpty() || ! folder.isDirectory() || musicFolders.contains (path))
        return;

    musicFolders.add (path);
    // Adding a folder again lifts the mark left by its removal, so scanFinished accepts its files
    // in full.
    droppedScans.erase (path);
    worker->add (Worker::Scan, path);
    bump();
}

void Collection::addFiles (const juce::Array<juce::File>& files)
{
    juce::StringArray newPaths;
    const auto added = nowMs();

    for (const auto& f : files)
    {
        const auto path = f.getFullPathName();

        if (f.isDirectory())
        {
            droppedScans.erase (path);
            worker->add (Worker::Scan, path);
            continue;
        }

        // Because the index is updated inside the loop, a file listed twice in the same call is
        // added once.
        if (indexByPath.count (path) > 0 || ! isAudioFile (f))
            continue;

        TrackEntry t;
        t.path = path;
        t.title = f.getFileNameWithoutExtension();
        t.added = added;
        // Must precede push_back: the current size is the position the new track will take.
        indexByPath.emplace (path, (int) tracks.size());
        tracks.push_back (std::move (t));
        newPaths.add (path);
    }

    if (newPaths.isEmpty())
        return;

    worker->addAll (Worker::ReadTags, newPaths);
    bump();
}

void Collection::addLoadedTrack (const TrackEntry& record)
{
    if (const auto* held = find (record.path))
    {
        // A held track keeps its own fields and takes over just the analysis, and that only if it
        // has none yet.
        if (! held->analyzed && record.analyzed)
            setAnalysis (record.path, record.analysisResult());
        return;
    }

    if (record.path.isEmpty())
        return;

    auto copy = record;
    copy.added = nowMs();
    indexByPath.emplace (copy.path, (int) tracks.size());
    tracks.push_back (std::move (copy));
    bump();
}

void Collection::addToPlaylist (int n, const juce::StringArray& paths)
{
    if (n < 0 || n >= (int) playlists.size())
        return;

    juce::Array<juce::File> notHeld;
    for (const auto& path : paths)
    {
        // The path joins the playlist even if it is already there or addFiles later turns the file
        // down. Relative paths are not passed on, since juce::File expects absolute ones.
        playlists[(size_t) n].paths.add (path);
        if (indexByPath.count (path) == 0 && juce::File::isAbsolutePath (path))
            notHeld.add (juce::File (path));
    }

    addFiles (notHeld);
    bump();
}

void Collection::removeFromPlaylist (int n, const juce::StringArray& paths)
{
    if (n < 0 || n >= (int) playlists.size())
        return;

    // Removal goes by path, so repeated entries of a listed path all leave the playlist.
    const PathSet remove (paths.begin(), paths.end());
    auto& list = playlists[(size_t) n].paths;
    juce::StringArray kept;
    kept.ensureStorageAllocated (list.size());
    for (const auto& path : list)
        if (remove.count (path) == 0)
            kept.add (path);
    list = std::move (kept);
    bump();
}

void Collection::removeTracks (const juce::StringArray& paths)
{
    // Collecting held paths in a set drops unknown and repeated ones, which keeps the change count
    // below exact.
    PathSet remove;
    for (const auto& path : paths)
        if (indexByPath.count (path) > 0)
            remove.insert (path);

    if (remove.empty())
        return;

    tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [&] (const TrackEntry& t) { return remove.count (t.path) > 0; }),
                  tracks.end());
    // Erasing shifts the later tracks down, so their stored positions are stale until this runs.
    rebuildIndex();
    removePathsFromPlaylists (remove);

    // One change per removed track, as if they had been removed one by one.
    changeCounter += (int) remove.size() - 1;
    // Supplies the last of the counts: three removed tracks add 2 above and 1 here.
    bump();
}

void Collection::removeMusicFolder (int n, bool alsoTracks)
{
    if (n < 0 || n >= musicFolders.size())
        return;

    // The name is copied and the doomed tracks are gathered before the removal, after which n
    // would denote another folder.
    const auto folder = musicFolders[n];
    const auto removed = alsoTracks ? pathsOnlyUnder (n) : PathSet {};
    musicFolders.remove (n);

    // A scan of the removed folder must not bring its files back, whether it waits or runs.
    const auto running = alsoTracks ? worker->removeUnder (folder, musicFolders)
                                    : worker->removeUnder (folder, musicFolders, { Worker::Scan });
    // The mark stays until scanFinished sees this path, or until the folder is added or rescanned.
    if (running.isNotEmpty())
        droppedScans.insert (running);

    if (! removed.empty())
    {
        tracks.erase (
            std::remove_if (tracks.begin(), tracks.end(), [&] (const TrackEntry& t) { return removed.count (t.path) > 0; }),
            tracks.end());
        rebuildIndex();
        removePathsFromPlaylists (removed);
        bump();
    }

    bump();
}

PathSet Collection::pathsOnlyUnder (int n) const
{
    PathSet paths;
    if (n < 0 || n >= musicFolders.size())
        return paths;

    const auto& folder = musicFolders[n];
    for (const auto& t : tracks)
    {
        if (! isUnder (t.path, folder))
            continue;
        // Folders may nest. With "/music" and "/music/live" both listed, removing "/music" takes
        // "/music/a.wav" but leaves "/music/live/b.wav", which the other folder still covers.
        bool elsewhere = false;
        for (int k = 0; k < musicFolders.size() && ! elsewhere; ++k)
            elsewhere = k != n && isUnder (t.path, musicFolders[k]);
        if (! elsewhere)
            paths.insert (t.path);
    }
    return paths;
}

void Collection::createPlaylist (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return;

    playlists.push_back ({ trimmed, {} });
    bump();
}

void Collection::renamePlaylist (int n, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty() || n < 0 || n >= (int) playlists.size())
        return;

    playlists[(size_t) n].name = trimmed;
    bump();
}

void Collection::deletePlaylist (int n)
{
    if (n < 0 || n >= (int) playlists.size())
        return;

    playlists.erase (playlists.begin() + n);
    bump();
}

void Collection::rescanFolders()
{
    // An explicit rescan wants the full results, so earlier marks are lifted first.
    for (const auto& folder : musicFolders)
        droppedScans.erase (folder);
    worker->addAll (Worker::Scan, musicFolders);
    // Nothing that is saved has changed, so the counter moves without bump and no save is
    // scheduled.
    ++changeCounter;
}

void Collection::queueAnalysis (const juce::StringArray& paths)
{
    worker->addAll (Worker::Analyse, paths, [this] (const juce::String& path) { return indexByPath.count (path) > 0; });
    // Advances by the number of paths requested, whether or not they are in the collection.
    changeCounter += paths.size();
}

void Collection::scanFinished (const juce::String& folder, const juce::Array<juce::File>& files)
{
    // erase both tests and clears the mark, so it affects one result. Files still covered by a
    // remaining music folder are kept even then.
    if (droppedScans.erase (folder) > 0)
    {
        juce::Array<juce::File> wanted;
        for (const auto& f : files)
            if (isUnderAnyMusicFolder (f.getFullPathName()))
                wanted.add (f);
        addFiles (wanted);
        return;
    }

    addFiles (files);
}

void Collection::tagsFinished (const juce::String& path, const TrackTags& tags)
{
    auto* t = findMutable (path);
    if (t == nullptr)
        return;

    t->title = tags.title;
    t->artist = tags.artist;
    t->album = tags.album;
    t->genre = tags.genre;
    // NaN, infinite and negative durations become 0. Such a track is not queued for analysis
    // below, and if still unanalyzed at the next start it has its tags read again.
    t->duration = std::isfinite (tags.duration) && tags.duration > 0.0 ? tags.duration : 0.0;

    if (! t->analyzed && t->duration > 0.0)
        worker->add (Worker::Analyse, path);

    bump();
}
} // namespace zuv
