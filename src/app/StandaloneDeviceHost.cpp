/*
 * Forwards questions and commands about the app's audio and MIDI devices to the device manager
 * inside JUCE's standalone holder. Two local lookups supply the holder and its open device, and
 * the members turn a null from either into an empty value, a message or no action. Changing a
 * device and keeping the change are separate steps: applySetup and setMidiInputEnabled act on the
 * running manager, and saveDeviceState writes its state to disk.
 */
#include "app/StandaloneDeviceHost.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// The holder's lookup is compiled out elsewhere and would always answer null: this file belongs
// to the app's entry target alone.
#if ! JucePlugin_Build_Standalone
    #error "StandaloneDeviceHost.cpp must be compiled with JucePlugin_Build_Standalone (the Quibe target)"
#endif

namespace zuv
{
namespace
{
juce::StandalonePluginHolder* holder()
{
    return juce::StandalonePluginHolder::getInstance();
}

// Null has two causes: there is no holder, or its manager has no device open. Callers that must
// tell them apart ask isAvailable first.
juce::AudioIODevice* currentDevice()
{
    auto* h = holder();
    return h != nullptr ? h->deviceManager.getCurrentAudioDevice() : nullptr;
}
} // namespace

bool StandaloneDeviceHost::isAvailable()
{
    return holder() != nullptr;
}

bool StandaloneDeviceHost::hasDevice()
{
    return currentDevice() != nullptr;
}

juce::String StandaloneDeviceHost::deviceName()
{
    auto* device = currentDevice();
    return device != nullptr ? device->getName() : juce::String();
}

juce::StringArray StandaloneDeviceHost::outputNames()
{
    auto* device = currentDevice();
    return device != nullptr ? device->getOutputChannelNames() : juce::StringArray();
}

juce::BigInteger StandaloneDeviceHost::activeOutputs()
{
    auto* device = currentDevice();
    return device != nullptr ? device->getActiveOutputChannels() : juce::BigInteger();
}

juce::AudioDeviceManager::AudioDeviceSetup StandaloneDeviceHost::setup()
{
    auto* h = holder();
    return h != nullptr ? h->deviceManager.getAudioDeviceSetup() : juce::AudioDeviceManager::AudioDeviceSetup();
}

juce::String StandaloneDeviceHost::applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& wanted)
{
    auto* h = holder();
    if (h == nullptr)
        return "The audio device is not available.";
    // The result is JUCE's error text, empty on success. Passing true marks the setup as the
    // user's explicit choice, which is what makes the manager include it in the state it saves.
    return h->deviceManager.setAudioDeviceSetup (wanted, true);
}

void StandaloneDeviceHost::showAudioSettings()
{
    if (auto* h = holder())
        h->showAudioSettingsDialog();
}

std::vector<outputs::MidiInput> StandaloneDeviceHost::midiInputs()
{
    std::vector<outputs::MidiInput> inputs;
    auto* h = holder();
    if (h == nullptr)
        return inputs;

    // The enabled state is asked by identifier, since two devices may carry the same name.
    for (const auto& info : juce::MidiInput::getAvailableDevices())
        inputs.push_back ({ info.identifier, info.name, h->deviceManager.isMidiInputDeviceEnabled (info.identifier) });
    return inputs;
}

void StandaloneDeviceHost::setMidiInputEnabled (const juce::String& identifier, bool enabled)
{
    if (auto* h = holder())
        h->deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
}

void StandaloneDeviceHost::saveDeviceState()
{
    auto* h = holder();
    if (h == nullptr)
        return;

    // This only puts the device state into the holder's settings object, so it has to come before
    // the file is written below.
    h->saveAudioDeviceState();
    // The holder's settings would be written some seconds later; a device choice is kept at once.
    if (auto* file = dynamic_cast<juce::PropertiesFile*> (h->settings.get()))
        file->saveIfNeeded();
}

double StandaloneDeviceHost::outputLatencySec()
{
    auto* device = currentDevice();
    if (device == nullptr)
        return 0.0;

    const double rate = device->getCurrentSampleRate();
    // The guard avoids dividing by zero when the device reports no rate. As an example, 480
    // samples at 48000 Hz give 0.01 s.
    return rate > 0.0 ? device->getOutputLatencyInSamples() / rate : 0.0;
}
} // namespace zuv
