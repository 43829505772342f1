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
    return juce::String (name) + (deck == 0 ? "_a" : "_b");
}

double tempoRatioFor (float tempoFader, int rangeIndex) noexcept
{
    const auto range = kTempoRanges[(size_t) juce::jlimit (0, 3, rangeIndex)];
    return 1.0 + (double) range * (double) tempoFader / 100.0;
}

juce::NormalisableRange<float> eqRange()
{
    constexpr float s = -40.0f;
    constexpr float e = 6.0f;

    auto from0To1 = [] (float, float, float x) { return x < 0.5f ? s * (1.0f - std::sqrt (2.0f * x)) : (x - 0.5f) * 2.0f * e; };

    auto to0To1 = [] (float, float, float v)
    {
        if (v < 0.0f)
        {
            const float t = (v - s) / (0.0f - s);
            return 0.5f * t * t;
        }

        return v * 0.5f / e + 0.5f;
    };

    return juce::NormalisableRange<float> (s, e, from0To1, to0To1);
}

juce::String dbText (float valueDb)
{
    if (valueDb <= -39.99f)
        return "-inf";

    return (valueDb > 0.0f ? "+" : "") + juce::String (valueDb, 1);
}

juce::String percentText (float value)
{
    return juce::String (roundHalfEven (value * 100.0f)) + "%";
}

juce::String filterText (float value)
{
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

    for (int deck = 0; deck < 2; ++deck)
    {
        const juce::String suffix = deck == 0 ? " A" : " B";
        auto id = [deck] (const char* base) { return pid (deckId (base, deck)); };

        layout.add (std::make_unique<Float> (id ("gain"), "Gain" + suffix, linear (-12.0f, 12.0f, 0.01f), 0.0f, dbAttr()));
        layout.add (std::make_unique<Float> (id ("eqHigh"), "EQ High" + suffix, eqRange(), 0.0f, dbAttr()));
        layout.add (std::make_unique<Float> (id ("eqMid"), "EQ Mid" + suffix, eqRange(), 0.0f, dbAttr()));
        layout.add (std::make_unique<Float> (id ("eqLow"), "EQ Low" + suffix, eqRange(), 0.0f, dbAttr()));
        layout.add (std::make_unique<Bool> (id ("killHigh"), "Kill High" + suffix, false));
        layout.add (std::make_unique<Bool> (id ("killMid"), "Kill Mid" + suffix, false));
        layout.add (std::make_unique<Bool> (id ("killLow"), "Kill Low" + suffix, false));
        layout.add (std::make_unique<Float> (id ("filter"), "Filter" + suffix, linear (-1.0f, 1.0f, 0.001f), 0.0f, filterAttr()));
        layout.add (std::make_unique<Float> (id ("fader"), "Fader" + suffix, linear (0.0f, 1.0f, 0.001f), 1.0f, pctAttr()));
        layout.add (std::make_unique<Bool> (id ("cue"), "Cue" + suffix, false));
        layout.add (std::make_unique<Float> (id ("tempo"), "Tempo" + suffix, linear (-1.0f, 1.0f, 0.0001f), 0.0f));
        layout.add (std::make_unique<Choice> (id ("tempoRange"), "Tempo Range" + suffix,
                                              juce::StringArray { "4%", "8%", "16%", "50%" }, 1));
        layout.add (std::make_unique<Bool> (id ("keylock"), "Keylock" + suffix, false));
        layout.add (std::make_unique<Bool> (id ("fxOn"), "FX On" + suffix, false));
        layout.add (std::make_unique<Choice> (id ("fxType"), "FX Type" + suffix,
                                              juce::StringArray { "Echo", "Reverb", "Roll", "Gate", "Flanger", "Crush" }, 0));
        layout.add (std::make_unique<Float> (id ("fxParam"), "FX Param" + suffix, linear (0.0f, 1.0f, 0.001f), 0.5f, pctAttr()));
        layout.add (
            std::make_unique<Float> (id ("fxAmount"), "FX Amount" + suffix, linear (0.0f, 1.0f, 0.001f), 0.6f, pctAttr()));
    }

    auto skewed = [] (float start, float end, float step)
    {
        juce::NormalisableRange<float> r (start, end, step);
        r.skew = 2.0f;
        return r;
    };

    layout.add (std::make_unique<Float> (pid ("xfader"), "Crossfader", linear (0.0f, 1.0f, 0.001f), 0.5f));
    layout.add (
        std::make_unique<Choice> (pid ("xfCurve"), "Crossfader Curve", juce::StringArray { "Smooth", "Power", "Cut" }, 1));
    layout.add (std::make_unique<Float> (pid ("master"), "Master", skewed (-40.0f, 6.0f, 0.01f), 0.0f, dbAttr()));
    layout.add (std::make_unique<Float> (pid ("cueMix"), "Cue Mix", linear (0.0f, 1.0f, 0.001f), 0.0f, cueMixAttr()));
    layout.add (std::make_unique<Float> (pid ("cueVol"), "Cue Volume", skewed (-40.0f, 6.0f, 0.01f), 0.0f, dbAttr()));
    layout.add (std::make_unique<Bool> (pid ("quantize"), "Quantize", true));

    return layout;
}

bool setParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* param = tree.getParameter (id);
    if (param == nullptr)
        return false;

    const float normalised = param->convertTo0to1 (value);
    if (std::abs (normalised - param->getValue()) <= 1.0e-5f)
        return false;

    param->setValueNotifyingHost (normalised);
    return true;
}

void resetParameterToDefault (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* param = tree.getParameter (id))
        param->setValueNotifyingHost (param->getDefaultValue());
}
} // namespace zuv
