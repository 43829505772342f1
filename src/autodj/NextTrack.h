#pragma once

#include "autodj/Match.h"
#include "library/TrackEntry.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <set>

// Which playlist entry the Auto DJ plays next, as pure functions over the playlist's paths, the
// entries already played and a lookup of the collection's records, so tables test every order
// without a processor. zuv::AutoDj::chooseNext gathers these from the collection and the playing
// deck.
//
// Entries are positions in the playlist: the same path may stand at several positions, and each
// position is played at most once. An entry may be chosen when it is not played and its path is
// usable (isUsableEntry: one stat). The choice reads the playlist in place and stats no more than
// it must: IN ORDER, and SMART's opening choice, stop at the first usable entry; the scored orders
// stat only the unplayed entries and take key, tempo and energy from the records without a stat.
namespace zuv::nexttrack
{
/** How the next entry is chosen. */
enum Order : int
{
    InOrder = 0, ///< the playlist's order, from the current entry on, without wrapping
    Smart = 1,   ///< the best key and tempo match to the playing track
    WarmUp = 2,  ///< the match, with the energy rising through the set
    Journey = 3, ///< the match, with the energy rising to a peak at 70 % of the set, then easing
    PeakTime = 4 ///< the match, with the highest energy throughout
};

/** An order read from an int that may hold anything: values outside 0..4 read as InOrder. */
[[nodiscard]] Order orderFromInt (int value) noexcept;

/** Whether an entry's path may be played: an absolute path that names a regular file (symbolic
    links followed), decided by one stat. Missing files, folders, FIFOs, devices and relative
    paths (which would depend on the working folder) may not. */
[[nodiscard]] bool isUsableEntry (const juce::String& path);

/** An entry as the match scoring sees it: key, tempo and energy from its record when the record
    is analysed, else unknown; usable is left true. */
[[nodiscard]] match::Candidate candidateFor (const TrackEntry* record) noexcept;

/** How far the set has come, 0..1: 0 for the opening choice, else played / (entries - 1), with
    the divisor 1 below three entries. */
[[nodiscard]] double setProgress (bool first, size_t playedCount, int entries) noexcept;

/** The smallest and largest rated energy (1..10) of a playlist, played or not; highest 0 when
    none is rated. */
struct EnergyRange
{
    int lowest = 11;
    int highest = 0;
};

/** The energy an order aims at, at a point of the set: WarmUp rises from the lowest to the highest,
    Journey rises to the highest at 0.7 and falls by half the range by the end, PeakTime holds the
    highest. 0 (match only) for InOrder and Smart, and when nothing is rated. */
[[nodiscard]] double targetEnergy (Order order, EnergyRange range, double progress) noexcept;

/** What the choice is asked. */
struct Request
{
    Order order = InOrder;
    bool first = false;        ///< the opening entry of a set, chosen without a reference track
    int current = -1;          ///< the entry on the playing deck, -1 none
    int referenceKey = -1;     ///< the playing deck's record: key ...
    double referenceBpm = 0.0; ///< ... and analysed tempo (not the tempo it plays at)
};

/** The collection's record of a path, or null. */
using FindRecord = std::function<const TrackEntry*(const juce::String& path)>;
/** The usable test; isUsableEntry unless a test counts the stats. */
using UsableTest = std::function<bool (const juce::String& path)>;

/** The entry to play next, -1 when none is left.
    - InOrder, and Smart when first: the first usable entry from 0 (first) or from current + 1,
      to the end of the list.
    - Smart: match::bestNext to the reference from current, without an energy target.
    - WarmUp, Journey, PeakTime: match::bestNext with targetEnergy; when first, without a
      reference and from the start, so the energy decides and ties go to the earliest entry. */
[[nodiscard]] int chooseNext (const juce::StringArray& paths, const std::set<int>& played, const Request& request,
                              const FindRecord& find, const UsableTest& usable = isUsableEntry);
} // namespace zuv::nexttrack
