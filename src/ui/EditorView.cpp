#include "ui/EditorView.h"

#include "ui/Colours.h"

#include <cmath>

namespace zuv
{
EditorTick EditorTick::of (int64_t tick) noexcept
{
    EditorTick t;
    t.autoDjAndLink = tick % 3 == 0;
    t.browser = (tick + 1) % 6 == 0;
    t.cpuLoad = (tick + 1) % 30 == 0;
    return t;
}

CpuReadout CpuReadout::of (float load)
{
    // nearbyint rounds in the current mode, which is to the nearest with ties to even.
    const int percent = (int) std::nearbyint ((double) load * 100.0);
    return { "CPU " + juce::String (percent) + "%", load > 0.8f ? juce::Colour (kHighLoad) : colours::textDim };
}

juce::String limiterText (float reductionDb)
{
    return reductionDb > 0.5f ? "LIMIT -" + juce::String (reductionDb, 1) : juce::String();
}
} // namespace zuv
