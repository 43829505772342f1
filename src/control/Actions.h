#pragma once

#include <array>
#include <optional>

namespace zuv
{
/** The 29 MIDI actions, by their number in mappings and in the mapper's action queue. The deck
    actions come first (up to load); the four after them are global. */
enum class Action : int
{
    play,
    cue,
    sync,
    master,
    hotcue1,
    hotcue2,
    hotcue3,
    hotcue4,
    hotcue5,
    hotcue6,
    hotcue7,
    hotcue8,
    loop,
    loopIn,
    loopOut,
    reloop,
    loopHalve,
    loopDouble,
    jumpBack,
    jumpForward,
    tap,
    nudgeDown,
    nudgeUp,
    tempoReset,
    load,
    browseUp,
    browseDown,
    autoDj,
    autoDjSkip
};

inline constexpr int kNumActions = 29;

/** The action names, indexed by action number; a mapping's target is "action:" + name, with "_a"
    or "_b" for a deck action. */
inline constexpr std::array<const char*, kNumActions> kActionNames {
    "play",      "cue",        "sync",       "master",      "hotcue1",   "hotcue2",   "hotcue3", "hotcue4",
    "hotcue5",   "hotcue6",    "hotcue7",    "hotcue8",     "loop",      "loopIn",    "loopOut", "reloop",
    "loopHalve", "loopDouble", "jumpBack",   "jumpForward", "tap",       "nudgeDown", "nudgeUp", "tempoReset",
    "load",      "browseUp",   "browseDown", "autoDj",      "autoDjSkip"
};

/** Actions below this number belong to a deck and carry "_a" or "_b" in their targets. */
inline constexpr int kNumDeckActions = 25;

static_assert ((int) Action::autoDjSkip + 1 == kNumActions, "one name per action");
static_assert ((int) Action::load + 1 == kNumDeckActions, "load is the last deck action");

/** The action's number, as mappings and the action queue carry it. */
[[nodiscard]] constexpr int actionNumber (Action action) noexcept
{
    return static_cast<int> (action);
}

/** The action with this number; none outside 0..28. */
[[nodiscard]] constexpr std::optional<Action> actionFromNumber (int number) noexcept
{
    if (number < 0 || number >= kNumActions)
        return std::nullopt;
    return static_cast<Action> (number);
}

/** Whether the action belongs to a deck (its target carries "_a" or "_b"). */
[[nodiscard]] constexpr bool isDeckAction (Action action) noexcept
{
    return actionNumber (action) < kNumDeckActions;
}

/** The hot cue an action stands for, 0..7; -1 for any other action. */
[[nodiscard]] constexpr int hotcueIndex (Action action) noexcept
{
    const int n = actionNumber (action) - actionNumber (Action::hotcue1);
    return n >= 0 && n < 8 ? n : -1;
}
} // namespace zuv
