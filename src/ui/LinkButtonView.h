#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace zuv
{
class LinkSync;

/** What the Link toggle shows, read from the sync holder once per update. The counts are the
    session's atomics and the names its lists, so the two may disagree for one update. */
struct LinkStatus
{
    bool on = false;
    int peers = 0;                                        ///< applications in sync
    int unreachable = 0;                                  ///< applications heard but not reachable
    std::vector<std::string> peerNames, unreachableNames; ///< UTF-8
    std::string lastError;                                ///< the session's last failure, UTF-8

    /** The holder's state now: counts and names only while Link is on. [message thread] */
    static LinkStatus read (const LinkSync& link);
};

/** The toggle's text, state, warning colour and tooltip for a status. */
struct LinkButtonView
{
    juce::String text;
    bool on = false;
    bool warning = false; ///< someone is unreachable: the text turns kWarningColour
    juce::String tooltip;

    static constexpr juce::uint32 kWarningColour = 0xFFFFB347;

    static LinkButtonView of (const LinkStatus& status);

    /** The tooltip's first paragraph, also the whole tooltip while Link is off. */
    static juce::String helpText();
};
} // namespace zuv
