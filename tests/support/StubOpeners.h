#pragma once

#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
    #include <unistd.h>
#endif

namespace zuv::test
{
/** Stand-ins for the desktop's openers (xdg-open, gio): shell scripts in a folder of their own
    that is all of PATH for the object's lifetime. Each call appends to one log the program's name,
    whether its output or errors reached it through a pipe, and every argument as it came. */
class StubOpeners
{
public:
    struct Call
    {
        juce::String program;
        bool piped = false; ///< stdout or stderr was a pipe
        juce::StringArray args;
    };

    explicit StubOpeners (const juce::StringArray& programs)
    {
        const char* path = std::getenv ("PATH");
        hadPath = path != nullptr;
        oldPath = hadPath ? path : "";
        const auto log = "'" + this->log().getFullPathName() + "'";
        for (const auto& program : programs)
        {
            const auto script = bin().getChildFile (program);
            juce::StringArray lines { "#!/bin/sh",
                                      "streams=quiet",
                                      "if [ -p /dev/stdout ] || [ -p /dev/stderr ]; then streams=piped; fi",
                                      "printf 'call %s %s\\n' '" + program + "' \"$streams\" >> " + log,
                                      "for a in \"$@\"; do printf 'arg %s\\n' \"$a\" >> " + log + "; done",
                                      "printf 'end\\n' >> " + log };
            // Line feeds only: the framework would end the lines in CR LF, and "/bin/sh\r" is no shell.
            script.replaceWithText (lines.joinIntoString ("\n") + "\n", false, false, "\n");
            script.setExecutePermission (true);
        }
        ::setenv ("PATH", bin().getFullPathName().toRawUTF8(), 1);
    }

    ~StubOpeners()
    {
        if (hadPath)
            ::setenv ("PATH", oldPath.c_str(), 1);
        else
            ::unsetenv ("PATH");
    }

    /** The finished calls so far, in order. */
    std::vector<Call> calls() const
    {
        std::vector<Call> out;
        Call current;
        for (const auto& line : juce::StringArray::fromLines (log().loadFileAsString()))
        {
            if (line.startsWith ("call "))
            {
                current = {};
                const auto rest = line.substring (5);
                current.program = rest.upToFirstOccurrenceOf (" ", false, false);
                current.piped = rest.fromFirstOccurrenceOf (" ", false, false) == "piped";
            }
            else if (line.startsWith ("arg "))
                current.args.add (line.substring (4));
            else if (line == "end")
                out.push_back (current);
        }
        return out;
    }

    /** Waits (running the message loop) until n calls have finished. */
    bool waitForCalls (size_t n, int timeoutMs = 5000) const
    {
        return pumpUntil ([&] { return calls().size() >= n; }, timeoutMs);
    }

    juce::File bin() const { return root().getChildFile ("bin"); }
    juce::File log() const { return root().getChildFile ("calls.log"); }

private:
    juce::File root() const
    {
        const auto r = juce::File (juce::String (folder.path().string()));
        r.getChildFile ("bin").createDirectory();
        return r;
    }

    TempFolder folder;
    std::string oldPath;
    bool hadPath = false;
};
} // namespace zuv::test
