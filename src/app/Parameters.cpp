/*
 * Defines the mixer's parameters and the conversions around them: ids, value ranges, display text
 * and writes by id. createParameterLayout builds two sets of deck parameters and one global set,
 * taking ids and defaults from shared tables and attaching the text functions as formatters. The
 * three write helpers take a parameter id and pass the host a normalised 0 to 1 value. An id the
 * tree does not know is ignored.
 */
#include "app/Parameters.h"

#include <cmath>

namespace zuv
{
namespace
{
// Rounds a single-precision product in double precision, halves to even (the default mode).
int roundHalfEven (float product)
{
    return static_cast<int> (std::nearbyint (static_cast<double> (product)));
}

juce::ParameterID pid (const juce::String& id)
{
    // The 1 is JUCE's version hint for the parameter, the same for every id made here.
    return juce::ParameterID { id, 1 };
}

juce::NormalisableRange<float> linear (float start, float end, float step)
{
    return juce::NormalisableRange<float> (start, end, step);
}

juce::AudioParameterFloatAttributes filterAttr()
{
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) { return filterText (v); });
}

juce::AudioParameterFloatAttributes cueMixAttr()
{
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) { return cueMixText (v); });
}
} // namespace

juce::String deckId (const char* name, int deck)
{
    // Deck 0 gets "_a" and any other number "_b", so callers must pass 0 or 1. These ids identify
    // the parameters to the host and in saved state, so changing a suffix would orphan existing
    // values.
    return juce::String (name) + (deck == 0 ? "_a" : "_b");
}

juce::String deckId (DeckParam param, int deck)
{
    return deckId (kDeckParamIds[(size_t) param], deck);
}

double tempoRatioFor (float tempoFader, int rangeIndex) noexcept
{
    // The index is clamped to the four table entries, so a bad one picks the nearest end instead
    // of reading outside the table. With an entry of 8 and the fader at -0.5 the ratio is 1 - 0.04
    // = 0.96.
    const auto range = kTempoRanges[(size_t) juce::jlimit (0, 3, rangeIndex)];
    return 1.0 + (double) range * (double) tempoFader / 100.0;
}

juce::NormalisableRange<float> eqRange()
{
    // Being constexpr, both limits can be used in the lambdas below without a capture.
    constexpr float s = -40.0f;
    constexpr float e = 6.0f;

    // Puts 0 dB at the middle of the knob. The lower half follows a square root and the upper half
    // is linear: 0.125 gives -20 dB, 0.5 gives 0 dB and 0.75 gives +3 dB.
    auto from0To1 = [] (float, float, float x) { return x < 0.5f ? s * (1.0f - std::sqrt (2.0f * x)) : (x - 0.5f) * 2.0f * e; };

    // Must stay the exact inverse of from0To1, or a value would shift on each trip through the
    // host. For -20 dB, t is 0.5 and the result 0.125; 0 dB takes the linear branch and gives 0.5.
    auto to0To1 = [] (float, float, float v)
    {
        if (v < 0.0f)
        {
            const float t = (v - s) / (0.0f - s);
            return 0.5f * t * t;
        }

        return v * 0.5f / e + 0.5f;
    };

    // No step is given, so values are limited to the range but not snapped, unlike those from
    // linear().
    return juce::NormalisableRange<float> (s, e, from0To1, to0To1);
}

juce::String dbText (float valueDb)
{
    // The bottom of the scale reads as silence; the small margin catches values that land just
    // above -40 after conversion.
    if (valueDb <= -39.99f)
        return "-inf";

    return (valueDb > 0.0f ? "+" : "") + juce::String (valueDb, 1);
}

juce::String percentText (float value)
{
    // Exact halves go to the even number: 0.125 gives 12.5 and shows "12%", while 0.375 gives 37.5
    // and shows "38%".
    return juce::String (roundHalfEven (value * 100.0f)) + "%";
}

juce::String filterText (float value)
{
    // A narrow band around the centre shows as "Off". Outside it the sign picks the name and the
    // size the number, so -0.25 reads "LP 25".
    if (std::abs (value) < 0.005f)
        return "Off";

    return juce::String (value < 0.0f ? "LP " : "HP ") + juce::String (roundHalfEven (std::abs (value) * 100.0f));
}

juce::String cueMixText (float value)
{
    if (value < 0.01f)
        return "Cue";
    if (value > 0.99f)
        return "Master";

    // Cue share first, then master: 0.25 reads "75/25". Rounding halves to even keeps the pair at
    // 100, since 0.125 gives 88 and 12, where rounding both halves up would give 101.
    return juce::String (roundHalfEven ((1.0f - value) * 100.0f)) + "/" + juce::String (roundHalfEven (value * 100.0f));
}

juce::AudioParameterFloatAttributes dbAttr()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float v, int) { return dbText (v); })
        .withLabel ("dB");
}

juce::AudioParameterFloatAttributes pctAttr()
{
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) { return percentText (v); });
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    using Choice = juce::AudioParameterChoice;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Ids and defaults come from the tables in Parameters.h, which the raw value readers share.
    auto flag = [] (auto param) { return defaultValue (param) > 0.5f; };
    // The tables hold all defaults as floats; for a choice parameter the value is the position in
    // its list.
    auto index = [] (auto param) { return (int) defaultValue (param); };

    for (int deck = 0; deck < 2; ++deck)
    {
        // Goes into the display name only; the id gets its own suffix from deckId.
        const juce::String suffix = deck == 0 ? " A" : " B";
        auto id = [deck] (DeckParam param) { return pid (deckId (param, deck)); };

        layout.add (
            std::make_unique<Float> (id (pGain), "Gain" + suffix, linear (-12.0f, 12.0f, 0.01f), defaultValue (pGain), dbAttr()));
        layout.add (std::make_unique<Float> (id (pEqHigh), "EQ High" + suffix, eqRange(), defaultValue (pEqHigh), dbAttr()));
        layout.add (std::make_unique<Float> (id (pEqMid), "EQ Mid" + suffix, eqRange(), defaultValue (pEqMid), dbAttr()));
        layout.add (std::make_unique<Float> (id (pEqLow), "EQ Low" + suffix, eqRange(), defaultValue (pEqLow), dbAttr()));
        layout.add (std::make_unique<Bool> (id (pKillHigh), "Kill High" + suffix, flag (pKillHigh)));
        layout.add (std::make_unique<Bool> (id (pKillMid), "Kill Mid" + suffix, flag (pKillMid)));
        layout.add (std::make_unique<Bool> (id (pKillLow), "Kill Low" + suffix, flag (pKillLow)));
        layout.add (std::make_unique<Float> (id (pFilter), "Filter" + suffix, linear (-1.0f, 1.0f, 0.001f),
                                             defaultValue (pFilter), filterAttr()));
        layout.add (std::make_unique<Float> (id (pFader), "Fader" + suffix, linear (0.0f, 1.0f, 0.001f), defaultValue (pFader),
                                             pctAttr()));
        layout.add (std::make_unique<Bool> (id (pCue), "Cue" + suffix, flag (pCue)));
        layout.add (
            std::make_unique<Float> (id (pTempo), "Tempo" + suffix, linear (-1.0f, 1.0f, 0.0001f), defaultValue (pTempo)));
        // The position chosen here is the rangeIndex of tempoRatioFor, so the list and
        // kTempoRanges must keep the same order and length.
        layout.add (std::make_unique<Choice> (id (pTempoRange), "Tempo Range" + suffix,
                                              juce::StringArray { "4%", "8%", "16%", "50%" }, index (pTempoRange)));
        layout.add (std::make_unique<Bool> (id (pKeylock), "Keylock" + suffix, flag (pKeylock)));
        layout.add (std::make_unique<Bool> (id (pFxOn), "FX On" + suffix, flag (pFxOn)));
        // The parameter's value is the position in this list, so reordering the names would change
        // which effect a saved setting selects. A different length would also shift the normalised
        // value of each entry.
        layout.add (std::make_unique<Choice> (id (pFxType), "FX Type" + suffix,
                                              juce::StringArray { "Echo", "Reverb", "Roll", "Gate", "Flanger", "Crush" },
                                              index (pFxType)));
        layout.add (std::make_unique<Float> (id (pFxParam), "FX Param" + suffix, linear (0.0f, 1.0f, 0.001f),
                                             defaultValue (pFxParam), pctAttr()));
        layout.add (std::make_unique<Float> (id (pFxAmount), "FX Amount" + suffix, linear (0.0f, 1.0f, 0.001f),
                                             defaultValue (pFxAmount), pctAttr()));
    }

    auto skewed = [] (float start, float end, float step)
    {
        // A skew of 2 squares the proportion on the way to 0 to 1, giving the upper decibels more
        // travel: the midpoint is about -7.5 dB, and 0 dB sits near 0.76.
        juce::NormalisableRange<float> r (start, end, step);
        r.skew = 2.0f;
        return r;
    };
    // Global ids are used as they stand in the table, with no deck suffix.
    auto global = [] (GlobalParam param) { return pid (kGlobalParamIds[(size_t) param]); };

    layout.add (std::make_unique<Float> (global (pXfader), "Crossfader", linear (0.0f, 1.0f, 0.001f), defaultValue (pXfader)));
    layout.add (std::make_unique<Choice> (global (pXfCurve), "Crossfader Curve", juce::StringArray { "Smooth", "Power", "Cut" },
                                          index (pXfCurve)));
    layout.add (
        std::make_unique<Float> (global (pMaster), "Master", skewed (-40.0f, 6.0f, 0.01f), defaultValue (pMaster), dbAttr()));
    layout.add (
        std::make_unique<Float> (global (pCueMix), "Cue Mix", linear (0.0f, 1.0f, 0.001f), defaultValue (pCueMix), cueMixAttr()));
    layout.add (
        std::make_unique<Float> (global (pCueVol), "Cue Volume", skewed (-40.0f, 6.0f, 0.01f), defaultValue (pCueVol), dbAttr()));
    layout.add (std::make_unique<Bool> (global (pQuantize), "Quantize", flag (pQuantize)));

    return layout;
}

bool setParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* param = tree.getParameter (id);
    if (param == nullptr)
        return false;

    const float normalised = param->convertTo0to1 (value);
    // Compared on the normalised scale, so the tolerance means the same share of travel for each
    // parameter. It absorbs float rounding from the conversion, which would otherwise notify the
    // host of a change that is none.
    if (std::abs (normalised - param->getValue()) <= 1.0e-5f)
        return false;

    param->setValueNotifyingHost (normalised);
    // True means the host was notified; false covers both an unknown id and a value already in
    // place.
    return true;
}

void resetParameterToDefault (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* param = tree.getParameter (id))
        param->setValueNotifyingHost (param->getDefaultValue());
}

void setParameterRaw (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    // The value is in the parameter's own units, as in setParameterValue, but the host is notified
    // even when nothing changes.
    if (auto* param = tree.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace zuv
