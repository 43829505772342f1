/*
 * Turns text lines from a named pipe into MIDI messages on the message thread. The reader thread
 * opens the pipe, joins the bytes of successive reads into lines and passes each complete line to
 * deliver, which parses it, stamps it and posts it. Posted callbacks share only the alive flag
 * with this object, so they can outlive it.
 */
#include "app/TestMidiFifo.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv
{
std::optional<juce::MidiMessage> TestMidiFifo::parseLine (const juce::String& line)
{
    juce::StringArray tokens;
    tokens.addTokens (line.trim(), " \t", {});
    tokens.removeEmptyStrings();
    if (tokens.size() != 3)
        return std::nullopt;

    int bytes[3] {};
    for (int i = 0; i < 3; ++i)
    {
        const auto& token = tokens[i];
        // The checks come before the conversion because getHexValue32 skips characters that are
        // not hex digits instead of failing. One digit is enough: "7" reads as 0x07.
        if (token.isEmpty() || token.length() > 2 || ! token.containsOnly ("0123456789abcdefABCDEF"))
            return std::nullopt;
        bytes[i] = token.getHexValue32();
    }

    // Masking off the low four bits leaves the kind without its channel, so 0x93 counts as 0x90
    // and all 16 channels pass.
    const int kind = bytes[0] & 0xF0;
    if ((kind != 0x80 && kind != 0x90 && kind != 0xB0) || bytes[1] > 0x7F || bytes[2] > 0x7F)
        return std::nullopt;

    juce::MidiMessage message (bytes[0], bytes[1], bytes[2]);
    return message;
}

bool TestMidiFifo::isFifo (const juce::String& path)
{
    struct stat info
    {
    };
    return path.isNotEmpty() && ::lstat (path.toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

TestMidiFifo::TestMidiFifo (const juce::String& p, Sink s)
    : juce::Thread ("Quibe test MIDI")
    , path (p)
    , sink (std::move (s))
{
    // Comes last, as run uses path and sink as soon as the thread starts.
    startThread();
}

TestMidiFifo::~TestMidiFifo()
{
    // The flag is cleared first so that callbacks already queued do nothing. The reader waits at
    // most 100 ms at a time, so it normally sees the stop request well within the 2000 ms allowed.
    alive->store (false);
    stopThread (2000);
}

void TestMidiFifo::deliver (const juce::String& line)
{
    auto message = parseLine (line);
    if (! message)
        return;

    // The framework's collector places a message in the block by this clock.
    message->setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    // The callback captures copies of the flag, sink and message, never this. The flag test
    // protects the sink call only if the destructor also runs on the message thread, as it does in
    // the app's shutdown.
    juce::MessageManager::callAsync (
        [flag = alive, sinkToCall = sink, m = *message]
        {
            if (flag->load() && sinkToCall)
                sinkToCall (m);
        });
}

void TestMidiFifo::run()
{
    while (! threadShouldExit())
    {
        // Non-blocking, so the open never waits for a writer and the thread can always stop.
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            wait (100);
            continue;
        }
        struct stat info
        {
        };
        // The path may have changed since the caller tested it, so the opened descriptor is tested
        // itself. Anything but a pipe ends the thread for good, whereas a failed open is retried.
        if (::fstat (fd, &info) != 0 || ! S_ISFIFO (info.st_mode))
        {
            ::close (fd);
            return;
        }

        // Holds a line split over several reads. It starts empty at each opening, so a last line
        // without its newline is lost when the writer closes.
        std::string pending;
        bool writerLeft = false;
        while (! threadShouldExit() && ! writerLeft)
        {
            pollfd p { fd, POLLIN, 0 };
            if (::poll (&p, 1, 100) <= 0)
                continue;

            char buffer[256];
            const auto n = ::read (fd, buffer, sizeof buffer);
            if (n > 0)
            {
                for (ssize_t i = 0; i < n; ++i)
                {
                    const char c = buffer[i];
                    if (c == '\n')
                    {
                        // pending stops growing at 257 bytes, one past the limit, which marks the
                        // line as too long: 256 bytes are delivered, 300 are dropped at their
                        // newline.
                        if (pending.size() <= (size_t) kMaxLine)
                            deliver (juce::String::fromUTF8 (pending.data(), (int) pending.size()));
                        pending.clear();
                    }
                    else if (pending.size() <= (size_t) kMaxLine)
                    {
                        pending.push_back (c);
                    }
                }
            }
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            {
                writerLeft = true; // every writer closed: open again for the next one
            }
        }
        ::close (fd);
        // The pause keeps the loop from spinning if the reopened pipe reports its end again at
        // once.
        if (writerLeft)
            wait (20);
    }
}
} // namespace zuv
