// Times the browser's row model on generated collections of 10k, 50k and 100k records: a search
// typed key by key, a title sort, a Match re-sort after the reference moved, a rebuild after
// 0.1 % of the records changed, carrying a selection of every other row across a rebuild, and
// the share of the message thread that 100 counter-driven refreshes of a title-sorted view take
// while 0.1 % of the records change before each (as during a scan). At 10k it races a rebuild
// written literally from the table's description (keys and lookups in every comparison, search
// texts lower-cased per keystroke, the selection restored by list search and range insertion)
// and prints the ratios (ours, at 10k, each once: the rebuild after a change also title-sorted,
// where ours places only the changed rows). Then the browser panel over a processor holding the
// 100k records paints one page of its table, 40 rows of all ten columns with match bars and
// energy meters, into an image, as a share of a 60 Hz frame. The last line is the 100k result.
#include "BenchSupport.h"
#include "app/QuibeProcessor.h"
#include "autodj/Match.h"
#include "browser/BrowserPanel.h"
#include "browser/NaturalOrder.h"
#include "browser/RowSelection.h"
#include "browser/SearchTerms.h"
#include "browser/TrackRows.h"
#include "library/Collection.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using zuv::bench::median;
using zuv::bench::msSince;

namespace
{
using Clock = std::chrono::steady_clock;
const juce::SparseSet<int> noSelection;

template <typename F> double timeMs (F&& f)
{
    const auto start = Clock::now();
    f();
    return msSince (start);
}

const char* const kWords[] = { "deep",  "dark",  "house",   "night",  "drive",   "dub",  "acid",  "techno", "sun",    "rise",
                               "dream", "heart", "dance",   "desert", "horizon", "echo", "pulse", "delta",  "hold",   "home",
                               "tide",  "dawn",  "machine", "soul",   "deeper",  "haze", "dusk",  "static", "velvet", "orbit" };

juce::String words (std::mt19937& rng, int count)
{
    juce::String s;
    for (int i = 0; i < count; ++i)
        s << (i > 0 ? " " : "") << kWords[rng() % std::size (kWords)];
    return s;
}

/** Fills a collection with generated, analysed records. */
void generate (zuv::Collection& collection, int count)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int i = 0; i < count; ++i)
    {
        zuv::TrackEntry t;
        t.artist = "DJ " + words (rng, 1).toUpperCase() + " " + juce::String (i % 977);
        t.title = words (rng, 2 + (int) (rng() % 2)) + (rng() % 3 == 0 ? " (Extended Mix)" : "") + " " + juce::String (i % 50);
        t.album = words (rng, 1) + " EP " + juce::String (i % 131);
        t.genre = rng() % 2 ? "Techno" : "Deep House";
        t.path = "/Music/" + t.artist + "/" + t.album + "/" + juce::String (i) + " - " + t.title + ".mp3";
        t.duration = 180.0 + unit (rng) * 300.0;
        t.analyzed = true;
        t.bpm = 118.0 + unit (rng) * 20.0;
        t.key = (int) (rng() % 24);
        t.energy = 1 + (int) (rng() % 10);
        collection.addLoadedTrack (t);
    }
}

/** Changes 0.1 % of the records as the worker's results would: half get new tags, half a new
    analysis. */
void changeSome (zuv::Collection& collection, std::mt19937& rng)
{
    auto& tracks = collection.tracks;
    const auto n = std::max<size_t> (1, tracks.size() / 1000);
    for (size_t k = 0; k < n; ++k)
    {
        auto& t = tracks[rng() % tracks.size()];
        if (k % 2 == 0)
            t.title = words (rng, 3);
        else
            t.bpm = 118.0 + (double) (rng() % 2000) / 100.0;
        ++collection.changeCounter;
    }
}

//==============================================================================
/** The rebuild as the table's description reads, for the race: rows refilled, every row looked
    up and its search text lower-cased on every rebuild, the sort key worked out (two lookups) in
    every comparison, the selection read row by row and restored by searching the remembered list
    for every row and adding one range per row. */
class LiteralRows
{
public:
    explicit LiteralRows (const zuv::Collection& c)
        : collection (c)
    {
    }

    juce::String search;
    int sortColumnId = 0;
    bool forwards = true;
    zuv::MatchReference reference;
    juce::SparseSet<int> selected;
    std::vector<juce::String> rows;

    void rebuild()
    {
        juce::StringArray remembered;
        for (int i = 0; i < selected.size(); ++i)
            if (selected[i] < (int) rows.size())
                remembered.add (rows[(size_t) selected[i]]);

        rows.clear();
        for (const auto& t : collection.tracks)
            rows.push_back (t.path);

        const auto terms = zuv::search::terms (search);
        if (! terms.empty())
        {
            std::vector<juce::String> kept;
            for (const auto& path : rows)
            {
                const auto* t = collection.find (path);
                const auto name = path.fromLastOccurrenceOf ("/", false, false);
                const auto text = t != nullptr
                                      ? (t->title + " " + t->artist + " " + t->album + " " + t->genre + " " + name).toLowerCase()
                                      : name.toLowerCase();
                bool all = true;
                for (const auto& term : terms)
                    all = all && text.contains (juce::String::fromUTF8 (term.data(), (int) term.size()));
                if (all)
                    kept.push_back (path);
            }
            rows = std::move (kept);
        }

        if (sortColumnId > 1)
            std::stable_sort (rows.begin(), rows.end(),
                              [this] (const juce::String& a, const juce::String& b)
                              {
                                  const int c = compare (a, b);
                                  return forwards ? c < 0 : c > 0;
                              });

        selected.clear();
        for (int i = 0; i < (int) rows.size(); ++i)
            if (remembered.contains (rows[(size_t) i]))
                selected.addRange ({ i, i + 1 });
    }

private:
    int compare (const juce::String& pathA, const juce::String& pathB) const
    {
        const auto* a = collection.find (pathA);
        const auto* b = collection.find (pathB);
        if (sortColumnId == zuv::trackcolumn::title)
            return a->title.toLowerCase().compareNatural (b->title.toLowerCase());

        const auto number = [this] (const zuv::TrackEntry* t)
        { return reference.valid && t->analyzed ? -zuv::match::score (reference.key, reference.bpm, t->key, t->bpm) : 1.0; };
        const double x = number (a), y = number (b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }

    const zuv::Collection& collection;
};

//==============================================================================
struct Figures
{
    double filter = 0, sort = 0, matchResort = 0, changeRebuild = 0, restore = 0, scanDuty = 0;
};

const char* const kKeystrokes[] = { "d", "de", "dee", "deep", "deep ", "deep h" };

juce::SparseSet<int> everyOtherRow (int rows)
{
    std::vector<int> r;
    for (int i = 0; i < rows; i += 2)
        r.push_back (i);
    return zuv::selection::fromSortedRows (r);
}

Figures run (zuv::Collection& collection)
{
    Figures f;
    // The message thread's clock as the row model sees it: between refreshes it jumps ahead by
    // the refresh period, during a call it runs with real time.
    double virtualMs = 0.0;
    auto callStart = Clock::now();
    const auto simulatedClock = [&] { return virtualMs + msSince (callStart); };

    // Title sorts with keys made afresh, each on a row model of its own.
    std::vector<double> sorts;
    for (int i = 0; i < 3; ++i)
    {
        zuv::TrackRows cold (collection);
        cold.rebuild (noSelection);
        sorts.push_back (timeMs ([&] { cold.setSort (zuv::trackcolumn::title, true, noSelection); }));
    }
    f.sort = median (sorts);

    zuv::TrackRows rows (collection, simulatedClock);
    rows.rebuild (noSelection);

    // Typing a search, key by key, unsorted: the slowest keystroke.
    for (int round = 0; round < 3; ++round)
    {
        for (const auto* text : kKeystrokes)
            f.filter = std::max (f.filter, timeMs ([&] { rows.setSearchText (text, noSelection); }));
        rows.setSearchText ({}, noSelection);
    }

    // Sorted by Match, the reference moves by more than the threshold each time.
    rows.setMatchReference ({ true, 4, 124.0 }, noSelection);
    rows.setSort (zuv::trackcolumn::match, true, noSelection);
    std::vector<double> resorts;
    for (int i = 1; i <= 9; ++i)
        resorts.push_back (timeMs ([&] { rows.setMatchReference ({ true, 4 + i % 3, 124.0 + 0.5 * i }, noSelection); }));
    f.matchResort = median (resorts);

    // 0.1 % of the records changed, unsorted and no search.
    std::mt19937 rng (99);
    rows.setSort (0, true, noSelection);
    std::vector<double> changes;
    for (int i = 0; i < 9; ++i)
    {
        changeSome (collection, rng);
        virtualMs += 1000.0;
        callStart = Clock::now();
        changes.push_back (timeMs (
            [&]
            {
                if (rows.refresh (noSelection).change != zuv::TrackRows::Change::rows)
                    std::fprintf (stderr, "refresh did not rebuild\n");
            }));
    }
    f.changeRebuild = median (changes);

    // Every other row selected, carried across a rebuild that changes nothing else.
    const auto half = everyOtherRow (rows.size());
    std::vector<double> restores;
    for (int i = 0; i < 5; ++i)
        restores.push_back (timeMs (
            [&]
            {
                const auto update = rows.setSearchText ({}, half);
                if (update.selection.getNumRanges() != half.getNumRanges())
                    std::fprintf (stderr, "restore lost rows\n");
            }));
    f.restore = median (restores);

    // A scan: ten refreshes a second, each after 0.1 % of the records changed, title-sorted.
    rows.setSort (zuv::trackcolumn::title, true, noSelection);
    double busyMs = 0.0;
    int rebuilt = 0;
    constexpr int refreshes = 100;
    constexpr double periodMs = 100.0;
    virtualMs += 1000.0;
    const double scanStartMs = virtualMs;
    for (int i = 0; i < refreshes; ++i)
    {
        changeSome (collection, rng);
        virtualMs += periodMs;
        callStart = Clock::now();
        const double ms = timeMs ([&] { rebuilt += rows.refresh (noSelection).change == zuv::TrackRows::Change::rows ? 1 : 0; });
        virtualMs += ms;
        busyMs += ms;
    }
    f.scanDuty = 100.0 * busyMs / (virtualMs - scanStartMs);
    std::printf ("      scan: %d of %d refreshes rebuilt, %.1f ms busy\n", rebuilt, refreshes, busyMs);
    return f;
}

void race (zuv::Collection& collection)
{
    LiteralRows literal (collection);
    // A clock that jumps ahead before each refresh, so that none waits for the one before.
    double virtualMs = 0.0;
    auto callStart = Clock::now();
    zuv::TrackRows ours (collection, [&] { return virtualMs + msSince (callStart); });
    const auto refreshOurs = [&]
    {
        virtualMs += 1000.0;
        callStart = Clock::now();
        return timeMs (
            [&]
            {
                if (ours.refresh (noSelection).change != zuv::TrackRows::Change::rows)
                    std::fprintf (stderr, "refresh did not rebuild\n");
            });
    };
    ours.rebuild (noSelection);
    literal.rebuild();

    const auto ratio = [] (const char* what, double literalMs, double oursMs)
    {
        std::printf ("   race 10k %-15s literal %9.2f ms  ours %7.3f ms  ratio %7.1f\n", what, literalMs, oursMs,
                     literalMs / std::max (oursMs, 1.0e-3));
    };

    double lf = 0, of = 0;
    for (const auto* text : kKeystrokes)
    {
        literal.search = text;
        lf = std::max (lf, timeMs ([&] { literal.rebuild(); }));
        of = std::max (of, timeMs ([&] { ours.setSearchText (text, noSelection); }));
    }
    literal.search = {};
    literal.rebuild();
    ours.setSearchText ({}, noSelection);
    ratio ("filter", lf, of);

    literal.sortColumnId = zuv::trackcolumn::title;
    ratio ("title sort", timeMs ([&] { literal.rebuild(); }),
           timeMs ([&] { ours.setSort (zuv::trackcolumn::title, true, noSelection); }));

    literal.sortColumnId = zuv::trackcolumn::match;
    literal.reference = { true, 4, 124.0 };
    literal.rebuild();
    ours.setMatchReference ({ true, 4, 124.0 }, noSelection);
    ours.setSort (zuv::trackcolumn::match, true, noSelection);
    literal.reference = { true, 4, 125.0 };
    ratio ("match re-sort", timeMs ([&] { literal.rebuild(); }),
           timeMs (
               [&] {
                   ours.setMatchReference ({ true, 4, 125.0 }, noSelection);
               }));

    std::mt19937 rng (5);
    literal.sortColumnId = 0;
    literal.rebuild();
    ours.setSort (0, true, noSelection);
    changeSome (collection, rng);
    ratio ("change rebuild", timeMs ([&] { literal.rebuild(); }), refreshOurs());

    literal.sortColumnId = zuv::trackcolumn::title;
    literal.rebuild();
    ours.setSort (zuv::trackcolumn::title, true, noSelection);
    changeSome (collection, rng);
    ratio ("sorted change", timeMs ([&] { literal.rebuild(); }), refreshOurs());

    literal.sortColumnId = 0;
    literal.rebuild();
    ours.setSort (0, true, noSelection);
    const auto half = everyOtherRow ((int) literal.rows.size());
    literal.selected = half;
    const double literalRestore = timeMs ([&] { literal.rebuild(); });
    ratio ("restore", literalRestore, timeMs ([&] { ours.setSearchText ({}, half); }));
}
//==============================================================================
/** One page of the table painted into an image: the median of 31 paints after a warm-up, in ms.
    The panel is tall enough for 40 rows; the reference sorts nothing and holds a match
    reference, so every row draws its bar. */
double pagePaintMs()
{
    constexpr int kPageRows = 40;
    QuibeProcessor processor;
    generate (processor.collection, 100000);

    zuv::BrowserPanel panel (processor);
    // Rows 22 px, the header 28, the outline 1 on each side; the panel adds its margins and top bar.
    const int tableHeight = kPageRows * 22 + 28 + 2;
    panel.setSize (1484, tableHeight + 8 + 28 + 6 + 8);
    panel.setVisible (true);
    panel.refresh();
    panel.setMatchReference (true, 4, 124.0);
    auto& table = panel.table;
    if (panel.trackRows().size() != 100000 || table.getHeight() != tableHeight)
        std::fprintf (stderr, "page set-up: %d rows, table %d px\n", panel.trackRows().size(), table.getHeight());

    juce::Image page (juce::Image::ARGB, table.getWidth(), table.getHeight(), true);
    std::vector<double> paints;
    for (int i = 0; i < 36; ++i)
    {
        // A page further down each time, so no paint reuses the last one's rows.
        table.getViewport()->setViewPosition (0, (i * 997 % 2000) * kPageRows * 22);
        juce::Graphics g (page);
        const double ms = timeMs ([&] { table.paintEntireComponent (g, false); });
        if (i >= 5)
            paints.push_back (ms);
    }
    return median (paints);
}
} // namespace

int main()
{
    const auto folder = zuv::bench::isolateHome ("browser");

    const juce::ScopedJuceInitialiser_GUI juce;

    Figures last;
    for (const int count : { 10000, 50000, 100000 })
    {
        // The collection's file lies in a folder that is never made, so the save at the end
        // fails quickly instead of writing 100k records.
        zuv::Collection::Jobs jobs;
        jobs.scan = [] (const juce::File&) { return juce::Array<juce::File>(); };
        zuv::Collection collection (folder.getChildFile ("absent").getChildFile ("collection.xml"), jobs);
        generate (collection, count);

        if (count == 10000)
            race (collection);

        last = run (collection);
        std::printf ("%6d records: filter %.2f ms (budget 20 at 100k), title sort %.2f ms (80), match re-sort %.2f ms (15), "
                     "change rebuild %.2f ms (10), restore %.2f ms (10), scan duty %.1f %% (25)\n",
                     count, last.filter, last.sort, last.matchResort, last.changeRebuild, last.restore, last.scanDuty);
    }

    const double pageMs = pagePaintMs();
    std::printf ("100000 records: one page of 40 rows painted in %.2f ms (budget 4), %.1f %% of a 60 Hz frame\n", pageMs,
                 100.0 * pageMs / (1000.0 / 60.0));

    folder.deleteRecursively();
    std::printf ("browser: filter_ms=%.2f sort_ms=%.2f match_resort_ms=%.2f change_rebuild_ms=%.2f restore_ms=%.2f "
                 "scan_duty_pct=%.1f page_paint_ms=%.2f\n",
                 last.filter, last.sort, last.matchResort, last.changeRebuild, last.restore, last.scanDuty, pageMs);
    return 0;
}
