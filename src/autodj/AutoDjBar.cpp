#include "autodj/AutoDjBar.h"

#include "app/QuibeProcessor.h"

namespace zuv
{
AutoDjBar::AutoDjBar (QuibeProcessor& p)
    : processor (p)
{
    juce::ignoreUnused (processor);
    setInterceptsMouseClicks (false, false);
}

void AutoDjBar::refresh()
{
    ++refreshCount;
}

void AutoDjBar::toggle()
{
    ++toggleCount;
}
} // namespace zuv
