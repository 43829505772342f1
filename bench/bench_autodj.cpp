// The Auto DJ's next-track choice, mix planning and step on a real processor in a temporary home:
// a playlist of 10k empty files whose records are all analysed, a set 50 entries in. Times the
// scored choice (SMART and JOURNEY, the worse counts), IN ORDER, the plan of a mix between two
// realistic tracks, the plan at the most extreme values a record may hold, and 10^5 steps in the
// middle of a BASS SWAP mix against the processor's parameter tree. The scored choice must stat
// every unplayed entry once, so it races a plain loop of one stat per entry over the same files;
// the step races the six parameter writes of its mix curve alone; each in the same run,
// interleaved with its reference. Budgets: choice 30 ms, IN ORDER 0.5 ms, plan 50 us, a step 20 us.
// The last line holds the four figures.

#include "BenchSupport.h"
#include "app/QuibeProcessor.h"
#include "autodj/MixCurves.h"
#include "common/AtomicFile.h"
#include "library/CollectionFile.h"

#include <juce_events/juce_events.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using zuv::bench::median;
using zuv::bench::msSince;

namespace
{
constexpr int kEntries = 10000;
constexpr int kPlayed = 50;
constexpr int kRounds = 9;
constexpr int kTicks = 100000;
constexpr int kTickRounds = 5;
constexpr double kMixStartBeat = 100.0;

/** The sections of a club track of the given length at 126 bpm, in seconds. */
std::vector<zuv::analysis::Section> clubSections (double bar)
{
    return { { 0.0, 0 }, { 16 * bar, 1 }, { 48 * bar, 2 }, { 64 * bar, 3 }, { 72 * bar, 4 }, { 104 * bar, 1 }, { 136 * bar, 5 } };
}

/** The collection file: one analysed record per file and one playlist of all of them. */
void writeCollection (const juce::StringArray& paths)
{
    zuv::collectionfile::Contents c;
    zuv::Playlist set;
    set.name = "Big set";
    const double bar = 4 * 60.0 / 126.0;
    for (int i = 0; i < paths.size(); ++i)
    {
        zuv::TrackEntry t;
        t.path = paths[i];
        t.title = "Track " + juce::String (i);
        t.duration = 360.0;
        t.analyzed = true;
        t.bpm = 118.0 + (i * 7 % 21);
        t.firstBeat = 0.1;
        t.phraseStart = 0.1;
        t.kickStart = 16 * bar;
        t.kickEnd = 136 * bar;
        t.sections = clubSections (bar);
        t.key = i % 24;
        t.energy = 1 + i % 10;
        c.tracks.push_back (std::move (t));
        set.paths.add (paths[i]);
    }
    c.playlists.push_back (std::move (set));

    const auto file = zuv::Collection::defaultFile();
    file.getParentDirectory().createDirectory();
    if (! zuv::atomicfile::replace (file, zuv::collectionfile::toXml (c.folders, c.tracks, c.playlists)))
    {
        std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        std::exit (1);
    }
}

/** A realistic deck record: six minutes at 126 bpm with its analysis. The audio only gives the
    length to the planner, so it is held at a low rate. */
void putTrack (QuibeProcessor& p, int deck, int key)
{
    auto audio = std::make_shared<zuv::TrackAudio>();
    audio->sampleRate = 1000.0;
    audio->buffer.setSize (2, 360 * 1000);
    const double bar = 4 * 60.0 / 126.0;
    auto& info = p.deckInfo[(size_t) deck];
    info.audio = audio;
    info.path = "/deck" + juce::String (deck) + ".wav";
    info.bpm = 126.0;
    info.firstBeat = 0.1;
    info.phraseStart = 0.1;
    info.kickStart = 16 * bar;
    info.kickEnd = 136 * bar;
    info.sections = clubSections (bar);
    info.key = key;
}

/** The plan at the extreme values the collection file lets through: 1000 bpm, a first beat a
    billion seconds away either side, half an hour of audio and two hundred sections, breaks among
    them, in no particular order. The slower of the two, in microseconds. */
double extremePlanUs()
{
    std::vector<zuv::analysis::Section> sections;
    for (int i = 0; i < 200; ++i)
        sections.push_back ({ std::fmod (i * 7.919, 1800.0), i % 3 == 0 ? 1 : (i % 3 == 1 ? 2 : 3) });

    double worst = 0.0;
    for (const double firstBeat : { -1.0e9, 1.0e9 })
    {
        zuv::mixplan::TrackView extreme;
        extreme.bpm = 1000.0;
        extreme.firstBeatSec = firstBeat;
        extreme.phraseStartSec = 1.0e9;
        extreme.kickStartSec = 3.0;
        extreme.kickEndSec = 1790.0;
        extreme.sections = sections;
        extreme.lengthSec = 1800.0;
        extreme.key = 0;

        zuv::mixplan::PlanInput input;
        input.playing = extreme;
        input.incoming = extreme;
        input.playingBeat = zuv::mixplan::beatAt (extreme, 900.0);
        input.playingTempoBpm = 1000.0;
        input.style = zuv::mixplan::BassSwap;

        constexpr int kPlans = 200;
        std::vector<double> rounds;
        double sink = 0.0;
        for (int round = 0; round < kRounds; ++round)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kPlans; ++i)
                sink += zuv::mixplan::planMix (input).mixStartBeat;
            rounds.push_back (1000.0 * msSince (start) / kPlans);
        }
        if (! std::isfinite (sink))
            std::fprintf (stderr, "unexpected: a plan that is not finite\n");
        worst = std::max (worst, median (rounds));
    }
    return worst;
}

/** The reference: one stat per entry, counting the regular files. */
int statLoop (const juce::StringArray& paths)
{
    int regular = 0;
    for (const auto& path : paths)
    {
        struct stat info
        {
        };
        if (::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
            ++regular;
    }
    return regular;
}
} // namespace

int main()
{
    const auto home = zuv::bench::isolateHome ("autodj");
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto music = home.getChildFile ("Music");
    music.createDirectory();
    juce::StringArray paths;
    for (int i = 0; i < kEntries; ++i)
    {
        const auto file = music.getChildFile (juce::String (i).paddedLeft ('0', 5) + " - Some Track Title (Extended Mix).mp3");
        file.create();
        paths.add (file.getFullPathName());
    }
    writeCollection (paths);

    double chooseSmart = 0, chooseJourney = 0, chooseInOrder = 0, stats = 0, planUs = 0, tickUs = 0, writesUs = 0;
    {
        QuibeProcessor p;
        if ((int) p.collection.tracks.size() != kEntries || p.collection.playlists.size() != 1)
        {
            std::fprintf (stderr, "the collection holds %d tracks\n", (int) p.collection.tracks.size());
            return 1;
        }

        auto& dj = p.autoDj;
        dj.playlist = 0;
        for (int i = 0; i < kPlayed; ++i)
            dj.playedEntries.insert (i);
        dj.currentEntry = kPlayed - 1;
        dj.playingDeck = 0;
        putTrack (p, 0, 21);
        putTrack (p, 1, 0);
        p.engines[0].positionSec.store (60.0); // a minute into the playing track

        std::vector<double> smart, journey, inOrder, plain;
        int picks[3] = {};
        int regular = 0;
        for (int round = 0; round < kRounds; ++round)
        {
            auto start = std::chrono::steady_clock::now();
            regular = statLoop (p.collection.playlists[0].paths);
            plain.push_back (msSince (start));

            dj.order = zuv::AutoDj::Smart;
            start = std::chrono::steady_clock::now();
            picks[0] = dj.chooseNext (false);
            smart.push_back (msSince (start));

            dj.order = zuv::AutoDj::Journey;
            start = std::chrono::steady_clock::now();
            picks[1] = dj.chooseNext (false);
            journey.push_back (msSince (start));

            dj.order = zuv::AutoDj::InOrder;
            start = std::chrono::steady_clock::now();
            picks[2] = dj.chooseNext (false);
            inOrder.push_back (msSince (start));
        }
        if (regular != kEntries || picks[0] < kPlayed || picks[1] < kPlayed || picks[2] != kPlayed)
            std::fprintf (stderr, "unexpected: %d regular files, picks %d %d %d\n", regular, picks[0], picks[1], picks[2]);

        chooseSmart = median (smart);
        chooseJourney = median (journey);
        chooseInOrder = median (inOrder);
        stats = median (plain);

        // The plan, AUTO MIX between A minor and C, repeated so the clock's resolution does not count;
        // every other one a skip.
        dj.style = zuv::AutoDj::AutoMix;
        constexpr int kPlans = 2000;
        std::vector<double> plans;
        for (int round = 0; round < kRounds; ++round)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kPlans; ++i)
                dj.plan ((i & 1) == 0);
            plans.push_back (1000.0 * msSince (start) / kPlans);
        }
        planUs = median (plans);
        std::printf ("plan: %s from beat %.0f, incoming at %.0f\n",
                     dj.chosenStyle == zuv::AutoDj::BassSwap ? "BASS SWAP" : "other", dj.mixStartBeat, dj.incomingStartBeat);

        // The step in the middle of a 16-bar BASS SWAP: both decks publish that they play (no audio
        // thread runs), and the playing deck's position sweeps the mix by a hundredth of a beat a
        // step, so every curve value moves. The reference writes the same six values by id.
        dj.style = zuv::AutoDj::BassSwap;
        dj.mixBars = 16;
        dj.chosenStyle = zuv::AutoDj::BassSwap;
        dj.nextEntry = kPlayed;
        dj.ready = true;
        dj.mixStartBeat = kMixStartBeat;
        dj.incomingStartBeat = 32.0;
        p.engines[0].isPlaying.store (true);
        p.engines[1].isPlaying.store (true);
        dj.startMix();
        const auto playing = dj.trackView (0);
        const auto at = [] (int i) { return 0.01 * (i % 6400); }; // 0 .. 64 beats into the mix

        std::vector<double> steps, writes;
        int left = 0;
        for (int round = 0; round < kTickRounds; ++round)
        {
            const int n = kTicks / kTickRounds;
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i)
            {
                p.engines[0].positionSec.store (zuv::mixplan::secondsAtBeat (playing, kMixStartBeat + at (i)));
                dj.tick();
            }
            steps.push_back (1000.0 * msSince (start) / n);
            left += dj.state != zuv::AutoDj::Mixing ? 1 : 0;

            start = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i)
                for (const auto& w : zuv::mixcurves::mixCurve (zuv::mixplan::BassSwap, at (i), 64.0))
                    zuv::setParameterValue (p.parameters, zuv::deckId (w.param, w.side == zuv::mixcurves::Side::incoming ? 1 : 0),
                                            w.value);
            writes.push_back (1000.0 * msSince (start) / n);
        }
        if (left > 0)
            std::fprintf (stderr, "unexpected: the mix ended during the steps\n");
        tickUs = median (steps);
        writesUs = median (writes);
    }

    const double choose = std::max (chooseSmart, chooseJourney);
    std::printf ("%d entries, %d played: one stat per entry %.2f ms\n", kEntries, kPlayed, stats);
    std::printf ("choice: SMART %.2f ms, JOURNEY %.2f ms (%.2f x the stat loop; budget 30 ms)\n", chooseSmart, chooseJourney,
                 choose / stats);
    std::printf ("choice: IN ORDER %.4f ms (budget 0.5 ms); plan %.2f us (budget 50 us)\n", chooseInOrder, planUs);
    std::printf ("step in a mix: %.3f us (%.2f x its six parameter writes alone, %.3f us; %.4f %% of a 33 ms timer tick; "
                 "budget 20 us), %d steps\n",
                 tickUs, tickUs / writesUs, writesUs, 100.0 * tickUs / 33333.0, kTicks);
    std::printf ("plan at the extreme values: %.2f us\n", extremePlanUs());

    home.deleteRecursively();
    std::printf ("autodj: choose_ms=%.3f choose_inorder_ms=%.4f plan_us=%.3f tick_us=%.3f\n", choose, chooseInOrder, planUs,
                 tickUs);
    return 0;
}
