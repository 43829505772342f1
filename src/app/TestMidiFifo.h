#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace zuv
{
/** A MIDI input for tests of the real app, where there is no MIDI device to play: a thread reads
    lines of hexadecimal bytes ("B0 07 40") from a named pipe and hands each note-off, note-on or
    control-change message, time-stamped on arrival, to a sink on the message thread. Anything
    else (other messages, other lengths, stray text) is dropped. Only the app's entry starts one,
    and only when its environment names a pipe. [the reader thread; the sink on the message thread] */
class TestMidiFifo : private juce::Thread
{
public:
    using Sink = std::function<void (const juce::MidiMessage&)>;

    /** The message of one line: exactly three hex bytes, a note-off, note-on or controller status
        and two data bytes below 0x80; nothing for any other line. */
    static std::optional<juce::MidiMessage> parseLine (const juce::String& line);

    /** Whether path names a named pipe (not a regular file, a device or a link to one). */
    static bool isFifo (const juce::String& path);

    /** Starts reading path (which must be a pipe) at once. */
    TestMidiFifo (const juce::String& path, Sink sink);
    /** Stops the thread; messages it posted and that are still on their way are dropped. */
    ~TestMidiFifo() override;

    /** The longest line kept; a longer one is dropped whole. */
    static constexpr int kMaxLine = 256;

private:
    void run() override;
    void deliver (const juce::String& line);

    const juce::String path;
    Sink sink;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
};
} // namespace zuv
