#include "app/OutputLatency.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace zuv
{
double currentOutputLatencySec()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr)
        return 0.0;

    auto* device = holder->deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return 0.0;

    const double rate = device->getCurrentSampleRate();
    return rate > 0.0 ? device->getOutputLatencyInSamples() / rate : 0.0;
}
} // namespace zuv
