/*
 * Checks both key notations against full tables, then against the rules that tie them together, so
 * a slip in a table shows up too. Keys 0..11 are major from C upwards and 12..23 minor.
 */
#include "analysis/KeyNames.h"

#include <gtest/gtest.h>

using namespace zuv::analysis;

TEST (KeyNames, AllTwentyFourKeysInBothNotations)
{
    const char* const names[24] = { "C",  "C#",  "D",  "Eb",  "E",  "F",  "F#",  "G",  "Ab",  "A",  "Bb",  "B",
                                    "Cm", "C#m", "Dm", "Ebm", "Em", "Fm", "F#m", "Gm", "Abm", "Am", "Bbm", "Bm" };
    const char* const codes[24] = { "1d",  "8d", "3d",  "10d", "5d", "12d", "7d", "2d",  "9d", "4d", "11d", "6d",
                                    "10m", "5m", "12m", "7m",  "2m", "9m",  "4m", "11m", "6m", "1m", "8m",  "3m" };
    for (int key = 0; key < 24; ++key)
    {
        EXPECT_EQ (keyName (key), juce::String (names[key])) << key;
        EXPECT_EQ (openKeyName (key), juce::String (codes[key])) << key;
    }

    // The circle of fifths: a fifth up is one step up, and a minor key shares its relative major's number.
    for (int k = 0; k < 12; ++k)
    {
        // A fifth is 7 semitones: C (0) is 1d and G (7) is 2d. The % 12 + 1 wraps the end, from F
        // at 12d to C at 1d.
        const int fifthUp = openKeyName ((k + 7) % 12).getIntValue();
        EXPECT_EQ (fifthUp, openKeyName (k).getIntValue() % 12 + 1) << k;
        // The relative minor lies 9 semitones up: C pairs with 12 + 9 = 21, Am, and both are
        // number 1.
        EXPECT_EQ (openKeyName (12 + (k + 9) % 12).getIntValue(), openKeyName (k).getIntValue()) << k;
    }

    for (const int key : { -1, 24, -100, 1000 })
    {
        EXPECT_TRUE (keyName (key).isEmpty()) << key;
        EXPECT_TRUE (openKeyName (key).isEmpty()) << key;
    }
}
