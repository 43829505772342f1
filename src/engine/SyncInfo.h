#pragma once

namespace zuv
{
/** The sync source handed to a deck engine for one block: from the sync session (all five
    fields) or from the other deck (no bar phase, a phase only while it plays). */
struct SyncInfo
{
    bool valid = false;
    bool phaseValid = false;
    double tempo = 0.0;     ///< bpm
    double beatPhase = 0.0; ///< 0..1
    double barPhase = -1.0; ///< 0..1, negative when the source has no bar phase
};
} // namespace zuv
