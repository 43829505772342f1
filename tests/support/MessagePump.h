#pragma once

#include <functional>

namespace zuv::test
{
/** Runs the message loop until condition() holds or timeoutMs pass; returns condition()'s last
    value. Timers, asynchronous calls and posted completions are delivered meanwhile. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Delivers what waits on the message loop now (up to 1000 messages), without waiting. */
void pumpPending();

/** Runs the message loop for about ms milliseconds. */
void pumpFor (int ms);
} // namespace zuv::test
