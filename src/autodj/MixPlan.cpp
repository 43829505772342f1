#include "autodj/MixPlan.h"

#include "autodj/Match.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuv::mixplan
{
namespace
{
constexpr double kEarliestStartBeats = 8.0; ///< a planned mix starts at least this far ahead
constexpr double kMaxBlendGapPercent = 6.0;

bool avoided (int label) noexcept
{
    return label == breakdown || label == buildUp;
}

/** Section i's beats: from its start to the next one's, the last one to the track's end. */
struct SectionBeats
{
    double start, end;
};

SectionBeats sectionBeats (const TrackView& track, size_t i) noexcept
{
    const auto& sections = track.sections;
    const double endSec = i + 1 < sections.size() ? sections[i + 1].start : track.lengthSec;
    return { beatAt (track, sections[i].start), beatAt (track, endSec) };
}

/** An open range of window starts (low, high) that a BREAK or BUILD rules out. */
struct Blocked
{
    double low, high;
};

/** The starts x whose window [x + from, x + to] overlaps a BREAK or BUILD section (the section
    starts before the window ends and ends after it starts), as open ranges sorted and merged, so
    that a search can step over a whole run of them at once. */
std::vector<Blocked> blockedStarts (const TrackView& track, double from, double to)
{
    std::vector<Blocked> ranges;
    for (size_t i = 0; i < track.sections.size(); ++i)
    {
        if (! avoided (track.sections[i].label))
            continue;
        const auto beats = sectionBeats (track, i);
        const Blocked r { beats.start - to, beats.end - from };
        if (r.low < r.high)
            ranges.push_back (r);
    }

    std::sort (ranges.begin(), ranges.end(), [] (const Blocked& a, const Blocked& b) { return a.low < b.low; });

    std::vector<Blocked> merged;
    for (const auto& r : ranges)
    {
        if (! merged.empty() && r.low < merged.back().high)
            merged.back().high = std::max (merged.back().high, r.high);
        else
            merged.push_back (r);
    }
    return merged;
}

/** The range that rules out start x, or null. */
const Blocked* blocking (const std::vector<Blocked>& ranges, double x) noexcept
{
    auto after = std::upper_bound (ranges.begin(), ranges.end(), x, [] (double v, const Blocked& r) { return v <= r.low; });
    if (after == ranges.begin())
        return nullptr;
    const auto& r = *std::prev (after);
    return x < r.high ? &r : nullptr;
}

/** Moves a mix start S back by phrases while its first half [S + 0.5, S + half - 0.5] overlaps a
    BREAK or BUILD, each move only while S - 32 stays at or after earliest; the start reached last
    is kept without a further test. It jumps to the first phrase boundary before a blocked range
    in one move, which is where a walk by single phrases would arrive too, so the work grows with
    the number of sections and not with the length of the track in phrases. */
double backFromBreaks (const TrackView& track, double s, double half, double earliest)
{
    if (track.sections.empty() || s - kPhraseBeats < earliest)
        return s;

    const auto ranges = blockedStarts (track, 0.5, half - 0.5);
    while (s - kPhraseBeats >= earliest)
    {
        const auto* r = blocking (ranges, s);
        if (r == nullptr)
            break;

        const double needed = std::ceil ((s - r->low) / kPhraseBeats); // to at or below the range's low end
        const double allowed = std::floor ((s - earliest) / kPhraseBeats);
        s -= kPhraseBeats * std::min (needed, allowed);
    }
    return s;
}

/** Moves an incoming start on by phrases while [D + 0.5, D + length - 0.5] overlaps a BREAK or
    BUILD; once past latest it gives up and returns the start unmoved. Jumps like backFromBreaks. */
double onPastBreaks (const TrackView& track, double start, double length, double latest)
{
    const auto ranges = blockedStarts (track, 0.5, length - 0.5);
    double d = start;
    while (const auto* r = blocking (ranges, d))
    {
        d += kPhraseBeats * std::ceil ((r->high - d) / kPhraseBeats); // to at or above the range's high end
        if (d > latest)
            return start;
    }
    return d;
}

/** The next boundary of a grid of spacing beats (offset phase) at least 4 beats after now; the
    next whole beat when that lies past lastBeat. */
double nextBoundary (double phase, double spacing, double now, double lastBeat) noexcept
{
    const double s = phase + spacing * std::ceil ((now + 4.0 - phase) / spacing);
    return s > lastBeat ? std::ceil (now + 1.0) : s;
}
} // namespace

Style styleFromInt (int value) noexcept
{
    return value >= BassSwap && value <= AutoMix ? (Style) value : AutoMix;
}

double gridBpm (const TrackView& track) noexcept
{
    return track.bpm > 0.0 ? track.bpm : kFallbackBpm;
}

double beatAt (const TrackView& track, double seconds) noexcept
{
    return (seconds - track.firstBeatSec) * gridBpm (track) / 60.0;
}

double secondsAtBeat (const TrackView& track, double beat) noexcept
{
    return beat * 60.0 / gridBpm (track) + track.firstBeatSec;
}

double beatNow (const TrackView& track, const EngineView& engine, double nowMs) noexcept
{
    return beatAt (track, displayPositionSec (engine, nowMs));
}

double phraseOffset (const TrackView& track) noexcept
{
    if (track.phraseStartSec < 0.0)
        return 0.0;

    const double offset = std::fmod (std::round (beatAt (track, track.phraseStartSec)), kPhraseBeats);
    return offset < 0.0 ? offset + kPhraseBeats : offset + 0.0; // + 0.0 turns -0 into 0
}

int keyClass (int a, int b) noexcept
{
    const int v = match::wheelStep (a, b);
    if (v < 0)
        return 0;

    const int distance = std::min (v, 12 - v);
    const bool sameMode = (a < 12) == (b < 12);
    switch (distance)
    {
        case 0:
            return sameMode ? 1 : 2;
        case 1:
            return sameMode ? 3 : 4;
        case 2:
            return sameMode && v == 2 ? 5 : -1;
        default:
            return -1;
    }
}

double tempoGapPercent (double w, double e) noexcept
{
    if (w <= 0.0 || e <= 0.0)
        return 0.0;

    return (match::foldedTempo (w, e) / w - 1.0) * 100.0;
}

StyleChoice chooseStyle (Style style, int mixBars, int playingKey, int incomingKey, double playingBpm,
                         double incomingBpm) noexcept
{
    const double blend = mixBars * 4.0;
    if (style != AutoMix)
        return { style, style == BassSwap || style == Filter ? blend : 0.0 };

    const int relation = keyClass (playingKey, incomingKey);
    if (relation < 0 || std::abs (tempoGapPercent (playingBpm, incomingBpm)) > kMaxBlendGapPercent)
        return { EchoOut, 0.0 };

    return { relation == 4 || relation == 5 ? Filter : BassSwap, blend };
}

double mixStartBeat (const TrackView& playing, double nowBeat, double lengthBeats, bool soon)
{
    const double end = beatAt (playing, playing.lengthSec);
    const double kickEnd = playing.kickEndSec > 0.0 ? beatAt (playing, playing.kickEndSec) : end;
    const double phase = phraseOffset (playing);
    const double half = lengthBeats / 2.0;
    const double earliest = nowBeat + kEarliestStartBeats;

    double s = phase + kPhraseBeats * std::floor ((std::min (end - lengthBeats - 1.0, kickEnd - half) - phase) / kPhraseBeats);

    s = backFromBreaks (playing, s, half, earliest);

    const auto& sections = playing.sections;

    // The outro: the first of the final run of OUTRO sections, when something else comes before.
    if (! sections.empty() && sections.back().label == outro)
    {
        size_t first = sections.size() - 1;
        while (first > 0 && sections[first - 1].label == outro)
            --first;

        if (first > 0)
        {
            const double o = std::round (beatAt (playing, sections[first].start));
            if (o >= earliest && o + half - 0.5 <= kickEnd && o + lengthBeats <= end + 0.5)
                s = o;
        }
    }

    if (soon)
        s = nextBoundary (phase, 16.0, nowBeat, end - 1.0);
    else if (s < earliest)
        s = nextBoundary (phase, kPhraseBeats, nowBeat, end - 1.0);

    return s + 0.0;
}

double startBeat (const TrackView& track, int mixBars)
{
    const double length = mixBars * 4.0;
    const double phase = phraseOffset (track);
    const double kick = (track.kickStartSec >= 0.0 ? beatAt (track, track.kickStartSec) : 0.0) - 0.5;
    const double t = phase + kPhraseBeats * std::ceil ((kick - phase) / kPhraseBeats) + 0.0;

    const double latest = beatAt (track, track.lengthSec) - 2.0 * length;
    if (t < 0.0 || t > latest)
        return phase;

    return onPastBreaks (track, t, length, latest);
}

double incomingStartBeat (const TrackView& incoming, double start, Style style) noexcept
{
    if (style != EchoOut && style != Cut)
        return start;

    const double end = beatAt (incoming, incoming.lengthSec);
    for (size_t i = 0; i < incoming.sections.size(); ++i)
    {
        const int label = incoming.sections[i].label;
        if (label != mainPart && label != drop)
            continue;

        const auto beats = sectionBeats (incoming, i);
        if (beats.end <= start + 0.5)
            continue;

        // Only this first running MAIN or DROP counts.
        const double x = std::max (start, std::round (beats.start));
        return x < end - 64.0 ? x : start;
    }
    return start;
}

Plan planMix (const PlanInput& input)
{
    const double playingBpm = input.playingTempoBpm > 0.0 ? input.playingTempoBpm : input.playing.bpm;
    const auto choice = chooseStyle (input.style, input.mixBars, input.playing.key, input.incoming.key, playingBpm,
                                     input.incoming.bpm);

    Plan plan;
    plan.style = choice.style;
    plan.lengthBeats = choice.lengthBeats;
    plan.mixStartBeat = mixStartBeat (input.playing, input.playingBeat, choice.lengthBeats, input.soon);
    plan.incomingStartBeat = incomingStartBeat (input.incoming, startBeat (input.incoming, input.mixBars), choice.style);
    return plan;
}
} // namespace zuv::mixplan
