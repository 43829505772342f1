/*
 * Checks that the UI clock follows real time until a fake replaces it, and that fakes nest and end
 * with their scope.
 */
#include "ui/UiClock.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (UiClock, RealByDefaultAndSetByAFake)
{
    const double real = zuv::UiClock::hiResMs();
    EXPECT_NEAR (real, juce::Time::getMillisecondCounterHiRes(), 50.0) << "the clock of the engines' block times";
    EXPECT_NEAR ((double) zuv::UiClock::nowMs(), real, 50.0);

    {
        zuv::UiClock::Fake fake (5000.25);
        EXPECT_EQ (zuv::UiClock::hiResMs(), 5000.25);
        EXPECT_EQ (zuv::UiClock::nowMs(), 5000u);
        fake.advance (16.5);
        EXPECT_EQ (zuv::UiClock::hiResMs(), 5016.75);
        {
            zuv::UiClock::Fake inner (10.0);
            EXPECT_EQ (zuv::UiClock::nowMs(), 10u);
        }
        // The outer fake is back with its advanced time; 5016.75 gives 5016, so whole milliseconds
        // are cut, not rounded.
        EXPECT_EQ (zuv::UiClock::nowMs(), 5016u);
    }
    EXPECT_GE (zuv::UiClock::hiResMs(), real);
}
