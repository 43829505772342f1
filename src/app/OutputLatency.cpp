#include "app/OutputLatency.h"

#include "control/AudioOutputs.h"

namespace zuv
{
double currentOutputLatencySec()
{
    // The holder's own lookup works only where the app's entry is compiled, so the device is
    // asked through the host that the entry installs.
    auto* host = deviceHost();
    return host != nullptr ? host->outputLatencySec() : 0.0;
}
} // namespace zuv
