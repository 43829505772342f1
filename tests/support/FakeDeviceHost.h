#pragma once

#include "control/AudioOutputs.h"

#include <initializer_list>
#include <vector>

namespace zuv::test
{
/** A set of channels as the device's set-ups hold them: bit c for channel c. */
inline juce::BigInteger bits (std::initializer_list<int> channels)
{
    juce::BigInteger b;
    for (int c : channels)
        b.setBit (c);
    return b;
}

/** A device host for tests and benchmarks: a device with the given output names whose active
    outputs are the channels of the last set-up it accepted, a list of MIDI inputs, and a record of
    every call that changes something. It installs itself for its lifetime.

    refuseWith makes the next set-ups fail with that text, and a refused set-up closes the device,
    as the framework's device manager does when a device fails to open; a later accepted set-up
    opens it again. [message thread] */
class FakeDeviceHost : public DeviceHost
{
public:
    FakeDeviceHost()
        : scope (*this)
    {
    }

    bool isAvailable() override { return available; }
    bool hasDevice() override { return deviceOpen; }
    juce::String deviceName() override { return deviceOpen ? name : juce::String(); }
    juce::StringArray outputNames() override { return deviceOpen ? channelNames : juce::StringArray(); }
    juce::BigInteger activeOutputs() override { return deviceOpen ? current.outputChannels : juce::BigInteger(); }
    juce::AudioDeviceManager::AudioDeviceSetup setup() override { return current; }

    juce::String applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& wanted) override
    {
        applied.push_back (wanted);
        if (refuseWith.isNotEmpty() && refusals > 0)
        {
            --refusals;
            deviceOpen = false;
            return refuseWith;
        }
        current = wanted;
        deviceOpen = true;
        return {};
    }

    void showAudioSettings() override { ++dialogs; }
    std::vector<zuv::outputs::MidiInput> midiInputs() override { return inputs; }

    void setMidiInputEnabled (const juce::String& identifier, bool enabled) override
    {
        enabledCalls.push_back ({ identifier, enabled });
        for (auto& input : inputs)
            if (input.identifier == identifier)
                input.enabled = enabled;
    }

    void saveDeviceState() override { ++saves; }
    double outputLatencySec() override { return latencySec; }

    /** Opens the device with these channels active, as a saved set-up would at start-up. */
    void open (const juce::BigInteger& active)
    {
        current.outputChannels = active;
        current.useDefaultOutputChannels = false;
        deviceOpen = true;
    }

    /** The next count set-ups fail with text. */
    void refuse (const juce::String& text, int count = 1)
    {
        refuseWith = text;
        refusals = count;
    }

    bool available = true;
    bool deviceOpen = true;
    juce::String name { "Dummy device" };
    juce::StringArray channelNames { "Output 1", "Output 2", "Output 3", "Output 4", "Output 5", "Output 6" };
    juce::AudioDeviceManager::AudioDeviceSetup current;
    std::vector<zuv::outputs::MidiInput> inputs;
    double latencySec = 0.0;

    std::vector<juce::AudioDeviceManager::AudioDeviceSetup> applied;
    std::vector<std::pair<juce::String, bool>> enabledCalls;
    int saves = 0, dialogs = 0;

private:
    juce::String refuseWith;
    int refusals = 0;
    ScopedDeviceHost scope;
};
} // namespace zuv::test
