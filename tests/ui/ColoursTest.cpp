/*
 * Checks the palette's hot cue colours, the logo's glow and the prefix of dragged track lists.
 */
#include "ui/Colours.h"

#include <gtest/gtest.h>

TEST (Palette, HotcueColoursClampTheirIndexAndTheGlowIsTheLogoAtHalfStrength)
{
    struct Case
    {
        int index;
        juce::uint32 argb;
    };
    // Indices below 0 take the first colour and those above 7 the last.
    const Case cases[] = { { -1, 0xFFFF3B4A }, { 0, 0xFFFF3B4A }, { 3, 0xFF4FD18B }, { 7, 0xFFFF6BB5 }, { 9, 0xFFFF6BB5 } };
    for (const auto& c : cases)
        EXPECT_EQ (zuv::hotcueColour (c.index).getARGB(), c.argb) << c.index;

    EXPECT_EQ (zuv::colours::logoGlow.getARGB(), 0x8C3AB4FFu);
    EXPECT_EQ (zuv::colours::logoGlow.withAlpha ((juce::uint8) 0xFF), zuv::colours::logo);

    // Ten characters and a closing line feed.
    EXPECT_EQ (zuv::kTrackDragPrefix.length(), 11);
    EXPECT_TRUE (zuv::kTrackDragPrefix.startsWith ("zuv-tracks"));
    EXPECT_EQ (zuv::kTrackDragPrefix.getLastCharacter(), (juce::juce_wchar) 0x0A);
}
