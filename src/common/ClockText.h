#pragma once

#include <juce_core/juce_core.h>

namespace zuv
{
/** A length of whole seconds (0 or more) as minutes, ":" and two-digit seconds, the minutes
    never folded into hours (3725 reads "62:05"). Callers round to whole seconds themselves,
    from whatever unit they hold. */
[[nodiscard]] inline juce::String minutesSecondsText (juce::int64 wholeSeconds)
{
    return juce::String (wholeSeconds / 60) + ":" + juce::String (wholeSeconds % 60).paddedLeft ('0', 2);
}
} // namespace zuv
