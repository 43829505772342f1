#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <vector>

/** Output routing: which stereo pairs of the audio device carry the master and the headphone cue,
    read from and written to the device through the standalone holder. The pure rules live in
    zuv::outputs; the holder is reached only through zuv::DeviceHost. [message thread] */
namespace zuv::outputs
{
/** One stereo output pair offered to the user: output channels 2 x index and 2 x index + 1. */
struct Pair
{
    int index = 0;
    juce::String label;

    bool operator== (const Pair&) const = default;
};

/** The routing as last read from the device. Empty: no pairs, master and cue -1, no name. */
struct Routing
{
    std::vector<Pair> pairs; ///< in index order
    int master = -1;         ///< the master's pair index, -1 none
    int cue = -1;            ///< the cue's pair index, -1 none
    juce::String deviceName;

    bool operator== (const Routing&) const = default;

    /** The pair of this index, or null. */
    const Pair* pair (int index) const noexcept;
};

/** One available MIDI input as the settings panel lists it. */
struct MidiInput
{
    juce::String identifier; ///< the framework's device identifier
    juce::String name;
    bool enabled = false; ///< enabled in the device manager

    bool operator== (const MidiInput&) const = default;
};

/** A pair's label from its two channel names: the shared leading text up to its last space is
    said once ("Output 1" + "Output 2" is "Output 1 + 2", "Left" + "Right" is "Left + Right"). */
juce::String pairLabel (const juce::String& left, const juce::String& right);

/** The pairs a device with these output channel names offers; an odd last channel is left out. */
std::vector<Pair> pairsOf (const juce::StringArray& outputNames);

/** The routing of a device: its pairs, and master and cue from the pairs with an active channel.
    Of the first two such pairs the master is the first, or the second when cueBeforeMain is set
    (the cue lies below the master); a single active pair is the master with no cue. */
Routing routingOf (const juce::String& deviceName, const juce::StringArray& outputNames, const juce::BigInteger& activeOutputs,
                   bool cueBeforeMain);

/** Whether two readings would fill the output boxes alike: the same device name, number of pairs,
    master and cue. */
bool sameChoices (const Routing& a, const Routing& b);

/** The output channels for a master pair and a cue pair (-1 off): exactly the master's two, plus
    the cue's when it is on and not the master. */
juce::BigInteger outputChannels (int masterPair, int cuePair);

/** Whether the cue pair lies below the master pair, so the processor writes the cue first. */
bool cueBeforeMain (int masterPair, int cuePair) noexcept;

/** Whether the cue is really heard on its own outputs: a cue pair and a device with the outputs. */
bool cueActive (const Routing& routing, bool hasCueOutputs) noexcept;

/** The status line under the output boxes. */
juce::String statusText (const Routing& routing, bool cueIsActive);

/** The status line and the MIDI line when there is no standalone holder to ask. */
inline const juce::String kNoHolderOutputsText { "Audio outputs are set in the standalone app." };
inline const juce::String kNoHolderMidiText { "MIDI inputs are set in the standalone app." };
} // namespace zuv::outputs

namespace zuv
{
/** What the settings panel and the processor need of the standalone holder: its current audio
    device, the device set-up, its settings dialog, the MIDI inputs and the saving of the device
    state into the holder's settings file. The app's entry target installs the one adapter over the
    framework's holder; tests install a fake. [message thread] */
class DeviceHost
{
public:
    virtual ~DeviceHost() = default;

    /** Whether the holder is there: an adapter that cannot find it answers false, and deviceHost()
        then returns null. */
    virtual bool isAvailable() = 0;

    /** Whether there is a current audio device; without one the next three are empty. */
    virtual bool hasDevice() = 0;
    virtual juce::String deviceName() = 0;
    virtual juce::StringArray outputNames() = 0;
    virtual juce::BigInteger activeOutputs() = 0;

    virtual juce::AudioDeviceManager::AudioDeviceSetup setup() = 0;
    /** Sets the set-up as the chosen device's; the error text, empty on success. */
    virtual juce::String applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup) = 0;

    /** Opens the holder's own audio and MIDI settings dialog (asynchronously). */
    virtual void showAudioSettings() = 0;

    /** The available MIDI inputs in the framework's order, with their enabled state. */
    virtual std::vector<outputs::MidiInput> midiInputs() = 0;
    virtual void setMidiInputEnabled (const juce::String& identifier, bool enabled) = 0;

    /** Stores the device state ("audioSetup") in the holder's settings file. */
    virtual void saveDeviceState() = 0;

    /** The current device's output latency in seconds; 0 without a device or a rate. */
    virtual double outputLatencySec() = 0;
};

/** The process's host, or null when none is installed or the installed one finds no holder. */
DeviceHost* deviceHost();

/** Installs the process's host (null removes it); the caller keeps it alive while installed. */
void installDeviceHost (DeviceHost* host);

/** Installs a host for its lifetime and puts the previous one back afterwards (tests). */
class ScopedDeviceHost
{
public:
    explicit ScopedDeviceHost (DeviceHost& host);
    ~ScopedDeviceHost();

    ScopedDeviceHost (const ScopedDeviceHost&) = delete;
    ScopedDeviceHost& operator= (const ScopedDeviceHost&) = delete;

private:
    DeviceHost* previous;
};
} // namespace zuv
