/*
 * Turns a device's channel names and active-channel bits into stereo pairs with a master and a
 * cue, and turns such a choice back into channel bits. routingOf builds its pairs through pairsOf
 * and pairLabel, and the comparison and status functions read the resulting Routing. These
 * functions keep no state of their own. The last part holds one process-wide host pointer, which
 * installDeviceHost and ScopedDeviceHost write and deviceHost reads.
 */
#include "control/AudioOutputs.h"

namespace zuv::outputs
{
const Pair* Routing::pair (int index) const noexcept
{
    for (const auto& p : pairs)
        if (p.index == index)
            return &p;
    return nullptr;
}

juce::String pairLabel (const juce::String& left, const juce::String& right)
{
    // The shared start, cut back to just after its last space, so "Output 1"/"Output 2" drops
    // "Output " from the right name but "Left"/"Right" (no shared word) keeps both whole.
    int shared = 0;
    const int most = juce::jmin (left.length(), right.length());
    while (shared < most && left[shared] == right[shared])
        ++shared;
    // The cut goes back to a space so that a number is not split: "Output 11" and "Output 12"
    // share 8 characters, but the cut is 7 and the label ends in "12", not "2". Without a space
    // the search gives -1, and the cut is 0.
    const int cut = left.substring (0, shared).lastIndexOfChar (' ') + 1;

    return left.trim() + " + " + right.substring (cut).trim();
}

std::vector<Pair> pairsOf (const juce::StringArray& outputNames)
{
    std::vector<Pair> pairs;
    for (int t = 0; 2 * t + 1 < outputNames.size(); ++t)
        pairs.push_back ({ t, pairLabel (outputNames[2 * t], outputNames[2 * t + 1]) });
    return pairs;
}

Routing routingOf (const juce::String& deviceName, const juce::StringArray& outputNames, const juce::BigInteger& activeOutputs,
                   bool cueBeforeMain)
{
    Routing r;
    r.deviceName = deviceName;
    r.pairs = pairsOf (outputNames);

    std::vector<int> active;
    // One active channel of the two is enough for a pair to count.
    for (const auto& p : r.pairs)
        if (activeOutputs[2 * p.index] || activeOutputs[2 * p.index + 1])
            active.push_back (p.index);

    // The list is ascending, so the bits alone cannot tell master from cue; the flag decides. With
    // pairs 0 and 2 active and the flag set, the master is 2 and the cue 0. A third active pair is
    // ignored.
    if (active.size() >= 2)
    {
        r.master = cueBeforeMain ? active[1] : active[0];
        r.cue = cueBeforeMain ? active[0] : active[1];
    }
    else if (active.size() == 1)
    {
        r.master = active[0];
    }
    return r;
}

bool sameChoices (const Routing& a, const Routing& b)
{
    // Labels are not compared, so a renamed channel alone still counts as the same choices.
    return a.deviceName == b.deviceName && a.pairs.size() == b.pairs.size() && a.master == b.master && a.cue == b.cue;
}

juce::BigInteger outputChannels (int masterPair, int cuePair)
{
    juce::BigInteger channels;
    if (masterPair >= 0)
        channels.setRange (2 * masterPair, 2, true);
    if (cuePair >= 0 && cuePair != masterPair)
        channels.setRange (2 * cuePair, 2, true);
    return channels;
}

bool cueBeforeMain (int masterPair, int cuePair) noexcept
{
    return cuePair >= 0 && cuePair < masterPair;
}

bool cueActive (const Routing& routing, bool hasCueOutputs) noexcept
{
    return routing.cue != -1 && hasCueOutputs;
}

juce::String statusText (const Routing& routing, bool cueIsActive)
{
    if (routing.pairs.empty())
        return "No audio output device: open Audio/MIDI Settings.";
    if (cueIsActive)
    {
        const auto* cue = routing.pair (routing.cue);
        return "Cue (headphones) on " + (cue != nullptr ? cue->label : juce::String());
    }
    if (routing.pairs.size() >= 2)
        return "No cue output: previews play on the master.";
    return "This device has only 2 outputs: the cue needs 4.";
}
} // namespace zuv::outputs

namespace zuv
{
namespace
{
// Installed once by the app's entry before any window exists, swapped only by tests; read on the
// message thread. Atomic so a reader never sees half a pointer whatever thread installs.
std::atomic<DeviceHost*> installed { nullptr };
} // namespace

DeviceHost* deviceHost()
{
    // The pointer is loaded once, so the null test and the returned value concern the same host
    // even if another is installed in between.
    auto* host = installed.load();
    return host != nullptr && host->isAvailable() ? host : nullptr;
}

void installDeviceHost (DeviceHost* host)
{
    installed.store (host);
}

ScopedDeviceHost::ScopedDeviceHost (DeviceHost& host)
    : previous (installed.exchange (&host))
{
}

// Nested scopes must end in reverse order, since each one puts back the pointer it found.
ScopedDeviceHost::~ScopedDeviceHost()
{
    installed.store (previous);
}
} // namespace zuv
