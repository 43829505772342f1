#pragma once

#include "engine/ReverbBus.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zuv::dsp
{
/** Effect lengths in beats, picked by the effect parameter (entry trunc(n * param), clamped). */
inline constexpr std::array<double, 5> echoBeats { 0.25, 0.5, 0.75, 1.0, 2.0 };
inline constexpr std::array<double, 4> rollBeats { 0.125, 0.25, 0.5, 1.0 };
inline constexpr std::array<double, 4> gateBeats { 1.0, 0.5, 0.25, 0.125 };
inline constexpr std::array<double, 4> flangerBeats { 1.0, 2.0, 4.0, 8.0 };

/** The effect types, in the order of the deck's effect choice. */
enum class FxType : int
{
    echo = 0,
    reverb = 1,
    roll = 2,
    gate = 3,
    flanger = 4,
    crush = 5
};

/** The entry of a beat table that a parameter value 0..1 picks. */
template <size_t N> double beatsFor (const std::array<double, N>& table, float param) noexcept
{
    const int index = std::clamp ((int) ((float) N * param), 0, (int) N - 1);
    return table[(size_t) index];
}

/** A deck's effect unit: roll, gate, flanger, crush, echo and reverb in series, of which the
    deck's effect choice selects one. Every stage fades in and out, so switching the unit or its
    type never clicks; the echo and the reverb ring out after they are switched off.

    Threads: prepare while no block runs; process on the audio thread, once per block. */
class LiveFx
{
public:
    LiveFx();

    /** Sizes and clears every line and the work buffer [message or device thread]. */
    void prepare (double sampleRate, int blockSize);

    /** Processes one block of the deck in place [audio thread]. tempo (bpm) and beat describe the
        deck at the start of the block. A block longer than the prepared size is worked through
        in pieces of that size, so nothing grows here. */
    void process (float* left, float* right, int numSamples, bool on, int type, float param, float amount, double tempo,
                  double beat) noexcept;

    /** True while any stage is selected, fading or ringing. */
    bool isRunning() const noexcept;

    int echoLineLength() const noexcept { return echoLength; }
    int rollLineLength() const noexcept { return rollLength; }
    int flangerLineLength() const noexcept { return flangerLength; }

private:
    struct Level
    {
        float value = 0.0f;
        float coefficient = 0.0f;

        float step (float target) noexcept { return value = target + (value - target) * coefficient; }
    };

    void processChunk (float* left, float* right, int numSamples, bool on, int type, float param, float amount, double tempo,
                       double beat) noexcept;
    void runRoll (float* l, float* r, int n, bool selected, double samplesPerBeat, float param) noexcept;
    void runGate (float* l, float* r, int n, bool selected, double beat, double beatsPerSample, float param,
                  float amount) noexcept;
    void runFlanger (float* l, float* r, int n, bool selected, double beat, double beatsPerSample, float param,
                     float amount) noexcept;
    void runCrush (float* l, float* r, int n, bool selected, float param, float amount) noexcept;
    void runEcho (float* l, float* r, int n, bool selected, double samplesPerBeat) noexcept;
    void runReverb (float* l, float* r, int n, bool selected, float amount) noexcept;

    double sampleRate = 44100.0;
    int32_t echoLength = 1;
    std::vector<float> echoL, echoR;
    int32_t echoWrite = 0;
    float echoToneL = 0.0f, echoToneR = 0.0f;
    float echoDelay = -1.0f;
    ReverbBus reverb;
    juce::AudioBuffer<float> work;
    Level echoSend, echoWet, reverbSend, rollLevel, gateDepth, gateValue;
    bool echoTail = false, reverbTail = false;
    float echoLengthBeats = 0.5f;
    float echoFeedback = 0.5f;
    float echoWetTarget = 0.0f;
    float reverbRoomSize = 0.7f;
    Level flangerLevel, flangerDepth, crushLevel;
    std::vector<float> flangerL, flangerR;
    int32_t flangerLength = 1;
    int32_t flangerWrite = 0;
    double flangerPeriod = 1.0;
    float flangerFeedback = 0.25f;
    float crushPhase = 1.0f;
    float crushIncrement = 1.0f;
    float crushSteps = 32768.0f;
    float crushHeldL = 0.0f, crushHeldR = 0.0f;
    std::vector<float> rollL, rollR;
    int32_t rollLength = 1;
    int32_t rollWrite = 0;
    int32_t rollStart = 0;
    int32_t rollCount = 0;
    int32_t rollCounter = 0;
    bool rollActive = false, rollCaptured = false;
};
} // namespace zuv::dsp
