/*
 * Checks the parameter tree of a freshly built processor against two tables of expected ids,
 * names, ranges and defaults, then the helpers that format, map and write values. The tables are
 * walked in tree order with a single running index, so a parameter that is added, removed or moved
 * shows up as a mismatch. Other tests compare the processor's cached value pointers with the tree
 * and pin the points where text, range or write behaviour changes. Tests on the fixture need a
 * processor; the plain ones call only free functions and a local range.
 */
#include "app/Parameters.h"
#include "app/QuibeProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One expected parameter, with its range and default in plain units, not normalised. Deck rows
// hold the bare id and name, to which the test adds the deck suffix.
struct ParamCase
{
    const char* id;
    const char* name;
    float start, end, defaultValue;
    // Null means that the text of the default value is not compared.
    const char* defaultText;
};

// The whole tree in index order: deck A's 17, deck B's 17, then the globals.
const ParamCase deckCases[] = {
    { "gain", "Gain", -12.0f, 12.0f, 0.0f, "0.0" },       { "eqHigh", "EQ High", -40.0f, 6.0f, 0.0f, "0.0" },
    { "eqMid", "EQ Mid", -40.0f, 6.0f, 0.0f, "0.0" },     { "eqLow", "EQ Low", -40.0f, 6.0f, 0.0f, "0.0" },
    { "killHigh", "Kill High", 0.0f, 1.0f, 0.0f, "Off" }, { "killMid", "Kill Mid", 0.0f, 1.0f, 0.0f, "Off" },
    { "killLow", "Kill Low", 0.0f, 1.0f, 0.0f, "Off" },   { "filter", "Filter", -1.0f, 1.0f, 0.0f, "Off" },
    { "fader", "Fader", 0.0f, 1.0f, 1.0f, "100%" },       { "cue", "Cue", 0.0f, 1.0f, 0.0f, "Off" },
    { "tempo", "Tempo", -1.0f, 1.0f, 0.0f, nullptr },     { "tempoRange", "Tempo Range", 0.0f, 3.0f, 1.0f, "8%" },
    { "keylock", "Keylock", 0.0f, 1.0f, 0.0f, "Off" },    { "fxOn", "FX On", 0.0f, 1.0f, 0.0f, "Off" },
    { "fxType", "FX Type", 0.0f, 5.0f, 0.0f, "Echo" },    { "fxParam", "FX Param", 0.0f, 1.0f, 0.5f, "50%" },
    { "fxAmount", "FX Amount", 0.0f, 1.0f, 0.6f, "60%" },
};

// These ids and names are used as they stand, without a deck suffix, and follow directly after
// deck B in the tree.
const ParamCase globalCases[] = {
    { "xfader", "Crossfader", 0.0f, 1.0f, 0.5f, nullptr }, { "xfCurve", "Crossfader Curve", 0.0f, 2.0f, 1.0f, "Power" },
    { "master", "Master", -40.0f, 6.0f, 0.0f, "0.0" },     { "cueMix", "Cue Mix", 0.0f, 1.0f, 0.0f, "Cue" },
    { "cueVol", "Cue Volume", -40.0f, 6.0f, 0.0f, "0.0" }, { "quantize", "Quantize", 0.0f, 1.0f, 1.0f, "On" },
};

class ParametersTest : public zuv::test::TempHomeTest
{
protected:
    // As a member, it is built after the base class is constructed and destroyed before the base
    // class is.
    QuibeProcessor processor;
};

// The full id and name come in separately because the row lacks the deck suffix. A failed null
// check leaves only this helper, so the caller goes on with its next row.
void expectParam (juce::AudioProcessorValueTreeState& tree, juce::RangedAudioParameter* p, const juce::String& id,
                  const juce::String& name, const ParamCase& c)
{
    ASSERT_NE (p, nullptr) << id;
    EXPECT_EQ (p->getParameterID(), id);
    EXPECT_EQ (p->getName (100), name);
    EXPECT_EQ (p->getVersionHint(), 1) << id;

    const auto& range = p->getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, c.start) << id;
    EXPECT_FLOAT_EQ (range.end, c.end) << id;
    // The default is stored normalised, so it is converted back to plain units first; the
    // tolerance absorbs the float rounding of skewed and split ranges.
    EXPECT_NEAR (range.convertFrom0to1 (p->getDefaultValue()), c.defaultValue, 1e-5f) << id;
    // The raw value is already in plain units. This shows that a new processor really starts at
    // the default, not just that the default is declared.
    EXPECT_NEAR (*tree.getRawParameterValue (id), c.defaultValue, 1e-5f) << id;

    if (c.defaultText != nullptr)
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (c.defaultText)) << id;
}
} // namespace

TEST_F (ParametersTest, TreeHoldsFortyParametersInOrder)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 40);

    // Runs on through both loops and the globals: 2 x 17 deck parameters take 0..33 and the six
    // globals take 34..39.
    int index = 0;
    for (int deck = 0; deck < 2; ++deck)
        for (const auto& c : deckCases)
        {
            // A parameter of another type turns into null here and is reported by the null check
            // in expectParam.
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[index++]);
            expectParam (processor.parameters, p, zuv::deckId (c.id, deck), juce::String (c.name) + (deck == 0 ? " A" : " B"), c);
        }

    for (const auto& c : globalCases)
        expectParam (processor.parameters, dynamic_cast<juce::RangedAudioParameter*> (params[index++]), c.id, c.name, c);

    // The ends of the blocks, written out as literals so that they hold independently of the
    // tables and of deckId.
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[0])->getParameterID(), "gain_a");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[17])->getParameterID(), "gain_b");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[34])->getParameterID(), "xfader");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[39])->getParameterID(), "quantize");
}

// Compares addresses, not values: two parameters with equal defaults would hide a swapped pointer
// if only their values were compared.
TEST_F (ParametersTest, RawValuePointersFollowTheTreeOrder)
{
    for (int deck = 0; deck < 2; ++deck)
        for (size_t i = 0; i < zuv::kDeckParamIds.size(); ++i)
            EXPECT_EQ (processor.deckParams[(size_t) deck][i],
                       processor.parameters.getRawParameterValue (zuv::deckId (zuv::kDeckParamIds[i], deck)));

    for (size_t i = 0; i < zuv::kGlobalParamIds.size(); ++i)
        EXPECT_EQ (processor.globalParams[i], processor.parameters.getRawParameterValue (zuv::kGlobalParamIds[i]));
}

TEST (Parameters, DeckIdSuffix)
{
    // Only index 0 gives the suffix of deck A; any other tested index, even -1, gives that of deck
    // B. Action dispatch differs, since there a negative deck means A.
    EXPECT_EQ (zuv::deckId ("gain", 0), "gain_a");
    EXPECT_EQ (zuv::deckId ("gain", 1), "gain_b");
    EXPECT_EQ (zuv::deckId ("gain", 2), "gain_b");
    EXPECT_EQ (zuv::deckId ("gain", -1), "gain_b");
}

TEST (Parameters, ValueTexts)
{
    struct Case
    {
        // A pointer to the formatter under test, so that one table serves all four of them.
        juce::String (*text) (float);
        float value;
        const char* expected;
    };

    // The rows sit on both sides of the switching points. For decibels, -39.99 still reads as
    // silence while -39.98 is rounded to -40.0, and 0.01 keeps its plus sign though it rounds to
    // 0.0. The filter reads Off below 0.005 in either direction. The two cue mix shares add up to
    // 100, as 88 and 12 do for 0.125.
    const Case cases[] = {
        { zuv::dbText, -40.0f, "-inf" },     { zuv::dbText, -39.99f, "-inf" },     { zuv::dbText, -39.98f, "-40.0" },
        { zuv::dbText, 0.0f, "0.0" },        { zuv::dbText, 0.01f, "+0.0" },       { zuv::dbText, 6.0f, "+6.0" },
        { zuv::dbText, -3.5f, "-3.5" },      { zuv::filterText, 0.004f, "Off" },   { zuv::filterText, -0.004f, "Off" },
        { zuv::filterText, 0.005f, "HP 0" }, { zuv::filterText, -0.35f, "LP 35" }, { zuv::filterText, -1.0f, "LP 100" },
        { zuv::filterText, 1.0f, "HP 100" }, { zuv::percentText, 0.125f, "12%" },  { zuv::percentText, 0.6f, "60%" },
        { zuv::cueMixText, 0.0f, "Cue" },    { zuv::cueMixText, 0.01f, "99/1" },   { zuv::cueMixText, 0.125f, "88/12" },
        { zuv::cueMixText, 0.3f, "70/30" },  { zuv::cueMixText, 0.99f, "1/99" },   { zuv::cueMixText, 1.0f, "Master" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), juce::String (c.expected)) << "value " << c.value;
}

TEST (Parameters, EqMappingBothWays)
{
    const auto range = zuv::eqRange();

    // 0 dB sits in the middle. The boost half is linear, so 0.75 gives 3 dB, but the cut half is
    // curved: a quarter of the way up it, at 0.125, is already -20 dB.
    const std::pair<float, float> points[] = {
        { 0.0f, -40.0f }, { 0.125f, -20.0f }, { 0.5f, 0.0f }, { 0.75f, 3.0f }, { 1.0f, 6.0f }
    };
    for (const auto& [normalised, db] : points)
    {
        EXPECT_NEAR (range.convertFrom0to1 (normalised), db, 1e-4f) << normalised;
        EXPECT_NEAR (range.convertTo0to1 (db), normalised, 1e-6f) << db;
    }

    // Exact on purpose: 0 dB must land on the centre itself, and a value just below it must stay
    // on the cut side instead of being snapped to the centre.
    EXPECT_EQ (range.convertTo0to1 (0.0f), 0.5f);
    EXPECT_LT (range.convertTo0to1 (-0.001f), 0.5f);

    // No snapping: any normalised position survives a round trip.
    for (float x = 0.0f; x <= 1.0f; x += 0.01f)
        EXPECT_NEAR (range.convertTo0to1 (range.convertFrom0to1 (x)), x, 1e-5f);
}

TEST (Parameters, SkewedMasterAndTempoRatio)
{
    auto layoutRange = juce::NormalisableRange<float> (-40.0f, 6.0f, 0.01f);
    // Raises the linear proportion to the power of 2: 0 dB is 40/46 = 0.870 of the way up, which
    // becomes 0.756.
    layoutRange.skew = 2.0f;
    EXPECT_NEAR (layoutRange.convertTo0to1 (0.0f), std::pow (40.0f / 46.0f, 2.0f), 1e-4f);

    // The ratio is 1 plus fader times range. Index 1 is 8 %, and index 3 is 50 %, so half a fader
    // there gives 1.25.
    EXPECT_DOUBLE_EQ (zuv::tempoRatioFor (1.0f, 1), 1.08);
    EXPECT_DOUBLE_EQ (zuv::tempoRatioFor (-1.0f, 1), 0.92);
    EXPECT_DOUBLE_EQ (zuv::tempoRatioFor (0.5f, 3), 1.25);
    EXPECT_DOUBLE_EQ (zuv::tempoRatioFor (1.0f, 9), 1.5);   // index clamped to 3
    EXPECT_DOUBLE_EQ (zuv::tempoRatioFor (1.0f, -2), 1.04); // and to 0
}

TEST_F (ParametersTest, MasterParameterIsSkewed)
{
    // The same skew on the real parameter: -12 dB is 28/46 = 0.609 of the way up, squared 0.371.
    auto* master = processor.parameters.getParameter ("master");
    EXPECT_NEAR (master->convertTo0to1 (0.0f), 0.756f, 1e-3f);
    EXPECT_NEAR (master->convertTo0to1 (-12.0f), 0.371f, 1e-3f);
}

TEST_F (ParametersTest, WriteRuleSkipsTinyMovesAndUnknownIds)
{
    // Counts the notifications that reach the host side, which tells a skipped write from one that
    // merely stored an equal value.
    struct CountingListener : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } listener;

    processor.addListener (&listener);

    auto& tree = processor.parameters;
    auto* eq = tree.getParameter ("eqHigh_a");

    // On the boost half of the EQ range one dB is 1/12 of the normalised travel.
    EXPECT_FALSE (zuv::setParameterValue (tree, "eqHigh_a", 1.0e-4f)); // 0.83e-5 normalised
    EXPECT_EQ (listener.changes, 0);

    EXPECT_TRUE (zuv::setParameterValue (tree, "eqHigh_a", 3.0f));
    EXPECT_EQ (listener.changes, 1);
    EXPECT_NEAR (eq->getValue(), 0.75f, 1e-6f);

    // Measured from the 3 dB just written: 1.1e-4 dB is 0.92e-5 normalised and is skipped, while
    // 3.0e-4 dB is 2.5e-5 and goes through.
    EXPECT_FALSE (zuv::setParameterValue (tree, "eqHigh_a", 3.0f + 1.1e-4f));
    EXPECT_TRUE (zuv::setParameterValue (tree, "eqHigh_a", 3.0f + 3.0e-4f));
    EXPECT_EQ (listener.changes, 2);

    // A stepped parameter compares its snapped value: a move inside one step is no move.
    EXPECT_FALSE (zuv::setParameterValue (tree, "fader_a", 1.0f - 0.0004f));

    EXPECT_FALSE (zuv::setParameterValue (tree, "noSuchParam", 1.0f));

    // Reset notifies even when the value is already the default.
    zuv::resetParameterToDefault (tree, "tempo_b");
    // One more than before, which also proves that the skipped fader move and the unknown id
    // notified nobody.
    EXPECT_EQ (listener.changes, 3);
    EXPECT_EQ (*tree.getRawParameterValue ("tempo_b"), 0.0f);

    // The listener is a local and the processor outlives it, so it has to be removed before the
    // test returns.
    processor.removeListener (&listener);
}
