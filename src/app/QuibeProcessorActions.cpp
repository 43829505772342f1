// The MIDI action dispatcher: what each of the 29 deck and global actions does once the MIDI
// mapper's timer hands it over on the message thread.
#include "app/QuibeProcessor.h"

void QuibeProcessor::dispatchAction (int action, int deck, bool pressed)
{
    if (const auto known = zuv::actionFromNumber (action))
        dispatchAction (*known, deck, pressed);
}

void QuibeProcessor::dispatchAction (zuv::Action action, int deck, bool pressed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    using zuv::Action;

    // Global actions arrive with deck -1; anything but a positive deck means deck A.
    const int d = (int) zuv::deckIndex (deck);
    const auto di = (size_t) d;

    // Releases only reach here from momentary mappings; three actions have a release meaning.
    const bool hasRelease = action == Action::cue || action == Action::nudgeDown || action == Action::nudgeUp;
    if (! pressed && ! hasRelease)
        return;

    auto& engine = engines[di];
    const double beats = zuv::loopBeats (loopSize[di]);
    using Cmd = zuv::DeckEngine::Cmd;

    switch (action)
    {
        case Action::play:
            engine.post (Cmd::PlayPause);
            break;
        case Action::cue:
            engine.post (pressed ? Cmd::CueDown : Cmd::CueUp);
            break;
        case Action::sync:
            setSync (d, ! sync[di].load());
            break;

        case Action::master:
            toggleMaster (d);
            break;

        case Action::hotcue1:
        case Action::hotcue2:
        case Action::hotcue3:
        case Action::hotcue4:
        case Action::hotcue5:
        case Action::hotcue6:
        case Action::hotcue7:
        case Action::hotcue8:
            hotcue (d, zuv::hotcueIndex (action));
            break;

        case Action::loop:
            engine.post (Cmd::BeatLoop, beats);
            break;
        case Action::loopIn:
            engine.post (Cmd::LoopIn);
            break;
        case Action::loopOut:
            engine.post (Cmd::LoopOut);
            break;
        case Action::reloop:
            engine.post (Cmd::Reloop);
            break;
        case Action::loopHalve:
            setLoopSizeIndex (d, loopSize[di] - 1);
            break;
        case Action::loopDouble:
            setLoopSizeIndex (d, loopSize[di] + 1);
            break;
        case Action::jumpBack:
            engine.post (Cmd::BeatJump, -beats);
            break;
        case Action::jumpForward:
            engine.post (Cmd::BeatJump, beats);
            break;
        case Action::tap:
            tapTempo (d);
            break;
        case Action::nudgeDown:
            nudge[di].exchange (pressed ? -zuv::kNudge : 0.0f);
            break;
        case Action::nudgeUp:
            nudge[di].exchange (pressed ? zuv::kNudge : 0.0f);
            break;
        case Action::tempoReset:
            zuv::resetParameterToDefault (parameters, zuv::deckId (zuv::pTempo, d));
            break;

        case Action::load:
        case Action::browseUp:
        case Action::browseDown:
        case Action::autoDj:
            // The interface's actions: without an editor there is nobody to carry them out.
            if (onUiAction)
                onUiAction (zuv::actionNumber (action), d);
            break;

        case Action::autoDjSkip:
            autoDj.skip(); // only while the next track is ready and no mix runs
            break;
    }
}
