// Interim stand-in: the Auto DJ subsystem's planner, step and mix automation replace it.
#pragma once

class QuibeProcessor;

namespace zuv
{
/** The Auto DJ planner. For now it holds only the state the dispatcher's skip action reads, and
    never plans. Message thread only. */
class AutoDj
{
public:
    explicit AutoDj (QuibeProcessor* owner)
        : processor (owner)
    {
    }

    /** Plans the next mix; soon: the skip request, mix at the next 4 bars. False: nothing is
        planned yet. */
    bool plan (bool soon);

    QuibeProcessor* processor;
    int state = 0; ///< 0 off, 1 starting, 2 playing, 3 mixing, 4 last track
    bool ready = false;
    double mixStartBeat = -1.0;
};
} // namespace zuv
