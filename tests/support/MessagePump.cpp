#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The platform's single step of the message loop (defined by juce_events on Linux); used so the
// tests need no modal loops in the framework build they share with the app.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zuv::test
{
void pumpPending()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        if (condition())
            return true;

        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return condition();

        // Deliver everything that is waiting, then give timers a moment.
        pumpPending();
        juce::Thread::sleep (1);
    }
}

void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}
} // namespace zuv::test
