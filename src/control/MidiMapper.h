#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace zuv
{
/** The 29 MIDI action names, indexed by action number; deck actions 0..24 take "_a" or "_b". */
inline constexpr std::array<const char*, 29> kActionNames {
    "play", "cue", "sync", "master", "hotcue1", "hotcue2", "hotcue3", "hotcue4", "hotcue5",
    "hotcue6", "hotcue7", "hotcue8", "loop", "loopIn", "loopOut", "reloop", "loopHalve",
    "loopDouble", "jumpBack", "jumpForward", "tap", "nudgeDown", "nudgeUp", "tempoReset", "load",
    "browseUp", "browseDown", "autoDj", "autoDjSkip"
};

/** MIDI mappings, the double-buffered lookup tables the audio thread matches against, the queue
    of actions back to the message thread and MIDI learn.

    Threads: mappings, rebuilds and learn arming belong to the message thread; the block callback
    reads the active table and writes the action queue and the learned key; the 5 ms timer hands
    queued actions to the dispatcher on the message thread. */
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

    struct Binding
    {
        std::atomic<float>* param = nullptr;  ///< null for an action binding
        int32_t action = -1;                  ///< negative for a parameter binding
        int32_t deck = -1;
        int32_t mode = 0;
        float value = 0.0f;
    };

    struct Table
    {
        std::array<int16_t, 4096> slots;
        std::array<Binding, 256> bindings;

        Table() { slots.fill (-1); }
    };

    struct Mapping
    {
        bool note = false;
        int channel = 1;
        int number = 0;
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

    /** Matches a block's MIDI against the active table [audio thread]. */
    void processMidi (const juce::MidiBuffer& midi) noexcept;

    std::atomic<int> activeTable { 0 };
    std::atomic<bool> learning { false };
    std::atomic<int32_t> learnedKey { -1 };
    Mapping pendingLearn;
    std::atomic<int32_t> changeCount { 0 };
    std::vector<Mapping> mappings;

private:
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& parameters;
    ActionCallback actionCallback;
    std::array<Table, 2> tables;
    juce::AbstractFifo actionFifo { 512 };
    std::array<ActionEvent, 512> actionEvents {};
    juce::MidiBuffer learnBuffer;
};
} // namespace zuv
