#pragma once

#include "control/Actions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace zuv
{
/** MIDI mappings, the double-buffered lookup tables the audio thread matches against, the queue
    of actions back to the message thread and MIDI learn.

    Threads: mappings, rebuilds and learn arming belong to the message thread; the block callback
    reads the active table, writes the action queue and captures the learned key; the 5 ms timer
    hands queued actions to the dispatcher and completes a learn on the message thread.

    The two tables: a rebuild writes only the table the audio thread is not told to use and then
    publishes it through activeTable. The audio thread marks the table it reads for the length of
    a block (readingTable), so a second rebuild inside one block, which would target the table
    still being read, is held back and done by a later timer tick instead. */
class MidiMapper : private juce::Timer
{
public:
    using ActionCallback = std::function<void (int action, int deck, bool pressed)>;

    enum Mode
    {
        Direct = 0,
        Toggle = 1,
        SetValue = 2,
        Momentary = 3,
        Trigger = 4
    };

    static constexpr int kNumKeys = 4096;
    static constexpr int kMaxBindings = 256;
    static constexpr int kQueueSize = 512;

    struct Binding
    {
        juce::RangedAudioParameter* parameter = nullptr; ///< null for an action binding
        int32_t action = -1;                             ///< negative for a parameter binding
        int32_t deck = -1;                               ///< -1 none, 0 deck A, 1 deck B
        int32_t mode = 0;
        float value = 0.0f; ///< SetValue's value, normalised 0..1
    };

    struct Table
    {
        std::array<int16_t, kNumKeys> slot;
        std::array<Binding, kMaxBindings> binding {};

        Table() { slot.fill (-1); }
    };

    /** One mapping as the user made it; value is in the parameter's own units. */
    struct Mapping
    {
        bool note = false; ///< false: a control change
        int ch = 1;        ///< MIDI channel 1..16
        int num = 0;       ///< note or controller number 0..127
        juce::String target;
        int mode = 0;
        float value = 0.0f;
    };

    struct ActionEvent
    {
        int16_t action = 0;
        int16_t deck = 0;
        bool pressed = false;
    };

    MidiMapper (juce::AudioProcessorValueTreeState& parameters, ActionCallback onAction);
    ~MidiMapper() override;

    /** The lookup key of a message: number | (channel - 1) << 7 | note << 11, each part clamped. */
    static constexpr int keyFor (bool note, int channel, int number) noexcept
    {
        const int n = number < 0 ? 0 : (number > 127 ? 127 : number);
        const int c = channel - 1 < 0 ? 0 : (channel - 1 > 15 ? 15 : channel - 1);
        return n | (c << 7) | ((note ? 1 : 0) << 11);
    }

    /** "action:" + name, with "_a"/"_b" for deck actions; empty for a number outside 0..28. */
    static juce::String actionTarget (int action, int deck);
    static juce::String actionTarget (Action action, int deck) { return actionTarget (actionNumber (action), deck); }

    /** Matches a block's MIDI against the active table and empties the buffer [audio thread]. */
    void processMidi (juce::MidiBuffer& midi) noexcept;

    /** Matches a block's MIDI against the active table, leaving the buffer as it is [audio thread]. */
    void matchMidi (const juce::MidiBuffer& midi) noexcept;

    /** Rebuilds the inactive table from the mappings and makes it active [message thread]. When
        the audio thread still reads that table the rebuild is finished on a later timer tick. */
    void rebuild();

    /** Removes every mapping and rebuilds [message thread]. */
    void clear();

    /** Arms learning for a control's target, mode and value [message thread]; a key captured
        for an earlier arm is discarded. Learning is armed and disarmed only through arm and
        cancelLearn: learning and learnedKey mirror the handshake for the interface to read. */
    void arm (const juce::String& target, int mode, float value);

    /** Disarms learning and discards a captured key [message thread]. */
    void cancelLearn();

    /** Whether learning is armed for this control (target, mode, value) and has captured nothing
        yet [message thread]. */
    bool isArmedFor (const juce::String& target, int mode, float value) const;

    /** "Note C3", "CC 7 ch2"...: the first mapping of this control; empty when none [message thread]. */
    juce::String describe (const juce::String& target, int mode, float value) const;

    /** Erases every mapping of this control and rebuilds if any went [message thread]. */
    void remove (const juce::String& target, int mode, float value);

    /** Hands queued actions to the dispatcher, completes a learn and finishes a held-back
        rebuild [message thread]; the 5 ms timer calls it. */
    void service();

    /** Mappings in the order they were made [message thread]. */
    std::vector<Mapping> mappings;

    /** The armed control (target, mode, value); idle: empty target [message thread]. */
    Mapping pendingLearn;

    /** Rises with every change of the mappings or of the learn state [message thread]. */
    std::atomic<int32_t> changeCount { 0 };

    /** Index of the table the audio thread uses; written by the message thread after the table
        is complete (release), read once per block by the audio thread (acquire). */
    std::atomic<int> activeTable { 0 };

    /** A learn target is armed and no message has been captured yet. Written by arm, cancelLearn
        and the timer, cleared by the audio thread when it captures; for the interface to read. */
    std::atomic<bool> learning { false };

    /** The key the audio thread captured for learning, -1 none; for the interface to read. */
    std::atomic<int32_t> learnedKey { -1 };

private:
    void timerCallback() override;
    bool buildInactiveTable();
    void completeLearn (int key);
    void handle (const uint8_t* data, int numBytes, const Table& table, bool& captureDone) noexcept;

    // The learn handshake in one word, so an arm and a capture can never interleave badly:
    // bits 0..11 the captured key, bits 12..13 the state, bits 32..63 the arm generation.
    // The message thread stores whole words (arm, cancel, completion); the audio thread only
    // moves an armed word to captured with a compare-exchange, so a capture always belongs to
    // the arm it saw and a re-arm between its steps is never overwritten.
    static constexpr uint64_t kIdle = 0, kArmed = 1, kCaptured = 2;
    static constexpr uint64_t makeLearnWord (uint32_t generation, uint64_t state, int key) noexcept
    {
        return ((uint64_t) generation << 32) | (state << 12) | (uint64_t) (key & 0xFFF);
    }
    static constexpr uint64_t stateOf (uint64_t word) noexcept { return (word >> 12) & 3u; }
    std::atomic<uint64_t> learnWord { 0 };
    uint32_t armGeneration = 0; // message thread

    juce::AudioProcessorValueTreeState& parameters;
    ActionCallback actionCallback;

    std::array<Table, 2> tables;
    /** The table the audio thread is reading during a block, -1 between blocks. */
    std::atomic<int> readingTable { -1 };
    bool rebuildHeld = false; // message thread

    // Audio thread to message thread: the audio thread is the only writer, the timer the only reader.
    juce::AbstractFifo actionFifo { kQueueSize };
    std::array<ActionEvent, kQueueSize> actionEvents {};
};
} // namespace zuv
