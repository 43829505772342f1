/*
 * Paints the settings gear onto a transparent image for the idle, hovered and pressed states and
 * probes single pixels for its shape and colour.
 */
#include "control/GearButton.h"

#include "support/UiProbe.h"
#include "ui/Colours.h"

#include <gtest/gtest.h>

using zuv::test::UiProbe;

// A 26 px gear: area (3, 3, 20, 20), centre (13, 13), teeth out to 10 px, gaps at 7.4, hole 3.2.
TEST (GearButton, EightTeethAroundAHoleInTheStateColour)
{
    zuv::GearButton gear;
    gear.setSize (26, 26);
    EXPECT_EQ (gear.getName(), "Settings");
    EXPECT_EQ (gear.getTooltip(), "Settings: audio outputs (master / cue), crossfader curve, Link timing and MIDI");

    struct Case
    {
        bool over, down;
        juce::Colour fill;
    };
    // Pressed wins over hovered: the last row sets both flags.
    const Case cases[] = { { false, false, zuv::colours::textDim },
                           { true, false, zuv::colours::text },
                           { true, true, zuv::colours::glow } };
    const juce::Colour clear (0x00000000);

    for (const auto& c : cases)
    {
        const auto probe = UiProbe::drawn (26, 26, clear, [&] (juce::Graphics& g) { gear.paintButton (g, c.over, c.down); });
        EXPECT_TRUE (probe.is (13, 8, c.fill)) << "body, between hole and gaps";
        // The middle of this pixel is 8.7 px from the centre and that of (14, 4) is 8.6 px. Both
        // lie between the gap radius 7.4 and the tooth radius 10, so the angle decides which one
        // is filled.
        EXPECT_TRUE (probe.is (17, 5, c.fill)) << "the first tooth, just after straight up";
        EXPECT_TRUE (probe.is (14, 4, clear)) << "the gap at straight up";
        EXPECT_TRUE (probe.is (13, 13, clear)) << "the hole";
        EXPECT_TRUE (probe.is (1, 1, clear)) << "3 px margin";
    }
}
