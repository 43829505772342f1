#pragma once

#include <juce_core/juce_core.h>

// The desktop's file manager and default applications. Every program is started from an argument
// vector and never through a shell, so no file name or address can turn into a command (the
// framework's own revealToUser and launchInDefaultBrowser hand the path to /bin/sh on Linux).
// [message thread]
namespace zuv::desktop
{
/** Shows a folder, or the folder that holds a file, in the system's file manager. On Linux only a
    path that exists is shown, by the opener of openerCommand(); true when a program was started
    (macOS: the framework's reveal). */
bool reveal (const juce::File& fileOrFolder);

/** Opens a web address (http or https, without white space or control characters) in the
    default web browser through openerCommand(); false when it is refused or nothing was started. */
bool openAddress (const juce::String& address);

/** The folder reveal() opens for a full path: the path itself when it is a folder, its parent when
    it is a file; empty for a path that is not absolute or does not exist. */
[[nodiscard]] juce::String folderToReveal (const juce::String& fullPath);

/** The argument vector that opens a target (a folder; an address) in the desktop's default
    application: the xdg-open found on PATH and the target, else gio found on PATH, "open" and the
    target (a bare system has no xdg-open); empty when neither is there, or the target is empty or
    begins with "-" (the opener would read it as an option). */
[[nodiscard]] juce::StringArray openerCommand (const juce::String& target);

/** The full path of an executable file of that name in a folder of PATH, the first one found;
    folders that are not absolute are skipped. Empty when there is none. */
[[nodiscard]] juce::String findOnPath (const juce::String& name);

/** Starts args[0] (a full path) with the other arguments as they are, never through a shell. Its
    output and errors go to /dev/null: a pipe would close with the process object, and a file
    manager started through the opener would die of SIGPIPE at its first message. The child is
    kept and reaped once it has finished (at the next launch, or within about a second), so none
    is left as a zombie. False when nothing was started. */
bool launch (const juce::StringArray& args);

/** Reaps the started children that have finished; returns how many still run. */
int reapFinished();
} // namespace zuv::desktop
