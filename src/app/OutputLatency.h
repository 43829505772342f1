#pragma once

namespace zuv
{
/** The output latency of the standalone holder's current audio device in seconds: its latency in
    samples over its current rate; 0 without a holder, a device or a rate. [message thread] */
double currentOutputLatencySec();
} // namespace zuv
