/*
 * Checks how lines of hex text become MIDI messages and how they travel through a named pipe. The
 * first test calls the parser directly, with no pipe. The second makes a real pipe in a temporary
 * folder, writes to it through short-lived writers and pumps the message loop until the reader's
 * callback has filled a shared vector.
 */
#include "app/TestMidiFifo.h"

#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using zuv::TestMidiFifo;

TEST (TestMidiFifo, OnlyThreeByteNoteAndControllerLinesAreMessages)
{
    struct Case
    {
        const char* line;
        bool message;
        // Left out in the rejected rows, where they are zero and not read.
        int status, data1, data2;
    };
    // Bytes are hex in either case, so "b5 07 7f" gives 0xB5, 7, 127; the third row has extra
    // blanks, a tab and a carriage return.
    const Case cases[] = {
        { "B0 07 40", true, 0xB0, 7, 64 },
        { "b5 07 7f", true, 0xB5, 7, 127 },
        { "  90\t3C 64  \r", true, 0x90, 60, 100 },
        { "80 3C 00", true, 0x80, 60, 0 },
        { "9F 7F 7F", true, 0x9F, 127, 127 },
        { "E0 00 40", false }, // pitch bend
        { "A0 3C 10", false }, // aftertouch
        { "F0 7E 7F", false }, // system exclusive start
        { "C0 05", false },    // programme change: two bytes
        { "B0 07", false },
        { "B0 07 40 00", false },
        { "B0 80 40", false }, // a data byte with the status bit
        { "B0 07 100", false },
        { "B0 07 4G", false },
        { "0xB0 07 40", false },
        { "", false },
        { "hello there you", false },
    };
    for (const auto& c : cases)
    {
        const auto m = TestMidiFifo::parseLine (c.line);
        ASSERT_EQ (m.has_value(), c.message) << c.line;
        if (! m)
            continue;
        ASSERT_EQ (m->getRawDataSize(), 3) << c.line;
        EXPECT_EQ (m->getRawData()[0], c.status) << c.line;
        EXPECT_EQ (m->getRawData()[1], c.data1) << c.line;
        EXPECT_EQ (m->getRawData()[2], c.data2) << c.line;
    }
}

TEST (TestMidiFifo, ReadsLinesFromThePipeForEveryWriterInTurn)
{
    zuv::test::TempFolder folder;
    const auto fifo = (folder.path() / "midi").string();
    const auto plain = (folder.path() / "plain").string();
    const auto link = (folder.path() / "link").string();
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    ASSERT_TRUE (juce::File (plain).create());
    ASSERT_EQ (::symlink (fifo.c_str(), link.c_str()), 0);

    EXPECT_TRUE (TestMidiFifo::isFifo (fifo));
    EXPECT_FALSE (TestMidiFifo::isFifo (plain));
    EXPECT_FALSE (TestMidiFifo::isFifo (link)) << "a link is not followed";
    EXPECT_FALSE (TestMidiFifo::isFifo ((folder.path() / "missing").string()));
    EXPECT_FALSE (TestMidiFifo::isFifo (""));

    std::vector<juce::MidiMessage> seen;
    // The callback holds `seen` by reference, so the vector is declared first and outlives the
    // reader.
    auto reader = std::make_unique<TestMidiFifo> (fifo, [&] (const juce::MidiMessage& m) { seen.push_back (m); });

    auto write = [&] (const std::string& text)
    {
        const int fd = ::open (fifo.c_str(), O_WRONLY); // waits for the reader to open its end
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::write (fd, text.data(), text.size()), (ssize_t) text.size());
        ::close (fd);
    };
    const double before = juce::Time::getMillisecondCounterHiRes() * 0.001;
    // Only the first of these three lines may arrive; the next writer's note then shows that
    // reading goes on after the overlong one.
    write ("B0 07 40\nF0 7E 7F\n" + std::string (300, '9') + "\n");
    juce::Thread::sleep (200); // the reader sees the writer go and opens the pipe again
    write ("80 3C 00\n");
    ASSERT_TRUE (zuv::test::pumpUntil ([&] { return seen.size() >= 2; })) << seen.size();
    // Gives an unwanted third message time to show up before the count is checked.
    zuv::test::pumpFor (50);

    ASSERT_EQ (seen.size(), 2u) << "other messages and an overlong line are dropped";
    EXPECT_TRUE (seen[0].isControllerOfType (7));
    EXPECT_EQ (seen[0].getControllerValue(), 64);
    EXPECT_TRUE (seen[1].isNoteOff());
    EXPECT_GE (seen[0].getTimeStamp(), before) << "stamped on arrival, for the collector";

    // Messages still on their way when the reader goes are dropped.
    write ("B0 07 7F\n");
    // Sleeping does not run the message loop, so the line can be read but its delivery is still
    // waiting when the reader is destroyed.
    juce::Thread::sleep (300);
    reader.reset();
    zuv::test::pumpFor (30);
    EXPECT_EQ (seen.size(), 2u);
}
