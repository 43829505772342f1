#pragma once

#include "engine/KeylockStretcher.h"
#include "engine/SyncInfo.h"
#include "engine/TrackAudio.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zuv
{
/** The playback engine of one deck (deck A, deck B and the preview each own one).

    Threads: the message thread posts commands through a single-producer/single-consumer ring
    (post), hands a decoded track over (setTrack), sets the beat grid (setGrid) and releases the
    track a hand-over replaced (releaseRetired). The audio thread calls process once per block; it
    takes a pending track, runs the queued commands, renders and publishes its state as atomics
    that any thread may read. The audio thread never frees a track and never blocks. With keylock
    on, the output comes from the KeylockStretcher the engine owns, which cuts its grains from
    readSpan. The commands themselves are run in DeckEngineCommands.cpp.

    Reading the published state for one load: load trackGeneration first, then the fields. The
    generation is stored last in every block, so fields read after a generation that names the
    newest load never belong to the track before it. */
class DeckEngine : private KeylockStretcher::Source
{
public:
    enum class Cmd : int32_t
    {
        PlayPause = 0,
        Play = 1,
        Pause = 2,
        CueDown = 3,
        CueUp = 4,
        Seek = 5,     ///< value: target in seconds; flag: kExactSeek or kPhaseKeepingSeek
        SetCue = 6,   ///< value: cue point in seconds
        BeatLoop = 7, ///< value: loop length in beats
        LoopIn = 8,
        LoopOut = 9,
        LoopExit = 10,
        Reloop = 11,
        LoopResize = 12, ///< value: new length in beats
        BeatJump = 13,   ///< value: distance in beats, negative backwards
        Resync = 14
    };

    struct Command
    {
        Cmd cmd = Cmd::PlayPause;
        double value = 0.0;
        bool flag = false; ///< read by Seek only
    };

    /** Seek's flag. An exact seek lands on its target (inside the track) and, while the deck
        follows a tempo source, lines the deck up with the source again. A phase-keeping seek, while
        the deck plays with quantize on, moves the target by less than half a beat so the beat
        heard goes on in phase; a target before the start goes to the first frame when stopped,
        forward by whole beats of the grid when playing. */
    static constexpr bool kExactSeek = true;
    static constexpr bool kPhaseKeepingSeek = false;

    /** What the block callback hands the engine for one block. */
    struct Control
    {
        double tempoRatio = 1.0;
        float nudge = 0.0f; ///< relative speed offset, -0.3 .. +0.3
        bool keylock = false;
        bool quantize = true;
        bool sync = false;
    };

    static constexpr int kRingSize = 256;

    DeckEngine();
    ~DeckEngine();

    DeckEngine (const DeckEngine&) = delete;
    DeckEngine& operator= (const DeckEngine&) = delete;

    /** Audio set-up: sizes every buffer for the device rate. The block size is not used.
        Called while no block is being processed. */
    void prepare (double sampleRate, int blockSize = 0);

    /** Queues one command [message thread]; a full ring drops it silently (at most 255 wait). */
    void post (Cmd cmd, double value = 0.0, bool flag = false);

    /** Hands a decoded track over, to start at startSec [message thread]. A pending track that
        was never taken is released here. loadGeneration names the load it belongs to; the engine
        publishes it once the track is taken. */
    void setTrack (TrackAudioPtr track, double startSec, int loadGeneration = 0);

    /** Sets the beat grid [message thread]; copied by the engine at the start of every block. */
    void setGrid (double bpm, double firstBeatSec);

    /** Frees the track a hand-over replaced [message thread], never under the lock. */
    void releaseRetired();

    /** Renders one block into left/right [audio thread]. sync is null for the preview engine. */
    void process (float* left, float* right, int numSamples, const Control& control, const SyncInfo* sync) noexcept;

    /** The beat at or just below frames while quantize is on and a grid is set, else frames
        itself [audio thread]. */
    double snapFloor (double frames, bool quantize) const noexcept;

    /** One Catmull-Rom interpolated frame of the current track; silence outside it [audio thread]. */
    void readRaw (double frame, float& left, float& right) const noexcept;

    /** One frame with the active loop folded in and its seam crossfaded [audio thread]. */
    void readFrame (double frame, float& left, float& right) const noexcept;

    // Published state, written by the audio thread after every block.
    std::atomic<bool> hasTrack { false }, isPlaying { false }, isLooping { false }, hasEnded { false };
    std::atomic<double> positionSec { 0.0 }, speed { 0.0 }, tempoRatio { 1.0 }, cueSec { 0.0 };
    std::atomic<double> loopInSec { -1.0 }, loopOutSec { -1.0 }, blockTimeMs { 0.0 };
    /** The load generation of the track the published state belongs to (0 before any track). */
    std::atomic<int> trackGeneration { 0 };

    // The grid as last set by the message thread.
    std::atomic<double> gridBpm { 0.0 }, gridFirstBeat { 0.0 };

private:
    friend struct DeckEngineProbe;

    void takePendingTrack() noexcept;
    void runCommands (const Control& control) noexcept;
    void handle (const Command& command, const Control& control) noexcept;
    void updateSpeed (const Control& control, const SyncInfo* sync) noexcept;
    void render (float* left, float* right, int numSamples, const Control& control) noexcept;
    void publish() noexcept;

    /** A distance in beats folded into [-0.5, 0.5). */
    static double foldPhase (double difference) noexcept { return difference - std::floor (difference + 0.5); }
    /** How far past its beat a beat count lies, in [0, 1). */
    static double fraction (double beats) noexcept { return beats - std::floor (beats); }

    // Transport helpers, all in frames of the current track.
    bool hasGrid() const noexcept { return bpm > 1.0; }
    double beatFrames() const noexcept { return 60.0 / bpm * trackRate(); }
    double beatOrHalfSecond() const noexcept { return hasGrid() ? beatFrames() : 0.5 * trackRate(); }
    double beatsAt (double frames) const noexcept { return (frames / trackRate() - firstBeatSec) * bpm / 60.0; }
    double nearestBeat (double frames) const noexcept;
    double clampToTrack (double frames) const noexcept;
    double forwardToStart (double frames) const noexcept;
    void beginDeclick (double fromFrames) noexcept;
    void stop() noexcept;
    void start() noexcept;
    void jumpFrom (double fromFrames) noexcept;
    void jumpTo (double frames) noexcept;
    void clearEnded() noexcept { hasEnded.exchange (false); }

    /** readFrame at start + j * step for j = 0 .. count - 1, into left/right, or their sum into
        mono when left is null; the keylock stretcher cuts its grains from it. Runs of plain track
        audio skip the per-frame checks. */
    void readSpan (double start, double step, int count, float* left, float* right, float* mono) const noexcept override;
    double seamFrames() const noexcept;
    double trackRate() const noexcept { return current != nullptr ? current->sampleRate : 44100.0; }

    double outputRate = 44100.0;

    TrackAudioPtr current;
    juce::SpinLock trackLock;
    TrackAudioPtr pending;
    TrackAudioPtr retired;
    double pendingStartSec = 0.0;
    int pendingGeneration = 0;
    int publishedGeneration = 0; ///< generation of current, published as trackGeneration
    std::atomic<bool> pendingFlag { false };

    juce::AbstractFifo commandFifo { kRingSize };
    std::array<Command, kRingSize> commands {};

    // Transport state, audio thread only. Positions are frames of the current track.
    double positionFrames = 0.0;
    double cueFrames = 0.0;
    bool playing = false;
    bool cueHeld = false;
    bool resyncPending = false;
    bool lastKeylock = false;
    double loopInFrames = -1.0;
    double loopOutFrames = -1.0;
    bool loopOn = false;
    double bpm = 0.0;             ///< the grid, copied at the start of every block
    double firstBeatSec = 0.0;    ///< ditto
    double framesPerSample = 1.0; ///< how far the playhead moves per output sample
    double declickFrames = 0.0;   ///< where the fade-out of what played before reads
    double declickFramesPerSample = 0.0;
    int32_t declickLeft = 0; ///< output samples of the fade-out still to come
    int32_t fadeInCount = 128;

    KeylockStretcher stretcher { *this };
    double blockSpeed = 1.0;
    // With keylock audible, a fade-out continues what was heard: the rest of the finished hop
    // and the overlap waiting in the accumulators, not the track at the playhead.
    std::vector<float> tailL, tailR;
    bool declickFromTail = false;
};
} // namespace zuv
