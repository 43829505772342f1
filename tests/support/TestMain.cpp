// The test program's main: isolates HOME first, then holds one GUI initialiser for the whole run
// so tests may use the message loop, timers and graphics.
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    zuv::test::isolateHomeForProcess();
    ::testing::InitGoogleTest (&argc, argv);

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
