#pragma once

#include "control/AudioOutputs.h"

namespace zuv
{
/** The device host over the framework's standalone holder. It looks the holder up on every call,
    never keeping it: the holder's "Reset to default state" rebuilds the processor, and before the
    main window exists, or while it goes, there is no holder to find. Built only into the app's
    entry target, the one compiled as the standalone holder. [message thread] */
class StandaloneDeviceHost final : public DeviceHost
{
public:
    bool isAvailable() override;
    bool hasDevice() override;
    juce::String deviceName() override;
    juce::StringArray outputNames() override;
    juce::BigInteger activeOutputs() override;
    juce::AudioDeviceManager::AudioDeviceSetup setup() override;
    juce::String applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup) override;
    void showAudioSettings() override;
    std::vector<outputs::MidiInput> midiInputs() override;
    void setMidiInputEnabled (const juce::String& identifier, bool enabled) override;
    void saveDeviceState() override;
    double outputLatencySec() override;
};
} // namespace zuv
