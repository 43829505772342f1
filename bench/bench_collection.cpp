// Times the collection's file load and save, queueing every track for analysis and removing a
// tenth of the tracks, for generated collections of 10k and 100k tracks. Prints each figure
// against its budget; the last line is the 100k result.
#include "BenchSupport.h"
#include "common/AtomicFile.h"
#include "library/Collection.h"
#include "library/CollectionFile.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

namespace
{
// Reads the steady clock, which never jumps back, so a change of the system time during a run
// cannot distort a figure.
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Builds a collection in memory without touching the disk. The seed is fixed, so two calls with
// the same count and root give the same contents, and run and runReference work on equal data. The
// count must be above zero, because the playlists take a remainder by it.
zuv::collectionfile::Contents generate (int count, const juce::String& root)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    zuv::collectionfile::Contents c;
    c.folders.add (root);

    for (int i = 0; i < count; ++i)
    {
        zuv::TrackEntry t;
        // The index in the file name keeps every path distinct although artists and albums repeat:
        // track 1000 falls under Artist 23 and Album 83. Playlists and removal refer to tracks by
        // path, so duplicates would upset the counts.
        t.path = root + "/Artist " + juce::String (i % 977) + "/Album " + juce::String (i % 131) + "/" + juce::String (i)
                 + " - Some Track Title (Extended Mix).mp3";
        t.title = "Some Track Title " + juce::String (i);
        t.artist = "Artist " + juce::String (i % 977);
        t.album = "Album " + juce::String (i % 131);
        t.genre = "Techno";
        t.duration = 180.0 + unit (rng) * 300.0;
        t.analyzed = true;
        t.bpm = 118.0 + unit (rng) * 20.0;
        t.firstBeat = unit (rng);
        t.phraseStart = unit (rng) * 30.0;
        t.kickStart = unit (rng) * 30.0;
        t.kickEnd = 150.0 + unit (rng) * 100.0;
        // Six sections about 32 seconds apart. The random offset stays below one second, so the
        // starts always ascend.
        for (int s = 0; s < 6; ++s)
            t.sections.push_back ({ s * 32.0 + unit (rng), (int32_t) s });
        t.key = i % 24;
        t.energy = 1 + i % 10;
        t.gain = (float) (unit (rng) * 6.0 - 3.0);
        t.cue = unit (rng) * 10.0;
        t.hotcues[0] = 12.5;
        t.hotcues[3] = 64.25;
        t.playCount = i % 7;
        t.added = 1700000000000LL + i;
        c.tracks.push_back (std::move (t));
    }

    for (int p = 0; p < 20; ++p)
    {
        zuv::Playlist list;
        list.name = "Playlist " + juce::String (p);
        for (int k = 0; k < 500; ++k)
            list.paths.add (c.tracks[(size_t) ((p * 7919 + k * 104729) % count)].path);
        // The stride scatters a list over the whole collection: with 10,000 tracks, p = 1 and k =
        // 1 give 112648 % 10000 = 2648. It shares no factor with either count used here, so no
        // track comes twice in a list. The largest sum is about 52 million, which fits an int.
        c.playlists.push_back (std::move (list));
    }

    return c;
}

struct Figures
{
    double load = 0, save = 0, queue = 0, remove = 0;
};

// Measures the four steps in turn on one collection, each starting from the state the step before
// left. Generating and writing the input file happens before the first clock starts.
Figures run (int count, const juce::File& folder)
{
    const auto file = folder.getChildFile ("collection-" + juce::String (count) + ".xml");
    const auto contents = generate (count, folder.getChildFile ("Music").getFullPathName());
    zuv::atomicfile::replace (file, zuv::collectionfile::toXml (contents.folders, contents.tracks, contents.playlists));

    // The worker is kept busy with one job so the measured calls do not race it for the lock.
    zuv::Collection::Jobs jobs;
    jobs.scan = [] (const juce::File&) { return juce::Array<juce::File>(); };
    jobs.analyse = [] (const juce::File&, const std::atomic<bool>& cancel)
    {
        // Returns only once cancel is set, so a job that has begun does not finish by itself and
        // move the worker on to the next track.
        while (! cancel)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return zuv::analysis::Result {};
    };

    Figures f;
    auto start = std::chrono::steady_clock::now();
    // Construction is the load being timed: the tracks are counted straight after it, with no wait
    // in between.
    zuv::Collection collection (file, jobs);
    f.load = secondsSince (start);

    if ((int) collection.tracks.size() != count)
        std::fprintf (stderr, "loaded %d of %d tracks\n", (int) collection.tracks.size(), count);

    // Changes one track before the clock starts, so saveNow has an edit to write and the edit
    // itself is not counted.
    collection.setGrid (collection.tracks.front().path, 125.0, 0.1);
    start = std::chrono::steady_clock::now();
    collection.saveNow();
    f.save = secondsSince (start);

    // The paths are copied out first, so neither the queueing nor the removal figure includes
    // gathering them.
    juce::StringArray all;
    for (const auto& t : collection.tracks)
        all.add (t.path);

    start = std::chrono::steady_clock::now();
    collection.queueAnalysis (all);
    f.queue = secondsSince (start);

    juce::StringArray tenth;
    // Takes indices 0, 10, 20 and so on, which spreads the removals over the whole collection
    // instead of cutting one block. From 10,000 tracks 1,000 go and 9,000 must remain.
    for (int i = 0; i < count; i += 10)
        tenth.add (all[i]);

    start = std::chrono::steady_clock::now();
    collection.removeTracks (tenth);
    f.remove = secondsSince (start);

    if ((int) collection.tracks.size() != count - tenth.size())
        std::fprintf (stderr, "removal left %d tracks\n", (int) collection.tracks.size());

    file.deleteFile();
    return f;
}
} // namespace

/** The framework's own way, as a reference: parse the file into an XmlElement tree, and build
    and write a tree by appending children one by one. */
struct Reference
{
    double parse = 0, write = 0;
};

Reference runReference (int count, const juce::File& folder)
{
    const auto file = folder.getChildFile ("reference-" + juce::String (count) + ".xml");
    const auto contents = generate (count, folder.getChildFile ("Music").getFullPathName());
    zuv::atomicfile::replace (file, zuv::collectionfile::toXml (contents.folders, contents.tracks, contents.playlists));

    Reference r;
    auto start = std::chrono::steady_clock::now();
    auto parsed = juce::parseXML (file);
    r.parse = secondsSince (start);
    if (parsed == nullptr)
        std::fprintf (stderr, "reference parse failed\n");

    // Building the tree and writing it are timed together. The tree carries track attributes only,
    // without sections, hot cues, energy or playlists, so it holds less than the contents given to
    // toXml.
    start = std::chrono::steady_clock::now();
    juce::XmlElement root ("QuibeCollection");
    root.setAttribute ("version", "1");
    auto* tracks = root.createNewChildElement ("Tracks");
    for (const auto& t : contents.tracks)
    {
        auto* e = tracks->createNewChildElement ("Track");
        e->setAttribute ("path", t.path);
        e->setAttribute ("title", t.title);
        e->setAttribute ("artist", t.artist);
        e->setAttribute ("album", t.album);
        e->setAttribute ("genre", t.genre);
        e->setAttribute ("duration", t.duration);
        e->setAttribute ("analyzed", t.analyzed ? "1" : "0");
        e->setAttribute ("analysisVersion", 7);
        e->setAttribute ("bpm", t.bpm);
        e->setAttribute ("firstBeat", t.firstBeat);
        e->setAttribute ("phraseStart", t.phraseStart);
        e->setAttribute ("kickStart", t.kickStart);
        e->setAttribute ("kickEnd", t.kickEnd);
        e->setAttribute ("key", t.key);
        e->setAttribute ("gain", (double) t.gain);
        e->setAttribute ("cue", t.cue);
        e->setAttribute ("playCount", t.playCount);
        // Passed as text because the value, about 1.7 trillion, does not fit a 32-bit int.
        e->setAttribute ("added", juce::String (t.added));
    }
    root.writeTo (file);
    r.write = secondsSince (start);
    file.deleteFile();
    return r;
}

int main()
{
    const auto folder = zuv::bench::isolateHome ("collection");

    // Must outlive each Collection; those are local to run and are gone before this is destroyed.
    const juce::ScopedJuceInitialiser_GUI juce;

    // Overwritten on each pass, so the summary after the loop shows 100k only because that count
    // comes last in the list.
    Figures last;
    for (const int count : { 10000, 100000 })
    {
        last = run (count, folder);
        std::printf ("%6d tracks: load %.3f s (budget 1.0 at 100k), save %.3f s (1.5), queue %.4f s (0.1), remove %.4f "
                     "s (0.3)\n",
                     count, last.load, last.save, last.queue, last.remove);

        if (count == 10000)
        {
            // Appending children to the framework's tree is quadratic, so it runs at 10k only.
            const auto ref = runReference (count, folder);
            // The factors are our time divided by the framework's, so below 1 means ours is
            // faster: 0.05 s against 0.10 s prints x0.50.
            std::printf ("%6d tracks: framework parse %.3f s (ours x%.2f), framework tree build+write %.3f s (ours x%.2f)\n",
                         count, ref.parse, last.load / ref.parse, ref.write, last.save / ref.write);
        }
    }

    // Each figure is divided by its budget, so 1.00 is the limit: a save of 0.75 s prints x0.50.
    // Going over is only printed and does not change the exit code.
    std::printf ("100k against budget: load x%.2f save x%.2f queue x%.2f remove x%.2f\n", last.load / 1.0, last.save / 1.5,
                 last.queue / 0.1, last.remove / 0.3);
    std::printf ("collection: load_s=%.3f save_s=%.3f queue_s=%.4f remove_s=%.4f\n", last.load, last.save, last.queue,
                 last.remove);

    folder.deleteRecursively();
    return 0;
}
