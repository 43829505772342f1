// The MIDI action dispatcher: what each of the 29 deck and global actions does once the MIDI
// mapper's timer hands it over on the message thread.
#include "app/QuibeProcessor.h"

#include <cmath>

namespace
{
enum Action
{
    play = 0,
    cue,
    syncToggle,
    masterToggle,
    hotcueFirst = 4,
    hotcueLast = 11,
    beatLoop = 12,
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
    autoDjToggle,
    autoDjSkip,
    numActions
};

constexpr float kNudge = 0.04f;
constexpr int kAutoDjPlaying = 2;
} // namespace

void QuibeProcessor::dispatchAction (int action, int deck, bool pressed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (action < 0 || action >= numActions)
        return;

    // Global actions arrive with deck -1; anything but a positive deck means deck A.
    const int d = deck > 0 ? 1 : 0;
    const auto di = (size_t) d;

    // Releases only reach here from momentary mappings; three actions have a release meaning.
    const bool hasRelease = action == cue || action == nudgeDown || action == nudgeUp;
    if (! pressed && ! hasRelease)
        return;

    auto& engine = engines[di];
    const double loopBeats = std::ldexp (1.0, loopSize[di] - 5);
    using Cmd = zuv::DeckEngine::Cmd;

    switch (action)
    {
        case play:
            engine.post (Cmd::PlayPause);
            break;
        case cue:
            engine.post (pressed ? Cmd::CueDown : Cmd::CueUp);
            break;
        case syncToggle:
            setSync (d, ! sync[di].load());
            break;

        case masterToggle:
        {
            // The audio thread reads master, so it changes in one exchange.
            const int current = master.load();
            master.exchange (current == d ? -1 : d);
            ++deckInfo[0].changeCounter;
            ++deckInfo[1].changeCounter;
            break;
        }

        case beatLoop:
            engine.post (Cmd::BeatLoop, loopBeats);
            break;
        case loopIn:
            engine.post (Cmd::LoopIn);
            break;
        case loopOut:
            engine.post (Cmd::LoopOut);
            break;
        case reloop:
            engine.post (Cmd::Reloop);
            break;
        case loopHalve:
            setLoopSizeIndex (d, loopSize[di] - 1);
            break;
        case loopDouble:
            setLoopSizeIndex (d, loopSize[di] + 1);
            break;
        case jumpBack:
            engine.post (Cmd::BeatJump, -loopBeats);
            break;
        case jumpForward:
            engine.post (Cmd::BeatJump, loopBeats);
            break;
        case tap:
            tapTempo (d);
            break;
        case nudgeDown:
            nudge[di].exchange (pressed ? -kNudge : 0.0f);
            break;
        case nudgeUp:
            nudge[di].exchange (pressed ? kNudge : 0.0f);
            break;
        case tempoReset:
            zuv::resetParameterToDefault (parameters, zuv::deckId ("tempo", d));
            break;

        case load:
        case browseUp:
        case browseDown:
        case autoDjToggle:
            // The interface's actions: without an editor there is nobody to carry them out.
            if (onUiAction)
                onUiAction (action, d);
            break;

        case autoDjSkip:
            if (autoDj.state == kAutoDjPlaying && autoDj.ready)
                autoDj.plan (true);
            break;

        default:
            if (action >= hotcueFirst && action <= hotcueLast)
                hotcue (d, action - hotcueFirst);
            break;
    }
}
