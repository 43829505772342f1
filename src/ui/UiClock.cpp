/*
 * Both readings go through one file-local pointer: null selects JUCE's clock, otherwise the newest
 * Fake answers. Each Fake restores the one before it, so Fakes must end in reverse order of
 * creation.
 */
#include "ui/UiClock.h"

#include <juce_core/juce_core.h>

namespace zuv
{
namespace
{
UiClock::Fake* fake = nullptr;
} // namespace

uint32_t UiClock::nowMs() noexcept
{
    return fake != nullptr ? (uint32_t) fake->ms() : juce::Time::getMillisecondCounter();
}

double UiClock::hiResMs() noexcept
{
    return fake != nullptr ? fake->ms() : juce::Time::getMillisecondCounterHiRes();
}

UiClock::Fake::Fake (double startMs)
    : timeMs (startMs)
    , previous (fake)
{
    fake = this;
}

UiClock::Fake::~Fake()
{
    fake = previous;
}
} // namespace zuv
