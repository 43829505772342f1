#pragma once

#include <juce_core/juce_core.h>

// Handing a file or a web address to the desktop, never through a shell: the framework's own
// openers on Linux paste the target into a /bin/sh command line in double quotes, unescaped, so a
// name holding a quote or "$(...)" would run as a command. Here the opener gets the target as one
// argument of an argument vector. [message thread]
namespace zuv::desktop
{
/** Starts the desktop's opener on one target, as a single argument: xdg-open, else "gio open",
    whichever is first found on PATH. The child's output is discarded and it is reaped once it
    ends. False when neither opener exists or the one found cannot be started; the call never
    waits for the opener. A target that is empty or begins with "-" (it would read as an option)
    is refused. */
bool launchOpener (const juce::String& target);

/** Opens a web address (http or https, without white space or control characters) in the
    default web browser; false when it is refused or no opener could be started. */
bool openAddress (const juce::String& address);
} // namespace zuv::desktop
