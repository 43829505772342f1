#pragma once

#include "sync/brq/Session.h"

#include <atomic>
#include <memory>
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

    /** "Quibe (" + computerName + ")", cut to at most 32 bytes at a UTF-8 character boundary. */
    static std::string nodeName (const std::string& computerName);

    static constexpr int kMaxNameBytes = 32;

    std::unique_ptr<brq::Session> session;
    std::atomic<bool> enabled { false };   ///< Link is on: the session runs and decks may follow it
    std::atomic<double> offsetMs { 0.0 };  ///< the Link timing offset, -100..+100 ms
};
} // namespace zuv
