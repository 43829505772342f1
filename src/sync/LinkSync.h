#pragma once

#include "engine/SyncInfo.h"
#include "sync/brq/Session.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zuv
{
/** The processor's holder of the tempo sync session, shown to the user as "Link".

    Threads: the message thread starts and stops the session and writes both flags; the audio
    thread reads enabled and offsetMs and the session's timeline, never blocking. */
class LinkSync
{
public:
    /** Builds the (stopped) session for this computer: "Quibe (<computer name>)". */
    LinkSync();
    explicit LinkSync (const std::string& computerName);
    ~LinkSync();

    /** "Quibe (" + computerName + ")", cut to its first 32 characters (UTF-8). The wire then
        carries at most 32 bytes of it. */
    static std::string nodeName (const std::string& computerName);

    static constexpr int kMaxNameCharacters = 32;
    static constexpr double kMaxOffsetMs = 100.0;

    //==============================================================================
    /** Switches the session on with a starting tempo (120 when startTempoBpm is not above 0).
        Returns an empty text on success, when enabled is set; otherwise the session's failure
        text, and enabled stays false. Already on: nothing happens and the result is empty.
        [message thread] */
    std::string enable (double startTempoBpm);

    /** Clears enabled, then stops the session (which says goodbye to the network).
        [message thread] */
    void disable();

    /** The text shown under the title "Link" when switching on failed. */
    static std::string failureMessage (const std::string& error);

    /** A saved or typed offset made safe: -100..+100 ms, 0 for a value that is not a number. */
    static double clampOffsetMs (double offsetMs) noexcept;

    //==============================================================================
    /** The network's beat and bar phase at the moment the current block will be heard: the
        session's timeline read once, projected by the device's output latency plus the
        processor's reported latency, less the Link timing offset. Call only while enabled.
        [audio thread] */
    SyncInfo project (double outputLatencySec, int latencySamples, double deviceRate) const noexcept;

    /** The projection itself, for a given timeline and clock reading. [audio thread] */
    static SyncInfo projectTimeline (const brq::Timeline& timeline, int64_t nowUs, double outputLatencySec, int latencySamples,
                                     double deviceRate, double offsetMs) noexcept;

    /** How far ahead of the session clock the block is heard, in microseconds. [audio thread] */
    static int64_t projectionUs (double outputLatencySec, int latencySamples, double deviceRate, double offsetMs) noexcept;

    //==============================================================================
    /** The timer's tempo exchange between the leading deck and the session. */
    struct ExchangeMemory
    {
        int leaderDeck = -1;
        uint64_t leaderTrack = 0; ///< any value that changes when the leader's track changes
        double leaderRatio = 0.0;
        double sessionTempo = 0.0;
    };

    struct Leader
    {
        int deck = -1;
        uint64_t track = 0;
        double gridTempo = 0.0; ///< the deck record's tempo, above 0
        double ratio = 1.0;     ///< the deck's tempo fader ratio
        int rangeIndex = 1;     ///< the deck's current tempo range index
    };

    struct FaderSetting
    {
        int rangeIndex = 1;
        double fader = 0.0; ///< -1..+1
    };

    enum class Exchange
    {
        none,
        pushed, ///< the leader's tempo went to the session
        follow  ///< the leader's fader must move to the session tempo
    };

    /** One tick of the exchange (call only while enabled). leader is null when no deck leads.
        On follow the caller sets the fader from faderForTempo (for the session tempo, also
        stored in followTempo when given) and then calls followed() with the ratio recomputed
        from the values it actually set. [message thread] */
    Exchange exchangeTempo (ExchangeMemory& memory, const Leader* leader, double* followTempo = nullptr);

    /** Completes a follow: records the ratio now on the faders and the session tempo. */
    static void followed (ExchangeMemory& memory, double ratioSet, double sessionTempo) noexcept;

    /** The range and fader that give a deck of gridTempo the session tempo: the range only
        grows from currentRange (to the largest at most), the fader is clamped to -1..+1. */
    static FaderSetting faderForTempo (double sessionTempo, double gridTempo, int currentRange,
                                       std::span<const float> rangesPercent) noexcept;

    std::unique_ptr<brq::Session> session;
    std::atomic<bool> enabled { false };  ///< Link is on: the session runs and decks may follow it
    std::atomic<double> offsetMs { 0.0 }; ///< the Link timing offset, -100..+100 ms
};
} // namespace zuv
