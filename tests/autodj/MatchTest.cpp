/*
 * Pins down how well two tracks go together: tables of key pairs, tempo pairs and candidate lists
 * run through the match functions, with the expected result written beside each input. Key and
 * tempo are first scored separately from 0 to 1, then joined by fixed weights, and last used by
 * bestNext to pick an entry from a list. An unknown key or tempo counts as a neutral 0.5, so
 * missing data neither favours nor rules out a track. The tests share nothing but constants and
 * can run in any order.
 */
#include "autodj/Match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace match = zuv::match;

namespace
{
// Keys count semitones up from C: 0 to 11 are the major keys, 12 to 23 the minor keys in the same
// order. A minor is therefore 12 + 9 = 21, and 24 or a negative number is no key.
constexpr int C = 0, D = 2, G = 7, Cm = 12, Em = 16, Am = 21, Bm = 23;
} // namespace

TEST (MatchKeyScore, NamedPairs)
{
    struct Case
    {
        int a, b;
        double expected;
        const char* what;
    };
    const Case cases[] = {
        { -1, 5, 0.5, "unknown reference" },
        { 3, 24, 0.5, "key past B minor" },
        { -7, -7, 0.5, "both unknown" },
        { Am, C, 0.9, "A minor to its relative C major" },
        { C, G, 0.9, "a fifth up" },
        { G, C, 0.9, "a fifth down" },
        { C, Em, 0.6, "E minor, relative of G" },
        { C, D, 0.5, "two fifths clockwise" },
        { D, C, 0.15, "two fifths counter-clockwise" },
        { Cm, 14, 0.5, "two fifths clockwise in minor (C minor to D minor)" },
        { C, 6, 0.0, "the tritone" },
        { Bm, Bm, 1.0, "same minor key" },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (match::keyScore (c.a, c.b), c.expected) << c.what;
}

TEST (MatchKeyScore, SweepOverEveryPair)
{
    for (int a = 0; a < 24; ++a)
    {
        // The scores are map keys here, so they are compared bit for bit. A 0.15 computed by
        // another route and off in its last digit would open an entry of its own and fail the
        // comparison below.
        std::map<double, int> histogram;
        for (int b = 0; b < 24; ++b)
        {
            const double s = match::keyScore (a, b);
            ++histogram[s];

            // Clockwise steps from a to b, 0 to 11; d folds them to the shorter way round. C to D
            // gives v = 2 and D to C gives v = 10, and both have d = 2.
            const int v = match::wheelStep (a, b);
            const int d = std::min (v, 12 - v);
            const bool sameMode = (a < 12) == (b < 12);
            if (d == 2 && sameMode)
            {
                // The one asymmetric case: clockwise 0.5, the way back 0.15.
                EXPECT_EQ (s + match::keyScore (b, a), 0.65) << a << " " << b;
                EXPECT_EQ (s, v == 2 ? 0.5 : 0.15) << a << " " << b;
            }
            else
            {
                EXPECT_EQ (s, match::keyScore (b, a)) << a << " " << b;
            }
        }
        EXPECT_EQ (match::keyScore (a, a), 1.0);

        // Every key has the same neighbourhood: itself, its relative and two fifths in its mode
        // (0.9), two fifths in the other mode (0.6), one clockwise second fifth (0.5), the other
        // and the two in the other mode (0.15), and 14 keys that do not mix.
        const std::map<double, int> expected { { 0.0, 14 }, { 0.15, 3 }, { 0.5, 1 }, { 0.6, 2 }, { 0.9, 3 }, { 1.0, 1 } };
        EXPECT_EQ (histogram, expected) << "key " << a;
    }

    // b runs from -2 to 25, so the outside key meets valid keys as well as others out of range, on
    // either side of the call.
    for (const int outside : { -1, 24, 99, -24 })
        for (int b = -2; b < 26; ++b)
        {
            EXPECT_EQ (match::keyScore (outside, b), 0.5);
            EXPECT_EQ (match::keyScore (b, outside), 0.5);
        }
}

TEST (MatchKeyScore, WheelPositions)
{
    // C G D A E B F# C# G# D# A# F around the wheel; a minor key sits on its relative major.
    const int majorsByFifth[] = { 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5 };
    for (int p = 0; p < 12; ++p)
    {
        EXPECT_EQ (match::wheelPosition (majorsByFifth[p]), p);
        // The relative minor lies nine semitones above its major: G is 7, (7 + 9) % 12 = 4, and 12
        // + 4 = 16 is E minor.
        EXPECT_EQ (match::wheelPosition (12 + (majorsByFifth[p] + 9) % 12), p) << "relative minor of position " << p;
    }
    EXPECT_EQ (match::wheelPosition (Am), 0);
    EXPECT_EQ (match::wheelPosition (Cm), 9) << "C minor stands for D#";
    EXPECT_EQ (match::wheelPosition (-1), -1);
    EXPECT_EQ (match::wheelStep (G, C), 11) << "one fifth counter-clockwise, never negative";
}

TEST (MatchTempoScore, FoldingAndFalloff)
{
    struct Case
    {
        double a, b, expected;
        const char* what;
    };
    // The score stays 1 up to a gap of 1 % and falls in a straight line to 0 at 8 %: 126 against
    // 120 is 5 % apart, so 1 - (5 - 1) / 7 = 0.4286. Half and double tempo are folded first, so 63
    // counts as 126 and 248.4 as 124.2.
    const Case cases[] = {
        { 128.0, 128.0, 1.0, "same tempo" },
        { 128.0, 64.0, 1.0, "half tempo" },
        { 128.0, 256.0, 1.0, "double tempo" },
        { 120.0, 126.0, 1.0 - 4.0 / 7.0, "5 % apart" },
        { 120.0, 130.0, 0.0, "beyond 8 %" },
        { 120.0, 121.2, 1.0, "exactly 1 %" },
        { 120.0, 63.0, 1.0 - 4.0 / 7.0, "half tempo 5 % away" },
        { 120.0, 248.4, 1.0 - 2.5 / 7.0, "double tempo 3.5 % away" },
        { 0.0, 128.0, 0.5, "unknown reference" },
        { 128.0, -1.0, 0.5, "unknown candidate" },
        { std::nan (""), 128.0, 0.5, "not a number counts as unknown" },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (match::tempoScore (c.a, c.b), c.expected, 1e-12) << c.what;
}

TEST (MatchScore, WeightsAndUnknowns)
{
    // Key weighs 0.55 and tempo 0.45. With both unknown each part gives half its weight, 0.275 +
    // 0.225 = 0.5.
    EXPECT_EQ (match::score (-1, 0.0, -1, 0.0), 0.5);
    EXPECT_DOUBLE_EQ (match::score (C, 128.0, C, 0.0), 0.55 + 0.225) << "unknown tempo gives 0.225";
    EXPECT_DOUBLE_EQ (match::score (C, 128.0, -1, 128.0), 0.275 + 0.45);
    EXPECT_DOUBLE_EQ (match::score (C, 120.0, D, 126.0), 0.55 * 0.5 + 0.45 * (1.0 - 4.0 / 7.0));
    EXPECT_DOUBLE_EQ (match::score (Am, 128.0, C, 64.0), 0.55 * 0.9 + 0.45);
}

TEST (MatchBestNext, WalkTiesAndEnergy)
{
    using Candidate = match::Candidate;
    const Candidate same { C, 128.0, true, 0 };
    // Scores 0 against C at 128: the key is a tritone away, and 90 stays more than 8 % off even
    // when doubled to 180. It is still usable, so it must be returned when nothing better is.
    const Candidate far { 6, 90.0, true, 0 };
    const Candidate unusable { C, 128.0, false, 0 };

    struct Case
    {
        std::vector<Candidate> list;
        int current;
        double targetEnergy;
        int expected;
        const char* what;
    };
    // The walk starts after current, wraps round and ends at current itself. In the tie with
    // current = 2 the order is 3, 0, 1, 2, so entry 0 is reached before its equal at 2. At the int
    // limit current + 1 would overflow, so the index has to be wrapped without forming that sum in
    // an int.
    const Case cases[] = {
        { {}, 0, 0.0, -1, "empty list" },
        { { unusable, unusable }, 0, 0.0, -1, "nothing usable" },
        { { far, same, far }, -1, 0.0, 1, "best match" },
        { { same, far, far }, 2, 0.0, 0, "current = n - 1 starts at 0" },
        { { same, far, same, far }, 2, 0.0, 0, "equal scores: the first reached after current wins, though it lies before" },
        { { same, far, same }, 0, 0.0, 2, "current itself comes last" },
        { { same }, 0, 0.0, 0, "current alone" },
        { { far, same }, -7, 0.0, 1, "negative current wraps" },
        { { far, same }, 2147483647, 0.0, 1, "current at the int limit" },
        { { unusable, far }, 1, 0.0, 1, "an unusable best is skipped" },
        { { { C, 128.0, true, 1 }, { C, 128.0, true, 6 } }, -1, 6.0, 1, "energy decides between equal matches" },
        { { { C, 128.0, true, 1 }, { C, 128.0, true, 0 } }, -1, 6.0, 1, "unknown energy 0.2 beats 0.4 x 1/6" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (match::bestNext (C, 128.0, c.list, c.current, c.targetEnergy), c.expected) << c.what;

    // The energy term itself, seen through the score it adds: 0.6 x 0.55 key part stays equal,
    // so candidates of unknown key and tempo differ only by it.
    const auto pick = [] (int energyA, int energyB) {
        return match::bestNext (-1, 0.0, { { -1, 0.0, true, energyA }, { -1, 0.0, true, energyB } }, -1, 6.0);
    };
    EXPECT_EQ (pick (6, 0), 0) << "0.4 beats 0.2";
    // Both lie 3 away from the target of 6, so each gets 0.4 x (1 - 3/6) = 0.2.
    EXPECT_EQ (pick (3, 9), 0) << "equally far: within 1e-6, the first wins";
    EXPECT_EQ (pick (1, 0), 1) << "0.4 x (1 - 5/6) is below 0.2";
    EXPECT_EQ (pick (0, 2), 0) << "0.4 x (1 - 4/6) is below 0.2";
    EXPECT_EQ (pick (0, 5), 1) << "0.4 x (1 - 1/6) beats 0.2";
}
