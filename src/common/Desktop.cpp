#include "common/Desktop.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <memory>
#include <vector>

namespace zuv::desktop
{
namespace
{
/** The full path of an executable of this name in a folder of PATH, or empty. */
juce::String findOnPath (const juce::String& name)
{
    const char* path = std::getenv ("PATH");
    if (path == nullptr)
        return {};

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", ""))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue; // a relative entry would find programs in whatever folder we happen to be in

        const auto candidate = juce::File (folder).getChildFile (name);
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName();
    }
    return {};
}

/** Holds the openers started until they end, polling them so each one is reaped (waited for
    without blocking) rather than left a zombie. Deleted with the framework's other singletons. */
class Reaper : public juce::DeletedAtShutdown, private juce::Timer
{
public:
    static Reaper& get()
    {
        if (instance == nullptr)
            instance = new Reaper();
        return *instance;
    }

    ~Reaper() override
    {
        stopTimer();
        instance = nullptr;
    }

    void hold (std::unique_ptr<juce::ChildProcess> child)
    {
        children.push_back (std::move (child));
        if (! isTimerRunning())
            startTimer (250);
    }

private:
    void timerCallback() override
    {
        // isRunning() collects the exit status of a child that has ended.
        std::erase_if (children, [] (const auto& child) { return ! child->isRunning(); });
        if (children.empty())
            stopTimer();
    }

    static inline Reaper* instance = nullptr;
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
};
} // namespace

bool launchOpener (const juce::String& target)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (target.isEmpty() || target.startsWithChar ('-'))
        return false;

    juce::StringArray arguments;
    if (const auto xdgOpen = findOnPath ("xdg-open"); xdgOpen.isNotEmpty())
        arguments = { xdgOpen, target };
    else if (const auto gio = findOnPath ("gio"); gio.isNotEmpty())
        arguments = { gio, "open", target };
    else
        return false;

    auto child = std::make_unique<juce::ChildProcess>();
    if (! child->start (arguments, 0))
        return false;

    Reaper::get().hold (std::move (child));
    return true;
}

bool openAddress (const juce::String& address)
{
    if (! (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")))
        return false;

    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p == 0x7F)
            return false; // white space or a control character: not one address

    return launchOpener (address);
}
} // namespace zuv::desktop
