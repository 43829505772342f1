#include "common/Desktop.h"

#include "support/MessagePump.h"
#include "support/StubOpeners.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>
#include <vector>

namespace
{
using zuv::test::StubOpeners;

/** This process's children that have finished but were never waited for. */
int zombieChildren()
{
    int zombies = 0;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! entry.getFileName().containsOnly ("0123456789"))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
        if (fields.size() >= 2 && fields[0] == "Z" && fields[1].getIntValue() == (int) ::getpid())
            ++zombies;
    }
    return zombies;
}

/** A folder whose name a shell would run commands from, with a file in it. */
struct HostileFolder
{
    zuv::test::TempFolder temp;
    juce::File root { juce::String (temp.path().string()) };
    juce::File folder = root.getChildFile ("say \"hi\" $(touch pwned) `id` here");
    juce::File file = folder.getChildFile ("track $(touch pwned).wav");

    HostileFolder()
    {
        EXPECT_TRUE (folder.createDirectory());
        EXPECT_TRUE (file.replaceWithText ("x"));
    }

    bool pwned() const
    {
        return root.getChildFile ("pwned").exists() || folder.getChildFile ("pwned").exists()
               || juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists();
    }
};
/** What an open call reported (started) and what the stubs saw: nothing at all when no program
    is expected, else the one program started once with these arguments, outside a pipe. */
void expectStarted (const StubOpeners& stubs, bool started, const char* expectedProgram, const juce::StringArray& expectedArgs,
                    const char* what)
{
    EXPECT_EQ (started, expectedProgram != nullptr) << what;
    if (expectedProgram == nullptr)
    {
        zuv::test::pumpFor (200);
        EXPECT_TRUE (stubs.calls().empty()) << what;
        return;
    }
    ASSERT_TRUE (stubs.waitForCalls (1)) << what;
    const auto calls = stubs.calls();
    ASSERT_EQ (calls.size(), 1u) << what;
    EXPECT_EQ (calls[0].program, expectedProgram) << what;
    EXPECT_EQ (calls[0].args, expectedArgs) << what;
    EXPECT_FALSE (calls[0].piped) << what << ": a pipe would kill the opened program once we close it";
}
} // namespace

TEST (Desktop, RevealOpensTheFolderWithOneArgumentAndNoShell)
{
    HostileFolder hostile;
    const auto dir = hostile.folder.getFullPathName();

    struct Case
    {
        const char* what;
        juce::StringArray programs; ///< the stubs on PATH, nothing else
        juce::File target;
        const char* expectedProgram; ///< nullptr: nothing started
        juce::StringArray expectedArgs;
    };
    const Case cases[] = {
        { "a folder", { "xdg-open", "gio" }, hostile.folder, "xdg-open", { dir } },
        { "a file: its folder", { "xdg-open" }, hostile.file, "xdg-open", { dir } },
        { "no xdg-open: gio", { "gio" }, hostile.file, "gio", { "open", dir } },
        { "neither", {}, hostile.folder, nullptr, {} },
        { "a missing path", { "xdg-open" }, hostile.folder.getChildFile ("gone"), nullptr, {} },
    };
    for (const auto& c : cases)
    {
        StubOpeners stubs (c.programs);
        expectStarted (stubs, zuv::desktop::reveal (c.target), c.expectedProgram, c.expectedArgs, c.what);
    }
    EXPECT_FALSE (hostile.pwned()) << "a shell ran the name";

    // Only an absolute path that exists is looked at; the framework would resolve others.
    for (const auto& path : { juce::String ("relative/dir"), juce::String ("~"), juce::String(), dir + "/gone" })
        EXPECT_EQ (zuv::desktop::folderToReveal (path), juce::String()) << path;
    EXPECT_EQ (zuv::desktop::folderToReveal (dir + "/"), dir);
}

TEST (Desktop, LaunchTakesOnlyFullPathsAndFindsOpenersOnAbsolutePathEntries)
{
    StubOpeners stubs ({ "xdg-open" });
    EXPECT_FALSE (zuv::desktop::launch ({}));
    EXPECT_FALSE (zuv::desktop::launch ({ "xdg-open", "/tmp" })) << "a bare name would be looked up by the child";
    EXPECT_FALSE (zuv::desktop::launch ({ stubs.bin().getChildFile ("xdg-open").getFullPathName(), "", "/tmp" }))
        << "an empty argument would be dropped and shift the others";

    // An entry that is not absolute would run what lies in the working folder.
    const auto stub = stubs.bin().getChildFile ("xdg-open").getFullPathName();
    for (const auto& [path, expected] :
         std::vector<std::pair<juce::String, juce::String>> { { stubs.bin().getFullPathName(), stub },
                                                              { "bin:" + stubs.bin().getFullPathName(), stub },
                                                              { ":" + stubs.bin().getFullPathName(), stub },
                                                              { "/nonexistent", {} },
                                                              { "", {} } })
    {
        ::setenv ("PATH", path.toRawUTF8(), 1);
        EXPECT_EQ (zuv::desktop::findOnPath ("xdg-open"), expected) << path;
    }
    EXPECT_EQ (zuv::desktop::openerCommand ({}), juce::StringArray());
}

TEST (Desktop, AnAddressReachesTheOpenerAsOneArgumentOrNotAtAll)
{
    const juce::String address = "https://www.beatport.com/track/-/17";
    struct Case
    {
        const char* what;
        juce::StringArray programs;
        juce::String target;
        const char* expectedProgram; ///< nullptr: nothing started
        juce::StringArray expectedArgs;
    };
    const Case cases[] = {
        { "xdg-open first", { "xdg-open", "gio" }, address, "xdg-open", { address } },
        { "gio open without xdg-open", { "gio" }, address, "gio", { "open", address } },
        { "no opener at all", {}, address, nullptr, {} },
        { "not a web address", { "xdg-open" }, "file:///etc/passwd", nullptr, {} },
        { "an option, not an address", { "xdg-open" }, "--help", nullptr, {} },
        { "white space in the address", { "xdg-open" }, "https://a.example/x y", nullptr, {} },
        { "a line break in the address", { "xdg-open" }, "https://a.example/x\nhttps://b.example", nullptr, {} },
    };
    for (const auto& c : cases)
    {
        StubOpeners stubs (c.programs);
        expectStarted (stubs, zuv::desktop::openAddress (c.target), c.expectedProgram, c.expectedArgs, c.what);
    }
    // A target the opener would read as an option is never handed to it, whoever asks.
    StubOpeners stubs ({ "xdg-open" });
    EXPECT_EQ (zuv::desktop::openerCommand ("-x"), juce::StringArray());
}

TEST (Desktop, FinishedOpenersAreReapedSoNoZombieIsLeft)
{
    HostileFolder hostile;
    StubOpeners stubs ({ "xdg-open" });

    ASSERT_TRUE (zuv::desktop::reveal (hostile.folder));
    ASSERT_TRUE (stubs.waitForCalls (1));
    ASSERT_TRUE (zuv::desktop::reveal (hostile.file));
    ASSERT_TRUE (stubs.waitForCalls (2));

    // Both stubs have ended; the next launch or the once-a-second look reaps them, with nobody
    // asking.
    zuv::test::pumpFor (2500);
    EXPECT_EQ (zombieChildren(), 0);
    EXPECT_EQ (zuv::desktop::reapFinished(), 0);
    EXPECT_EQ (stubs.calls().size(), 2u);
}
