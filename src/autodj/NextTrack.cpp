/*
 * Finds the playlist position to play next along one of two paths. The plain orders walk forward
 * and stop at the first unplayed, usable entry; the scored orders turn the whole playlist into
 * candidates and leave the choice to match::bestNext. Nothing is kept between calls: the playlist,
 * the played set and the request come in each time, and the record lookup and usable test are
 * functions the caller supplies.
 */
#include "autodj/NextTrack.h"

#include "common/AudioFiles.h"

#include <algorithm>
#include <vector>

namespace zuv::nexttrack
{
namespace
{
bool isScored (const Request& request) noexcept
{
    switch (request.order)
    {
        case Smart:
            return ! request.first;
        case WarmUp:
        case Journey:
        case PeakTime:
            return true;
        case InOrder:
        default:
            return false;
    }
}

int firstUsableFrom (const juce::StringArray& paths, const std::set<int>& played, int start, const UsableTest& usable)
{
    auto next = played.lower_bound (start);
    for (int i = start; i < paths.size(); ++i)
    {
        // The played set is ordered: walk it beside the entries instead of searching it each time.
        while (next != played.end() && *next < i)
            ++next;
        if (next != played.end() && *next == i)
            continue;
        if (usable (paths.getReference (i)))
            return i;
    }
    return -1;
}
} // namespace

Order orderFromInt (int value) noexcept
{
    return value >= InOrder && value <= PeakTime ? (Order) value : InOrder;
}

bool isUsableEntry (const juce::String& path)
{
    return path.startsWithChar ('/') && isRegularFile (path);
}

match::Candidate candidateFor (const TrackEntry* record) noexcept
{
    match::Candidate c;
    if (record != nullptr && record->analyzed)
    {
        c.key = record->key;
        c.bpm = record->bpm;
        c.energy = record->energy;
    }
    return c;
}

double setProgress (bool first, size_t playedCount, int entries) noexcept
{
    if (first)
        return 0.0;
    // With 11 entries and 7 played this gives 0.7; with all 11 played, 1.1 is capped at 1.
    const double divisor = entries < 3 ? 1.0 : entries - 1.0;
    return std::min (1.0, (double) playedCount / divisor);
}

double targetEnergy (Order order, EnergyRange range, double u) noexcept
{
    // With nothing rated the range still holds its starting values, 11 and 0, and the span would
    // be negative.
    if (range.highest <= 0)
        return 0.0;

    const double low = range.lowest, high = range.highest, span = high - low;
    switch (order)
    {
        case WarmUp:
            return low + span * u;
        case Journey:
            // For energies 2 to 10, a progress of 0.35 aims at 6, 0.7 at 10 and 0.85 at 8; both
            // branches meet at the highest, so the target does not jump.
            return u < 0.7 ? low + span * u / 0.7 : high - 0.5 * span * (u - 0.7) / 0.3;
        case PeakTime:
            return high;
        case InOrder:
        case Smart:
        default:
            return 0.0;
    }
}

int chooseNext (const juce::StringArray& paths, const std::set<int>& played, const Request& request, const FindRecord& find,
                const UsableTest& usable)
{
    const int n = paths.size();
    if (n == 0)
        return -1;

    if (! isScored (request))
    {
        // A current entry at or past the end starts the walk at n, which finds nothing and gives
        // -1.
        const int start = request.first || request.current < 0 ? 0 : (request.current < n ? request.current + 1 : n);
        return firstUsableFrom (paths, played, start, usable);
    }

    std::vector<match::Candidate> candidates ((size_t) n);
    EnergyRange range;
    auto next = played.lower_bound (0);

    for (int i = 0; i < n; ++i)
    {
        const auto& path = paths.getReference (i);
        auto& c = candidates[(size_t) i];
        c = candidateFor (find (path));
        if (c.energy >= 1)
        {
            range.lowest = std::min (range.lowest, c.energy);
            range.highest = std::max (range.highest, c.energy);
        }

        while (next != played.end() && *next < i)
            ++next;
        const bool isPlayed = next != played.end() && *next == i;
        c.usable = ! isPlayed && usable (path);
    }

    const bool first = request.first;
    // The opening choice has progress 0, so WarmUp and Journey aim at the lowest rated energy and
    // PeakTime at the highest.
    const double target = request.order == Smart ? 0.0
                                                 : targetEnergy (request.order, range, setProgress (first, played.size(), n));
    return match::bestNext (first ? -1 : request.referenceKey, first ? 0.0 : request.referenceBpm, candidates,
                            first ? -1 : request.current, target);
}
} // namespace zuv::nexttrack
