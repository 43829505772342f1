#include "app/QuibeProcessor.h"

void QuibeProcessor::timerCallback()
{
    // Replaced tracks are freed here, on the message thread, never on the audio thread.
    for (auto& engine : engines)
        engine.releaseRetired();
}
