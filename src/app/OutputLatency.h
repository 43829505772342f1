#pragma once

namespace zuv
{
/** The output latency of the standalone holder's current audio device in seconds, asked through
    the device host; 0 without a host, a device or a rate. [message thread] */
double currentOutputLatencySec();
} // namespace zuv
