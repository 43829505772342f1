#include "app/DeckRules.h"
#include "control/MidiTestHost.h"

#include <gtest/gtest.h>

#include <cmath>

using zuv::DeckTempoView;
using zuv::TempoView;

namespace
{
constexpr DeckTempoView kEmpty {};

/** A deck without a track. */
DeckTempoView noTrack (bool synced)
{
    return { synced, false, 0.0, false, 1.0, 1.0 };
}

/** A deck holding a track with a grid tempo (0: none), its engine's and its fader's ratio. */
DeckTempoView deck (bool synced, double bpm, bool playing = true, double engineRatio = 1.0, double faderRatio = 1.0)
{
    return { synced, true, bpm, playing, engineRatio, faderRatio };
}
} // namespace

// Who follows a tempo source, seen from deck A (deck B the other deck); the block callback's sync
// control and the Link leader from the same view.
TEST (DeckRules, FollowingATempoSource)
{
    struct Case
    {
        const char* what;
        bool link;
        int master;
        DeckTempoView a, b;
        bool control, follows;
        int leader;
        bool faderFollows; ///< the engine moves deck A's fader (disabled on the panel)
    };
    const Case cases[] = {
        // Link off: deck A follows deck B while B is the tempo master with a track and a tempo.
        { "synced to the master deck", false, 1, deck (true, 125), deck (false, 120), true, true, -1, true },
        { "the master deck stopped still gives its tempo", false, 1, deck (true, 125), deck (false, 120, false), true, true, -1,
          true },
        { "sync off", false, 1, deck (false, 125), deck (false, 120), false, false, -1, false },
        { "synced without a master", false, -1, deck (true, 125), deck (false, 120), false, false, -1, false },
        { "synced, itself the master", false, 0, deck (true, 125), deck (true, 120), false, false, -1, false },
        { "the master deck has no track", false, 1, deck (true, 125), kEmpty, true, false, -1, false },
        { "the master deck has no tempo", false, 1, deck (true, 125), deck (false, 0), true, false, -1, false },
        { "deck A without a tempo still follows", false, 1, deck (true, 0), deck (false, 120), true, true, -1, true },
        // Link on: deck A follows the session when synced or the master, with a track and a tempo.
        { "Link: synced", true, 1, deck (true, 125), deck (false, 120), true, true, 1, true },
        { "Link: synced, the other deck stopped", true, 1, deck (true, 125), deck (false, 120, false), true, true, 1, true },
        { "Link: synced without any master", true, -1, deck (true, 125), kEmpty, true, true, -1, true },
        { "Link: the unsynced master leads and follows", true, 0, deck (false, 125), deck (false, 120), true, true, 0, false },
        { "Link: a synced master follows but does not lead", true, 0, deck (true, 125), deck (false, 120), true, true, -1, true },
        { "Link: neither synced nor master", true, 1, deck (false, 125), deck (false, 120), false, false, 1, false },
        { "Link: synced without a track", true, 1, noTrack (true), deck (false, 120), true, false, 1, false },
        { "Link: synced, track without a tempo", true, 1, deck (true, 0), deck (false, 120), true, false, 1, false },
        { "Link: the master without a tempo does not lead", true, 1, deck (true, 125), deck (false, 0), true, true, -1, true },
    };

    for (const auto& c : cases)
    {
        const TempoView view { c.link, c.master, { c.a, c.b } };
        EXPECT_EQ (zuv::syncControlOn (c.link, c.a.synced, c.master, 0), c.control) << c.what;
        EXPECT_EQ (zuv::followsTempoSource (view, 0), c.follows) << c.what;
        EXPECT_EQ (zuv::linkLeader (view), c.leader) << c.what;
        EXPECT_EQ (zuv::tempoFaderFollowsEngine (view, 0), c.faderFollows) << c.what;

        // The same case with the decks swapped, seen from deck B.
        const TempoView mirrored { c.link, c.master < 0 ? -1 : 1 - c.master, { c.b, c.a } };
        EXPECT_EQ (zuv::followsTempoSource (mirrored, 1), c.follows) << c.what << " (mirrored)";
        EXPECT_EQ (zuv::followsTempoSource (mirrored, 5), c.follows) << c.what << " (any deck above 0 is B)";
        EXPECT_EQ (zuv::tempoFaderFollowsEngine (mirrored, 1), c.faderFollows) << c.what << " (mirrored)";
    }
}

// The tempo a deck plays at: the engine's ratio while a source sets it, else the fader's, which
// holds even before the engine has run a block with it.
TEST (DeckRules, EffectiveTempo)
{
    struct Case
    {
        const char* what;
        bool link;
        int master;
        DeckTempoView a;
        double ratio, bpm;
    };
    const DeckTempoView b = deck (false, 120, true, 1.0, 1.0);
    const Case cases[] = {
        { "not synced: the fader", false, 1, deck (false, 125, true, 0.96, 1.04), 1.04, 130.0 },
        { "synced to the master: the engine", false, 1, deck (true, 125, true, 0.96, 1.04), 0.96, 120.0 },
        { "synced, no master: the fader", false, -1, deck (true, 125, true, 0.96, 1.04), 1.04, 130.0 },
        { "Link master: the engine", true, 0, deck (false, 125, true, 0.88, 1.04), 0.88, 110.0 },
        { "no grid tempo: no tempo", false, 1, deck (true, 0, true, 0.96, 1.04), 0.96, 0.0 },
        { "no track: the fader", true, 0, { false, false, 0.0, false, 1.5, 0.92 }, 0.92, 0.0 },
    };

    for (const auto& c : cases)
    {
        const TempoView view { c.link, c.master, { c.a, b } };
        EXPECT_DOUBLE_EQ (zuv::effectiveTempoRatio (view, 0), c.ratio) << c.what;
        EXPECT_DOUBLE_EQ (zuv::effectiveTempoBpm (view, 0), c.bpm) << c.what;
    }
}

TEST (DeckRules, LoopBeatsFromTheLoopSizeIndex)
{
    const double expected[] = { 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0 };
    for (int index = 0; index <= zuv::kMaxLoopSizeIndex; ++index)
        EXPECT_EQ (zuv::loopBeats (index), expected[index]) << index;

    EXPECT_EQ (zuv::loopBeats (zuv::kDefaultLoopSizeIndex), 4.0);
}

// The reader sees what the tree holds, by the index of the id; a missing value reads as the
// parameter's own default, so the defaults table and the layout cannot disagree.
TEST (DeckRules, ParameterReader)
{
    zuv::test::MidiTestHost host;
    auto& tree = host.parameters;

    for (int d = 0; d < 2; ++d)
    {
        zuv::DeckParamValues values {};
        const zuv::DeckParamValues missing {};
        for (int i = 0; i < zuv::numDeckParams; ++i)
        {
            const auto param = (zuv::DeckParam) i;
            const auto id = zuv::deckId (param, d);
            ASSERT_EQ (id, zuv::deckId (zuv::kDeckParamIds[(size_t) i], d));
            auto* parameter = tree.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            values[(size_t) i] = tree.getRawParameterValue (id);

            const float fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
            EXPECT_EQ (zuv::readDeckParam (missing, param), fallback) << id;
            EXPECT_EQ (zuv::readDeckParam (values, param), fallback) << id << " fresh";

            // A value away from the default, in the parameter's own units.
            const float moved = parameter->convertFrom0to1 (parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
            zuv::setParameterRaw (tree, id, moved);
            EXPECT_EQ (zuv::readDeckParam (values, param), moved) << id << " moved";
        }
    }

    const zuv::GlobalParamValues missingGlobals {};
    for (int i = 0; i < zuv::numGlobalParams; ++i)
    {
        auto* parameter = tree.getParameter (zuv::kGlobalParamIds[(size_t) i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (zuv::readGlobalParam (missingGlobals, (zuv::GlobalParam) i),
                   parameter->convertFrom0to1 (parameter->getDefaultValue()))
            << zuv::kGlobalParamIds[(size_t) i];
    }

    zuv::setParameterRaw (tree, "noSuchParameter", 1.0f); // does nothing, and nothing breaks
}

// The fader's ratio, and the position that gives a ratio, in both directions.
TEST (DeckRules, TempoFaderBothWays)
{
    struct Case
    {
        float rawRange, tempo;
        int index;
        double ratio;
    };
    const Case cases[] = {
        { 1.0f, 0.5f, 1, 1.04 }, { 0.0f, -1.0f, 0, 0.96 }, { 2.0f, 0.25f, 2, 1.04 },
        { 3.0f, 1.0f, 3, 1.5 },  { 2.9f, 0.5f, 2, 1.08 },  // a choice index truncates
        { 7.0f, 0.5f, 3, 1.25 }, { -1.0f, 0.5f, 0, 1.02 }, // and clamps to 0..3
    };

    for (const auto& c : cases)
    {
        std::atomic<float> range { c.rawRange }, tempo { c.tempo };
        zuv::DeckParamValues values {};
        values[zuv::pTempoRange] = &range;
        values[zuv::pTempo] = &tempo;

        EXPECT_EQ (zuv::tempoRangeIndex (values), c.index) << c.rawRange;
        EXPECT_DOUBLE_EQ (zuv::faderTempoRatio (values), c.ratio) << c.rawRange << " " << c.tempo;
        EXPECT_FLOAT_EQ (zuv::faderForRatio (c.ratio, c.index), c.tempo) << c.rawRange << " " << c.tempo;
    }

    // Beyond the range's reach the fader stops at its end.
    EXPECT_EQ (zuv::faderForRatio (1.2, 1), 1.0f);
    EXPECT_EQ (zuv::faderForRatio (0.5, 0), -1.0f);
    EXPECT_EQ (zuv::faderForRatio (1.0, 3), 0.0f);
}
