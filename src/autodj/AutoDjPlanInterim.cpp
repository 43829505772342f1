// Interim stand-in: the Auto DJ subsystem's planner replaces it; the dispatcher's skip action
// calls it.
#include "autodj/AutoDj.h"

bool zuv::AutoDj::plan (bool)
{
    // The planner has nothing to plan from until the Auto DJ can read the playing deck's audio.
    return false;
}
