#include "common/Desktop.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

#if ! JUCE_WINDOWS
    #include <unistd.h>
#endif

namespace zuv::desktop
{
namespace
{
/** The children started here, until they have finished. A finished child stays a zombie until it
    is waited for, so the list is looked at on every launch and, while it is not empty, once a
    second. */
class Children final : private juce::Timer
{
public:
    bool start (const juce::StringArray& args)
    {
        reap();
        auto child = std::make_unique<juce::ChildProcess>();
        // No stream flags: the child's output and errors go to /dev/null, not to a pipe of ours.
        if (! child->start (args, 0))
            return false;
        running.push_back (std::move (child));
        if (! isTimerRunning())
            startTimer (1000);
        return true;
    }

    int reap()
    {
        std::erase_if (running, [] (const auto& child) { return ! child->isRunning(); });
        if (running.empty())
            stopTimer();
        return (int) running.size();
    }

private:
    void timerCallback() override { reap(); }

    std::vector<std::unique_ptr<juce::ChildProcess>> running;
};

Children& children()
{
    // Kept to the end of the program: a child still running then is left to the system, and the
    // timer is never destroyed after the framework's timer thread has gone.
    static auto* instance = new Children();
    return *instance;
}

bool isExecutableFile (const juce::File& f)
{
#if JUCE_WINDOWS
    return f.existsAsFile();
#else
    return f.existsAsFile() && ::access (f.getFullPathName().toRawUTF8(), X_OK) == 0;
#endif
}
} // namespace

juce::String folderToReveal (const juce::String& fullPath)
{
    // Only an absolute path: the framework resolves any other against the working folder, and a
    // leading "~" against the home folder.
    if (! fullPath.startsWithChar ('/'))
        return {};
    const juce::File f (fullPath);
    if (f.isDirectory())
        return f.getFullPathName();
    if (f.existsAsFile())
        return f.getParentDirectory().getFullPathName();
    return {};
}

juce::String findOnPath (const juce::String& name)
{
    if (name.isEmpty() || name.containsChar ('/'))
        return {};
    const auto folders = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
    for (const auto& folder : folders)
    {
        // An empty or relative entry would run whatever lies in the working folder.
        if (! folder.startsWithChar ('/'))
            continue;
        const auto candidate = juce::File (folder).getChildFile (name);
        if (isExecutableFile (candidate))
            return candidate.getFullPathName();
    }
    return {};
}

juce::StringArray openerCommand (const juce::String& target)
{
    if (target.isEmpty() || target.startsWithChar ('-'))
        return {};
    if (const auto xdgOpen = findOnPath ("xdg-open"); xdgOpen.isNotEmpty())
        return { xdgOpen, target };
    if (const auto gio = findOnPath ("gio"); gio.isNotEmpty())
        return { gio, "open", target };
    return {};
}

bool launch (const juce::StringArray& args)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The framework leaves empty arguments out, which would shift the others.
    if (args.isEmpty() || ! args[0].startsWithChar ('/') || args.contains (juce::String()))
        return false;
    return children().start (args);
}

int reapFinished()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return children().reap();
}

bool reveal (const juce::File& fileOrFolder)
{
#if JUCE_MAC
    if (! fileOrFolder.exists())
        return false;
    fileOrFolder.revealToUser();
    return true;
#else
    const auto folder = folderToReveal (fileOrFolder.getFullPathName());
    if (folder.isEmpty())
        return false;
    return launch (openerCommand (folder));
#endif
}

bool openAddress (const juce::String& address)
{
    if (! (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")))
        return false;

    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p == 0x7F)
            return false; // white space or a control character: not one address

#if JUCE_MAC
    return juce::URL::createWithoutParsing (address).launchInDefaultBrowser(); // no shell on macOS
#else
    return launch (openerCommand (address));
#endif
}
} // namespace zuv::desktop
