/*
 * Checks three pure calculations behind the editor: which duties fall on a timer tick, how the CPU
 * load is worded and coloured, and when the limiter text appears. No editor or timer is needed, as
 * each takes a plain number and returns its result.
 */
#include "ui/EditorView.h"

#include "ui/Colours.h"

#include <gtest/gtest.h>

TEST (EditorView, TickScheduleByPhase)
{
    struct Case
    {
        int64_t tick;
        bool autoDjAndLink, browser, cpuLoad;
    };
    // The duties recur every 3, 6 and 30 ticks. The browser's ticks leave remainder 5 on division
    // by 6, so they never coincide with the Auto DJ and Link ticks, which are multiples of 3. The
    // last row needs a counter wider than 32 bits.
    const Case cases[] = {
        { 0, true, false, false }, // the first tick already shows the Auto DJ bar and Link
        { 1, false, false, false }, { 3, true, false, false }, { 5, false, true, false }, // the browser from the sixth tick on
        { 11, false, true, false }, { 29, false, true, true },                            // the load readout on the thirtieth
        { 30, true, false, false }, { 59, false, true, true }, { 3'000'000'000'000LL, true, false, false },
    };
    for (const auto& c : cases)
    {
        const auto duties = zuv::EditorTick::of (c.tick);
        EXPECT_EQ (duties.autoDjAndLink, c.autoDjAndLink) << c.tick;
        EXPECT_EQ (duties.browser, c.browser) << c.tick;
        EXPECT_EQ (duties.cpuLoad, c.cpuLoad) << c.tick;
    }
}

TEST (EditorView, CpuReadoutTextAndColour)
{
    const juce::Colour red (zuv::CpuReadout::kHighLoad);
    struct Case
    {
        float load;
        const char* text;
        juce::Colour colour;
    };
    // The limit itself is still dim: 0.8 is not red, 0.81 is.
    const Case cases[] = {
        { 0.0f, "CPU 0%", zuv::colours::textDim },
        { 0.8f, "CPU 80%", zuv::colours::textDim },
        { 0.81f, "CPU 81%", red },
        { 1.0f, "CPU 100%", red },
        { 0.125f, "CPU 12%", zuv::colours::textDim },
        { 0.375f, "CPU 38%", zuv::colours::textDim }, // halves to even
    };
    for (const auto& c : cases)
    {
        const auto readout = zuv::CpuReadout::of (c.load);
        EXPECT_EQ (readout.text, c.text) << c.load;
        EXPECT_EQ (readout.colour, c.colour) << c.load;
    }
}

TEST (EditorView, LimiterReadoutAboveHalfADecibel)
{
    struct Case
    {
        float db;
        const char* text;
    };
    // Exactly 0.5 dB shows nothing. Tenths are rounded here, so 12.96 reads -13.0, and the
    // positive input is shown with a minus sign.
    const Case cases[] = {
        { 0.0f, "" }, { 0.5f, "" }, { 0.51f, "LIMIT -0.5" }, { 3.04f, "LIMIT -3.0" }, { 12.96f, "LIMIT -13.0" }
    };
    for (const auto& c : cases)
        EXPECT_EQ (zuv::limiterText (c.db), c.text) << c.db;
}
