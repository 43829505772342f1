/*
 * Connects the decks to a network tempo session. The audio side reads the session's timeline and
 * projects it to the moment a block is heard, giving beat and bar phase. The message side
 * exchanges tempo with the leading deck, where ExchangeMemory holds what was last agreed, so that
 * a change can be traced to either the fader or the session. A follow takes two steps:
 * exchangeTempo() asks for it, and followed() records it once the fader is set.
 */
#include "sync/LinkSync.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace zuv
{
namespace
{
/** Latencies beyond this are nonsense from a device and would only wreck the projection. */
constexpr double kMaxProjectionSec = 10.0;
} // namespace

LinkSync::LinkSync()
    : LinkSync (juce::SystemStats::getComputerName().toStdString())
{
}

LinkSync::LinkSync (const std::string& computerName)
{
    brq::Session::Config config;
    config.name = nodeName (computerName);
    config.tempo = 120.0;
    config.port = 20850;
    config.group = "239.255.66.82";
    session = std::make_unique<brq::Session> (std::move (config));
}

LinkSync::~LinkSync()
{
    // Cleared before the session stops, so a reader that checks the flag from here on no longer
    // starts a projection.
    enabled.store (false);
    if (session != nullptr)
        session->stop();
    session.reset();
}

std::string LinkSync::nodeName (const std::string& computerName)
{
    const std::string name = "Quibe (" + computerName + ")";

    // Count characters, not bytes: a UTF-8 character starts at every byte that is not a
    // continuation byte (10xxxxxx).
    int characters = 0;
    for (size_t i = 0; i < name.size(); ++i)
    {
        if ((static_cast<unsigned char> (name[i]) & 0xC0u) == 0x80u)
            continue;
        // i is the first byte of the character that would be one too many, so the cut never splits
        // a character.
        if (characters == kMaxNameCharacters)
            return name.substr (0, i);
        ++characters;
    }
    return name;
}

std::string LinkSync::enable (double startTempoBpm)
{
    if (enabled.load())
        return {};

    // Set before start(), so the session does not come up on an earlier tempo. An infinite tempo
    // also falls back to 120.
    session->setTempo (startTempoBpm > 0.0 && std::isfinite (startTempoBpm) ? startTempoBpm : 120.0);
    if (! session->start())
    {
        auto error = session->lastError();
        return error.empty() ? std::string ("unknown error") : error;
    }

    enabled.store (true);
    return {};
}

void LinkSync::disable()
{
    enabled.store (false);
    session->stop();
}

std::string LinkSync::failureMessage (const std::string& error)
{
    return "Could not join the network: " + error;
}

double LinkSync::clampOffsetMs (double ms) noexcept
{
    // An infinite offset goes to the limit on its side; only NaN becomes 0.
    if (! std::isfinite (ms))
        return std::isnan (ms) ? 0.0 : (ms > 0 ? kMaxOffsetMs : -kMaxOffsetMs);
    return std::clamp (ms, -kMaxOffsetMs, kMaxOffsetMs);
}

int64_t LinkSync::projectionUs (double outputLatencySec, int latencySamples, double deviceRate, double ms) noexcept
{
    const double device = std::isfinite (outputLatencySec) ? outputLatencySec : 0.0;
    const double lookAhead = deviceRate > 0.0 && std::isfinite (deviceRate) ? (double) latencySamples / deviceRate : 0.0;
    // A positive offset shortens the projection: 0.01 s of device latency, 480 samples at 48000 Hz
    // and an offset of 5 ms give 0.015 s, or 15000 microseconds.
    const double seconds = device + lookAhead - clampOffsetMs (ms) / 1000.0;
    // Converting an out-of-range double to an integer is undefined, so bound it first.
    const double bounded = std::clamp (seconds, -kMaxProjectionSec, kMaxProjectionSec);
    return (int64_t) std::trunc (bounded * 1'000'000.0);
}

SyncInfo LinkSync::projectTimeline (const brq::Timeline& t, int64_t nowUs, double outputLatencySec, int latencySamples,
                                    double deviceRate, double ms) noexcept
{
    SyncInfo info;
    if (! (t.tempo > 0.0) || ! std::isfinite (t.tempo) || ! std::isfinite (t.beat))
        return info; // no tempo: nothing to follow

    const auto target = nowUs + projectionUs (outputLatencySec, latencySamples, deviceRate, ms);
    // At tempo 120, a target 500000 microseconds after beatTime adds exactly one beat.
    const double beat = t.beat + (double) (target - t.beatTime) * t.tempo / 60'000'000.0;
    info.valid = true;
    info.phaseValid = true;
    info.tempo = t.tempo;
    // floor() keeps the phase positive before beat 0 too: beat -0.25 has phase 0.75. Beat 5.5
    // gives a beat phase of 0.5 and a bar phase of 0.375.
    info.beatPhase = beat - std::floor (beat);
    info.barPhase = beat / 4.0 - std::floor (beat / 4.0);
    // Rounding can land a value a hair below 1 on exactly 1; keep both inside [0, 1).
    if (info.beatPhase >= 1.0)
        info.beatPhase = 0.0;
    if (info.barPhase >= 1.0)
        info.barPhase = 0.0;
    return info;
}

SyncInfo LinkSync::project (double outputLatencySec, int latencySamples, double deviceRate) const noexcept
{
    const auto timeline = session->captureTimeline();
    const auto nowUs = brq::Session::now();
    return projectTimeline (timeline, nowUs, outputLatencySec, latencySamples, deviceRate, offsetMs.load());
}

LinkSync::FaderSetting LinkSync::faderForTempo (double sessionTempo, double gridTempo, int currentRange,
                                                std::span<const float> ranges) noexcept
{
    FaderSetting s;
    const int last = (int) ranges.size() - 1;
    // max() keeps the clamp's bounds in order when ranges is empty and last is -1.
    s.rangeIndex = std::clamp (currentRange, 0, std::max (0, last));
    if (! (gridTempo > 0.0) || ! (sessionTempo > 0.0) || ranges.empty())
        return s;

    const double r = sessionTempo / gridTempo;
    // Session 130 on grid 120 is 8.33 % up: a 6 % range is too small, so a 10 % range is taken and
    // the fader lands at 0.833. Past the largest range the fader stops at its end.
    while (s.rangeIndex < last && std::abs (r - 1.0) > ranges[(size_t) s.rangeIndex] / 100.0)
        ++s.rangeIndex;
    s.fader = std::clamp ((r - 1.0) / (ranges[(size_t) s.rangeIndex] / 100.0), -1.0, 1.0);
    return s;
}

LinkSync::Exchange LinkSync::exchangeTempo (ExchangeMemory& memory, const Leader* leader, double* followTempo)
{
    const auto sessionTempo = session->captureTimeline().tempo;
    if (followTempo != nullptr)
        *followTempo = sessionTempo;
    if (leader == nullptr || leader->deck < 0 || ! (leader->gridTempo > 0.0))
    {
        // Forgetting the deck makes the next leader count as new, even if it is the same deck
        // again.
        memory.leaderDeck = -1;
        return Exchange::none;
    }

    bool push = false;
    if (leader->deck == memory.leaderDeck && leader->track == memory.leaderTrack)
    {
        // An unchanged session tempo means only the fader can have moved. If the session tempo
        // changed, the session wins, even when the fader moved as well.
        if (sessionTempo == memory.sessionTempo)
        {
            if (leader->ratio == memory.leaderRatio)
                return Exchange::none;
            push = true;
        }
    }
    else
    {
        memory.leaderDeck = leader->deck;
        memory.leaderTrack = leader->track;
        // A new leader sets the tempo only when no peers are there; otherwise it has to fit in
        // with theirs.
        push = session->peerCount.load() == 0;
    }

    if (! push)
        return Exchange::follow;

    session->setTempo (leader->gridTempo * leader->ratio);
    memory.leaderRatio = leader->ratio;
    // Read back from the session, because the next tick compares this value exactly.
    memory.sessionTempo = session->captureTimeline().tempo;
    return Exchange::pushed;
}

// Without this record the next tick would still see a changed session tempo, or take the ratio
// just set for a fader move and push it back.
void LinkSync::followed (ExchangeMemory& memory, double ratioSet, double sessionTempo) noexcept
{
    memory.leaderRatio = ratioSet;
    memory.sessionTempo = sessionTempo;
}
} // namespace zuv
