/*
 * Turns incoming notes and controller messages into parameter changes or queued actions. On the
 * audio thread, matchMidi pins one of two lookup tables for the block and handle looks up each
 * message there; parameters are set directly, while actions go through a FIFO. On the message
 * thread, service runs every 5 ms to drain that FIFO, finish a learn and retry a held rebuild. The
 * mappings list is the source and the tables are derived from it, so an edit to the list takes
 * effect only after a rebuild.
 */
#include "control/MidiMapper.h"

#include <algorithm>
#include <cmath>

namespace zuv
{
namespace
{
// Values are compared in parameter units with an absolute tolerance: 0.50000 and 0.50005 count as
// the same control, 0.500 and 0.501 do not.
constexpr float kValueTolerance = 1.0e-4f;

bool sameControl (const MidiMapper::Mapping& m, const juce::String& target, int mode, float value)
{
    return m.target == target && m.mode == mode && std::abs (m.value - value) <= kValueTolerance;
}

/** The action and deck an "action:" target names; false when it names none. */
bool resolveAction (const juce::String& target, Action& action, int& deck)
{
    if (! target.startsWith ("action:"))
        return false;

    auto name = target.substring (7);
    deck = -1;

    if (name.endsWith ("_a") || name.endsWith ("_b"))
    {
        deck = name.endsWith ("_a") ? 0 : 1;
        name = name.length() > 2 ? name.dropLastCharacters (2) : juce::String();
    }

    for (int i = 0; i < kNumActions; ++i)
    {
        if (name == kActionNames[(size_t) i])
        {
            action = static_cast<Action> (i);
            // A deck action needs a suffix and any other action must have none; a mismatch is
            // refused rather than given a default deck.
            return isDeckAction (action) == (deck >= 0);
        }
    }

    return false;
}
} // namespace

MidiMapper::MidiMapper (juce::AudioProcessorValueTreeState& tree, ActionCallback onAction)
    : parameters (tree)
    , actionCallback (std::move (onAction))
{
    startTimer (5);
}

MidiMapper::~MidiMapper()
{
    stopTimer();
}

juce::String MidiMapper::actionTarget (int action, int deck)
{
    const auto known = actionFromNumber (action);
    if (! known)
        return {};

    juce::String target ("action:");
    target << kActionNames[(size_t) action];

    if (isDeckAction (*known))
        target << (deck == 1 ? "_b" : "_a");

    return target;
}

//==============================================================================
void MidiMapper::processMidi (juce::MidiBuffer& midi) noexcept
{
    matchMidi (midi);

    // Nothing is passed on: the system sends no MIDI. clear() keeps the buffer's storage.
    midi.clear();
}

void MidiMapper::matchMidi (const juce::MidiBuffer& midi) noexcept
{
    if (midi.isEmpty())
        return;

    // Mark the table before trusting it: a rebuild that published a new table between the
    // read and the mark would otherwise be free to rewrite the one this block is about to use.
    int index = activeTable.load (std::memory_order_seq_cst);
    for (;;)
    {
        // Sequential consistency on both atomics is what makes this work: either the rebuild sees
        // this mark and holds back, or the second load here sees the newly published index and the
        // loop marks that table instead. Weaker ordering could let the two sides miss each other.
        readingTable.store (index, std::memory_order_seq_cst);
        const int again = activeTable.load (std::memory_order_seq_cst);
        if (again == index)
            break;
        index = again;
    }

    const Table& table = tables[(size_t) (index & 1)];
    bool captureDone = false;

    // Read each event in place: building a MidiMessage would allocate for long events.
    for (const auto metadata : midi)
        handle (metadata.data, metadata.numBytes, table, captureDone);

    readingTable.store (-1, std::memory_order_seq_cst);
}

void MidiMapper::handle (const uint8_t* data, int numBytes, const Table& table, bool& captureDone) noexcept
{
    if (data == nullptr || numBytes < 3)
        return;

    const int status = data[0];
    const int kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90 && kind != 0xB0)
        return;

    const bool note = kind != 0xB0;
    const int number = std::min ((int) data[1], 127);
    const int second = std::min ((int) data[2], 127);
    // A note-on with velocity 0 is a release, and a controller counts as pressed from 64 up.
    const bool pressed = note ? (kind == 0x90 && second > 0) : second >= 64;
    // Same layout as keyFor, but the channel nibble is already zero-based: controller 7 on channel
    // 2 gives 7 + 128 = 135. The clamps keep the largest key at 4095, the last slot.
    const int key = number | ((status & 0x0F) << 7) | ((note ? 1 : 0) << 11);

    // Learn capture: the first note press or controller message of an armed learn.
    if (! captureDone && (pressed || ! note))
    {
        // Note releases do not get here, or letting go of a held key would be learned; a
        // controller is captured at any value.
        auto word = learnWord.load (std::memory_order_acquire);
        while (stateOf (word) == kArmed)
        {
            const auto captured = makeLearnWord ((uint32_t) (word >> 32), kCaptured, key);
            // On failure word is reloaded: a spurious failure or a fresh arm tries again, while a
            // cancel ends the loop and the message goes on to the normal lookup.
            if (learnWord.compare_exchange_weak (word, captured, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                learnedKey.exchange (key, std::memory_order_acq_rel);
                learning.exchange (false, std::memory_order_acq_rel);
                // Returning after this keeps the captured message from also firing the mapping its
                // key may already have.
                captureDone = true;
                return;
            }
        }
    }

    const int index = table.slot[(size_t) key];
    if (index < 0 || index >= kMaxBindings)
        return;

    const Binding& b = table.binding[(size_t) index];

    if (b.action >= 0)
    {
        if (! pressed && b.mode != Momentary)
            return;

        // A single slot never wraps, so only the first block matters; when the queue is full its
        // size is 0 and the event is dropped without waiting.
        const auto scope = actionFifo.write (1);
        if (scope.blockSize1 > 0)
            actionEvents[(size_t) scope.startIndex1] = { (int16_t) b.action, (int16_t) b.deck, pressed };
        return;
    }

    if (b.parameter == nullptr)
        return;

    // Negative means no change: a release in Toggle or SetValue, or a mode not listed below,
    // leaves the parameter alone.
    float newValue = -1.0f;

    switch (b.mode)
    {
        case Direct:
            newValue = note ? (pressed ? 1.0f : 0.0f) : (float) second / 127.0f;
            break;
        case Toggle:
            // Works from the parameter's current value, so it stays right after the host or the
            // interface has moved it; exactly 0.5 goes to 1.
            if (pressed)
                newValue = b.parameter->getValue() > 0.5f ? 0.0f : 1.0f;
            break;
        case SetValue:
            if (pressed)
                newValue = b.value;
            break;
        case Momentary:
            newValue = pressed ? 1.0f : 0.0f;
            break;
        default:
            break;
    }

    if (newValue >= 0.0f)
        b.parameter->setValueNotifyingHost (newValue);
}

//==============================================================================
void MidiMapper::rebuild()
{
    JUCE_ASSERT_MESSAGE_THREAD
    changeCount.fetch_add (1);
    // When the build is held back, service repeats it from the mappings as they stand then, so
    // several held edits can end in one build.
    rebuildHeld = ! buildInactiveTable();
}

bool MidiMapper::buildInactiveTable()
{
    const int current = activeTable.load (std::memory_order_seq_cst);
    const int target = 1 - current;

    // The audio thread may still be in a block that read the target before the last switch.
    if (readingTable.load (std::memory_order_seq_cst) == target)
        return false;

    Table& table = tables[(size_t) target];
    // Clearing the slots is enough: old bindings may remain in the array, but no slot leads to
    // them.
    table.slot.fill (-1);

    int count = 0;
    for (const auto& m : mappings)
    {
        if (count >= kMaxBindings)
            break;

        Binding binding;
        binding.mode = m.mode;

        Action action {};
        int deck = -1;
        if (resolveAction (m.target, action, deck))
        {
            binding.action = actionNumber (action);
            binding.deck = deck;
        }
        else if (auto* p = parameters.getParameter (m.target))
        {
            binding.parameter = p;
            // Converted here so the audio thread only has to copy it; on a linear range of 0 to
            // 200, 50 becomes 0.25. A result that is not finite becomes 0.
            const float normalised = p->convertTo0to1 (m.value);
            binding.value = std::isfinite (normalised) ? juce::jlimit (0.0f, 1.0f, normalised) : 0.0f;
        }
        else
        {
            continue;
        }

        table.binding[(size_t) count] = binding;
        // If two mappings share a key, the later one takes the slot.
        table.slot[(size_t) keyFor (m.note, m.ch, m.num)] = (int16_t) count;
        ++count;
    }

    activeTable.store (target, std::memory_order_seq_cst);
    return true;
}

void MidiMapper::clear()
{
    mappings.clear();
    rebuild();
}

//==============================================================================
void MidiMapper::arm (const juce::String& target, int mode, float value)
{
    JUCE_ASSERT_MESSAGE_THREAD
    pendingLearn = {};
    pendingLearn.target = target;
    pendingLearn.mode = mode;
    pendingLearn.value = value;

    // Cleared before the word is armed, so a capture that follows at once is not wiped.
    learnedKey.exchange (-1);
    learnWord.store (makeLearnWord (++armGeneration, kArmed, 0), std::memory_order_release);
    learning.exchange (true);
    changeCount.fetch_add (1);
}

void MidiMapper::cancelLearn()
{
    // Storing a new generation makes a capture still in flight fail its compare-exchange.
    learnWord.store (makeLearnWord (++armGeneration, kIdle, 0), std::memory_order_release);
    learning.exchange (false);
    learnedKey.exchange (-1);
    pendingLearn = {};
    changeCount.fetch_add (1);
}

bool MidiMapper::isArmedFor (const juce::String& target, int mode, float value) const
{
    return learning.load() && sameControl (pendingLearn, target, mode, value);
}

void MidiMapper::completeLearn (int key)
{
    // Undoes the key layout: 2108 is 2048 + 60, so it reads as note 60 on channel 1.
    Mapping m;
    m.note = key > 2047;
    m.ch = ((key >> 7) & 15) + 1;
    m.num = key & 127;
    m.target = pendingLearn.target;
    m.mode = pendingLearn.mode;
    m.value = pendingLearn.value;

    // One key drives one control and one control has one key, so both kinds of older mapping go:
    // the one on this key and the one for this control.
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& old)
                                    {
                                        const bool sameKey = old.note == m.note && old.ch == m.ch && old.num == m.num;
                                        return sameKey || sameControl (old, m.target, m.mode, m.value);
                                    }),
                    mappings.end());
    mappings.push_back (m);

    pendingLearn = {};
    rebuild();
}

//==============================================================================
juce::String MidiMapper::describe (const juce::String& target, int mode, float value) const
{
    for (const auto& m : mappings)
    {
        if (! sameControl (m, target, mode, value))
            continue;

        static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        juce::String text;

        if (m.note)
        {
            const int n = juce::jlimit (0, 127, m.num);
            // Note 60 reads C3, since 60 / 12 - 2 = 3 and the remainder is 0; note 0 reads C-2.
            text << "Note " << names[n % 12] << juce::String (n / 12 - 2);
        }
        else
        {
            text << "CC " << juce::String (m.num);
        }

        if (m.ch != 1)
            text << " ch" << juce::String (m.ch);

        return text;
    }

    return {};
}

void MidiMapper::remove (const juce::String& target, int mode, float value)
{
    const auto before = mappings.size();
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& m) { return sameControl (m, target, mode, value); }),
                    mappings.end());

    if (mappings.size() != before)
        rebuild();
}

//==============================================================================
void MidiMapper::timerCallback()
{
    service();
}

void MidiMapper::service()
{
    // Only the events ready now: ones that arrive while the dispatcher runs wait for the next tick.
    const auto scope = actionFifo.read (actionFifo.getNumReady());

    auto hand = [this] (int start, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto e = actionEvents[(size_t) (start + i)];
            if (actionCallback)
                actionCallback (e.action, e.deck, e.pressed);
        }
    };

    // The second block holds the events past the wrap at the end of the array. The read scope
    // lives until service returns, so the audio thread cannot reuse these slots while they are
    // handed out.
    hand (scope.startIndex1, scope.blockSize1);
    hand (scope.startIndex2, scope.blockSize2);

    const auto word = learnWord.load (std::memory_order_acquire);
    if (stateOf (word) == kCaptured)
    {
        learnWord.store (makeLearnWord (armGeneration, kIdle, 0), std::memory_order_release);
        learnedKey.exchange (-1);
        learning.exchange (false);

        // The word carries the generation of the arm it was captured for; only the message
        // thread arms, so a captured word always belongs to the current arm.
        if (pendingLearn.target.isNotEmpty())
            completeLearn ((int) (word & 0xFFF));
        else
            changeCount.fetch_add (1);
    }

    // An armed learn whose target was emptied behind the mapper's back counts as cancelled.
    if (stateOf (learnWord.load (std::memory_order_acquire)) == kArmed && pendingLearn.target.isEmpty())
        learnWord.store (makeLearnWord (++armGeneration, kIdle, 0), std::memory_order_release);

    if (rebuildHeld)
        rebuildHeld = ! buildInactiveTable();

    // The flag shown to the interface follows the handshake word; a capture racing this store
    // is put right on the next tick.
    learning.store (stateOf (learnWord.load (std::memory_order_acquire)) == kArmed);
}
} // namespace zuv
