// The desktop opener: the target reaches xdg-open (or gio open) as one argument, never through a
// shell, addresses that are not one web address are refused, and every opener is reaped.
#include "common/Desktop.h"

#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace
{
/** Points PATH at one folder for its lifetime. */
class ScopedPath
{
public:
    explicit ScopedPath (const juce::String& value)
    {
        if (const char* old = std::getenv ("PATH"))
            previous = old;
        ::setenv ("PATH", value.toRawUTF8(), 1);
    }

    ~ScopedPath()
    {
        if (previous.has_value())
            ::setenv ("PATH", previous->c_str(), 1);
        else
            ::unsetenv ("PATH");
    }

private:
    std::optional<std::string> previous;
};

/** A program of this name in the folder that writes the count of its arguments, then each on a
    line, to `record` (in one step, so a reader never sees half of it). */
void writeStub (const juce::File& folder, const juce::String& name, const juce::File& record)
{
    const auto stub = folder.getChildFile (name);
    const auto out = record.getFullPathName();
    ASSERT_TRUE (stub.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + out + ".part'\n/bin/mv '" + out
                                           + ".part' '" + out + "'\n",
                                       false, false, "\n")); // line feeds: a CR would end up in the interpreter's name
    ASSERT_TRUE (stub.setExecutePermission (true));
}

/** Children of this process that have ended but were never waited for. */
int zombieChildren()
{
    int count = 0;
    if (auto* proc = ::opendir ("/proc"))
    {
        while (auto* entry = ::readdir (proc))
        {
            std::ifstream stat (std::string ("/proc/") + entry->d_name + "/stat");
            std::string line;
            if (! std::getline (stat, line))
                continue;
            // pid (comm) state ppid ...: comm may hold spaces, so read from its closing parenthesis.
            const auto close = line.rfind (')');
            if (close == std::string::npos || close + 4 >= line.size())
                continue;
            char state = line[close + 2];
            const long ppid = std::strtol (line.c_str() + close + 4, nullptr, 10);
            count += state == 'Z' && ppid == (long) ::getpid() ? 1 : 0;
        }
        ::closedir (proc);
    }
    return count;
}
} // namespace

TEST (Desktop, TheTargetReachesTheOpenerAsOneArgument)
{
    const zuv::test::TempFolder temp;
    const juce::File root (temp.path().string());
    const auto both = root.getChildFile ("both"), gioOnly = root.getChildFile ("gio-only"), none = root.getChildFile ("none");
    for (const auto& f : { both, gioOnly, none })
        ASSERT_TRUE (f.createDirectory());
    const auto record = root.getChildFile ("record");
    writeStub (both, "xdg-open", record);
    writeStub (both, "gio", root.getChildFile ("gio-should-not-run"));
    writeStub (gioOnly, "gio", record);

    const juce::String address = "https://www.beatport.com/track/-/17";
    const juce::String hostile = "/music/a\"; touch pwned; echo \"$(id) `id`.wav";
    struct Case
    {
        const char* what;
        juce::File path;
        bool address; ///< openAddress, else launchOpener
        juce::String target;
        bool started;
        juce::String recorded;
    };
    const Case cases[] = {
        { "xdg-open first", both, true, address, true, "1\n" + address + "\n" },
        { "gio open without xdg-open", gioOnly, true, address, true, "2\nopen\n" + address + "\n" },
        { "no opener at all", none, true, address, false, "" },
        { "a path with quotes and substitutions stays one argument", both, false, hostile, true, "1\n" + hostile + "\n" },
        { "a target that would read as an option", both, false, "--help", false, "" },
        { "an empty target", both, false, "", false, "" },
        { "not a web address", both, true, "file:///etc/passwd", false, "" },
        { "white space in the address", both, true, "https://a.example/x y", false, "" },
        { "a line break in the address", both, true, "https://a.example/x\nhttps://b.example", false, "" },
        { "a relative PATH entry is not searched", juce::File(), true, address, false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        record.deleteFile();
        bool started = false;
        {
            const ScopedPath path (c.path == juce::File() ? juce::String ("both") : c.path.getFullPathName());
            const juce::File here = juce::File::getCurrentWorkingDirectory();
            root.setAsCurrentWorkingDirectory();
            started = c.address ? zuv::desktop::openAddress (c.target) : zuv::desktop::launchOpener (c.target);
            here.setAsCurrentWorkingDirectory();
        }
        EXPECT_EQ (started, c.started);
        if (c.started)
        {
            ASSERT_TRUE (zuv::test::pumpUntil ([&] { return record.existsAsFile(); }, 10000));
            EXPECT_EQ (record.loadFileAsString(), c.recorded);
        }
        else
        {
            zuv::test::pumpFor (50);
            EXPECT_FALSE (record.existsAsFile());
        }
    }
    EXPECT_FALSE (root.getChildFile ("gio-should-not-run").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("pwned").existsAsFile());

    // Every opener that ended has been waited for.
    EXPECT_TRUE (zuv::test::pumpUntil ([] { return zombieChildren() == 0; }, 5000)) << zombieChildren() << " left";
}
