/*
 * Runs the choice of the next playlist entry against real files and checks both the chosen
 * position and how many files were looked at to get there. The fixture builds one playlist that
 * mixes unusable entries with five real files, and a map of records keyed by the same path
 * strings. The table-driven tests hand the chooser a lookup into that map and a usability check
 * that counts its calls. The energy curve needs no files, so it is tested on plain numbers without
 * the fixture. Every position in the tables is an index into the fixture's playlist, and -1 means
 * that nothing was chosen.
 */
#include "autodj/NextTrack.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace nexttrack = zuv::nexttrack;
using nexttrack::Order;

namespace
{
// Key numbers as records and requests hold them; -1, used further down, stands for an unknown key.
constexpr int C = 0, G = 7, Fs = 6, Am = 21;

/** A playlist in a temporary folder with every kind of entry the choice must cope with. */
class NextTrackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto root = folder.path();
        std::filesystem::create_directory (root / "folder");
        // A FIFO exists under its name but is not a regular file, and opening one to read can
        // block until a writer appears. mkfifo returns 0 on success.
        ASSERT_EQ (::mkfifo ((root / "fifo.wav").c_str(), 0600), 0);
        // One byte each makes these regular files that are not empty. The temporary stream closes
        // at the end of the statement, so the files are complete before any check.
        for (const char* name : { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "relative.wav" })
            std::ofstream (root / name).put ('x');

        // Worked out against the working directory of the test process, so the entry resolves only
        // while nothing changes that directory.
        const auto relative = std::filesystem::relative (root / "relative.wav", std::filesystem::current_path());
        ASSERT_TRUE (std::filesystem::is_regular_file (relative)); // the file is there, only the path is relative

        // 0 missing, 1 a folder, 2 a FIFO, 3 relative, 4 a, 5 b, 6 c, 7 d, 8 b again, 9 e.
        for (const auto& p : { path ("missing.wav"), path ("folder"), path ("fifo.wav"), juce::String (relative.string()),
                               path ("a.wav"), path ("b.wav"), path ("c.wav"), path ("d.wav"), path ("b.wav"), path ("e.wav") })
            paths.add (p);

        // The analysed energies run from 3 to 9. The third record matches the first in key and
        // tempo and ties for the highest energy, so it would win several cases if its missing
        // analysis were ignored. Entries 0 to 3 get no record at all.
        record ("a.wav", C, 120.0, 3);
        record ("b.wav", G, 122.0, 5);
        record ("c.wav", C, 120.0, 9, false); // in the collection, not analysed
        record ("d.wav", Fs, 120.0, 9);
        record ("e.wav", Am, 121.0, 7);
    }

    // Playlist entries and record keys both come from here, so a lookup by playlist entry compares
    // identical strings.
    juce::String path (const char* name) const { return juce::String ((folder.path() / name).string()); }

    // Creates the record or overwrites the one already under that path. Both playlist entries of
    // b.wav share a single record.
    void record (const char* name, int key, double bpm, int energy, bool analyzed = true)
    {
        auto& r = records[path (name)];
        r.path = path (name);
        r.analyzed = analyzed;
        r.key = key;
        r.bpm = bpm;
        r.energy = energy;
    }

    zuv::test::TempFolder folder;
    // The order of entries matters: current, played and the expected results refer to it by index.
    juce::StringArray paths;
    std::map<juce::String, zuv::TrackEntry> records;
};
} // namespace

TEST_F (NextTrackTest, EveryOrder)
{
    // The same records with no energy rated, for the energy orders without energies.
    auto unrated = records;
    // An energy of 0 counts as not rated. Key, tempo and analysis state stay as they were, so only
    // the energy part of the choice drops out.
    for (auto& entry : unrated)
        entry.second.energy = 0;

    bool withEnergies = true;
    // Captures by reference, so switching withEnergies between cases changes which map the same
    // function reads. A path without a record gives null.
    const nexttrack::FindRecord find = [&] (const juce::String& p) -> const zuv::TrackEntry*
    {
        // Has to stay a reference: the pointer returned below leads into the map itself and would
        // dangle if this were a copy.
        const auto& held = withEnergies ? records : unrated;
        const auto found = held.find (p);
        return found != held.end() ? &found->second : nullptr;
    };

    int stats = 0;
    // Wraps the real check, so the answers are the true ones while each file looked at is counted.
    // A chooser that checks entries it could have skipped picks the same entry but fails on the
    // count.
    const nexttrack::UsableTest counted = [&] (const juce::String& p)
    {
        ++stats;
        return nexttrack::isUsableEntry (p);
    };

    // The expected count belongs to the result: it shows which entries were ruled out before their
    // files were touched.
    struct Case
    {
        const char* what;
        Order order;
        bool first, energies;
        int current;
        std::set<int> played;
        int refKey;
        double refBpm;
        int expected, stats;
    };
    // In order from the start, entries 0 to 3 fail and 4 passes, which makes 5 checks. Smart with
    // only 4 played checks the nine others. The journey case has 3 of 10 played: progress is 3 /
    // 9, the target 3 + 6 x 0.333 / 0.7 = 5.86, and among the entries left energy 5 at position 8
    // is nearer than 7 or 9. With 4 and 9 played and 9 current, the search wraps round and meets
    // b.wav at 5 before its twin at 8.
    const Case cases[] = {
        // Missing, folder, FIFO and relative entries are passed over with one stat each.
        { "in order, first: past every unusable entry", Order::InOrder, true, true, -1, {}, C, 120, 4, 5 },
        { "in order from the current entry", Order::InOrder, false, true, 4, { 4 }, C, 120, 5, 1 },
        { "in order, played entries cost no stat", Order::InOrder, true, true, -1, { 4, 5 }, C, 120, 6, 5 },
        { "in order, no current entry starts at 0", Order::InOrder, false, true, -1, {}, C, 120, 4, 5 },
        { "in order never wraps", Order::InOrder, false, true, 9, { 9 }, C, 120, -1, 0 },
        { "in order past the end", Order::InOrder, false, true, 42, {}, C, 120, -1, 0 },
        { "smart, first: the first usable entry, not the best match", Order::Smart, true, true, -1, {}, Fs, 120, 4, 5 },
        { "smart: A minor fits C best", Order::Smart, false, true, 4, { 4 }, C, 120, 9, 9 },
        { "smart: the unanalysed C track scores as unknown", Order::Smart, false, true, 4, { 4, 8, 9 }, C, 120, 5, 7 },
        { "smart: of equal scores the first after current", Order::Smart, false, true, 9, { 4, 9 }, C, 120, 5, 8 },
        { "smart: a duplicate is its own entry", Order::Smart, false, true, 5, { 4, 5, 9 }, C, 120, 8, 7 },
        { "smart: nothing left", Order::Smart, false, true, 9, { 4, 5, 6, 7, 8, 9 }, C, 120, -1, 4 },
        { "peak time, first: the energy decides", Order::PeakTime, true, true, -1, {}, C, 120, 7, 10 },
        { "warm-up, first: the lowest energy", Order::WarmUp, true, true, -1, {}, Fs, 120, 4, 10 },
        { "journey a third in aims at 5.9", Order::Journey, false, true, 6, { 4, 5, 6 }, -1, 0, 8, 7 },
        { "warm-up without energies, first: the first usable", Order::WarmUp, true, false, -1, {}, Fs, 120, 4, 10 },
        { "journey without energies scores like smart", Order::Journey, false, false, 4, { 4 }, C, 120, 9, 9 },
        { "peak time without energies scores like smart", Order::PeakTime, false, false, 4, { 4, 8, 9 }, C, 120, 5, 7 },
    };

    for (const auto& c : cases)
    {
        // A fresh request for each case, so no field carries over from the one before.
        nexttrack::Request request;
        request.order = c.order;
        request.first = c.first;
        request.current = c.current;
        request.referenceKey = c.refKey;
        request.referenceBpm = c.refBpm;
        withEnergies = c.energies;
        // The counter is shared by all cases and must be back at zero before the call; the count
        // is compared after the choice has run.
        stats = 0;
        EXPECT_EQ (nexttrack::chooseNext (paths, c.played, request, find, counted), c.expected) << c.what;
        EXPECT_EQ (stats, c.stats) << c.what;
    }

    // An empty playlist has nothing in any order.
    for (const auto order : { Order::InOrder, Order::Smart, Order::WarmUp, Order::Journey, Order::PeakTime })
        for (const bool first : { true, false })
        {
            // The current entry keeps its default here and the usability check is left out of the
            // call, so the chooser's default arguments are exercised too.
            nexttrack::Request request;
            request.order = order;
            request.first = first;
            EXPECT_EQ (nexttrack::chooseNext ({}, {}, request, find), -1);
        }
}

TEST_F (NextTrackTest, UsableEntries)
{
    struct Case
    {
        juce::String path;
        bool usable;
    };
    // The device file exists but is not a regular file. The last path goes through the folder and
    // back out, so an absolute path is accepted without being in its shortest form.
    const Case cases[] = {
        { path ("a.wav"), true },
        { path ("missing.wav"), false },
        { path ("folder"), false },
        { path ("fifo.wav"), false },
        { paths[3], false },
        { "/dev/null", false },
        { {}, false },
        { path ("folder") + "/../a.wav", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nexttrack::isUsableEntry (c.path), c.usable) << c.path;
}

TEST (NextTrackEnergy, TargetOverTheSet)
{
    // A span of 6, so half way up is 6.0 and a result can be worked out in the head.
    const nexttrack::EnergyRange threeToNine { 3, 9 };
    struct Case
    {
        const char* what;
        Order order;
        nexttrack::EnergyRange range;
        double progress, expected;
    };
    // Warm-up rises in a straight line: 4 played of 9 is 4 / 8 = 0.5, and 3 + 0.5 x 6 = 6. The
    // first choice counts as progress 0 whatever has been played. The journey climbs to the top at
    // 0.7, so 0.35 is half way up, and then falls back to the middle by 1.0. A target of 0 means
    // that there is none.
    const Case cases[] = {
        { "warm-up with 4 of 9 played", Order::WarmUp, threeToNine, nexttrack::setProgress (false, 4, 9), 6.0 },
        { "warm-up opens at the lowest", Order::WarmUp, threeToNine, nexttrack::setProgress (true, 4, 9), 3.0 },
        { "journey ends at the middle", Order::Journey, threeToNine, 1.0, 6.0 },
        { "journey peaks at 0.7", Order::Journey, threeToNine, 0.7, 9.0 },
        { "journey just before the peak", Order::Journey, threeToNine, 0.7 - 1e-9, 9.0 },
        { "journey rising", Order::Journey, threeToNine, 0.35, 6.0 },
        { "peak time at the start", Order::PeakTime, threeToNine, 0.0, 9.0 },
        { "peak time at the end", Order::PeakTime, threeToNine, 1.0, 9.0 },
        { "nothing rated", Order::WarmUp, {}, 0.5, 0.0 },
        { "nothing rated, journey", Order::Journey, {}, 0.5, 0.0 },
        { "nothing rated, peak time", Order::PeakTime, {}, 0.5, 0.0 },
        { "smart has no target", Order::Smart, threeToNine, 0.5, 0.0 },
        { "in order has no target", Order::InOrder, threeToNine, 0.5, 0.0 },
    };
    // The tolerance absorbs rounding and the tiny step before the journey's peak, where the target
    // is about 9e-9 below 9.
    for (const auto& c : cases)
        EXPECT_NEAR (nexttrack::targetEnergy (c.order, c.range, c.progress), c.expected, 1e-6) << c.what;

    EXPECT_EQ (nexttrack::setProgress (false, 1, 2), 1.0); // below three entries the divisor is 1
    EXPECT_EQ (nexttrack::setProgress (false, 0, 1), 0.0);
    // More played than the list holds, as 30 of 9, is capped at 1 so the target cannot leave the
    // range.
    EXPECT_EQ (nexttrack::setProgress (false, 30, 9), 1.0);
    // A number with no order of its own falls back to playing in order instead of becoming an
    // invalid enum value.
    EXPECT_EQ (nexttrack::orderFromInt (5), Order::InOrder);
    EXPECT_EQ (nexttrack::orderFromInt (3), Order::Journey);
}
