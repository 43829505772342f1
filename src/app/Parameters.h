#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace zuv
{
/** A deck control's parameter id: name + "_a" for deck 0, "_b" for any other deck. */
juce::String deckId (const char* name, int deck);

/** Tempo fader ranges in percent, indexed by the "tempoRange" choice (clamp the index to 0..3).
    A deck's tempo ratio is 1 + kTempoRanges[range] * tempo / 100. */
inline constexpr std::array<float, 4> kTempoRanges { 4.0f, 8.0f, 16.0f, 50.0f };

/** The tempo ratio for a fader position and a range index (clamped). */
double tempoRatioFor (float tempoFader, int rangeIndex) noexcept;

/** The base ids of the 17 per-deck controls, in tree order. */
inline constexpr std::array<const char*, 17> kDeckParamIds { "gain",    "eqHigh", "eqMid",  "eqLow",   "killHigh", "killMid",
                                                             "killLow", "filter", "fader",  "cue",     "tempo",    "tempoRange",
                                                             "keylock", "fxOn",   "fxType", "fxParam", "fxAmount" };

/** The 6 global control ids, in tree order. */
inline constexpr std::array<const char*, 6> kGlobalParamIds { "xfader", "xfCurve", "master", "cueMix", "cueVol", "quantize" };

/** Indices into kDeckParamIds / kGlobalParamIds, for the raw value pointer tables. */
enum DeckParam
{
    pGain,
    pEqHigh,
    pEqMid,
    pEqLow,
    pKillHigh,
    pKillMid,
    pKillLow,
    pFilter,
    pFader,
    pCue,
    pTempo,
    pTempoRange,
    pKeylock,
    pFxOn,
    pFxType,
    pFxParam,
    pFxAmount,
    numDeckParams
};

enum GlobalParam
{
    pXfader,
    pXfCurve,
    pMaster,
    pCueMix,
    pCueVol,
    pQuantize,
    numGlobalParams
};

static_assert (kDeckParamIds.size() == numDeckParams && kGlobalParamIds.size() == numGlobalParams);

/** A control's default in its own units (a switch 0 or 1, a choice its index). The layout is
    built from these, and a raw value that is missing reads as its default. */
constexpr float defaultValue (DeckParam param) noexcept
{
    switch (param)
    {
        case pFader:
            return 1.0f;
        case pTempoRange:
            return 1.0f; // "8%"
        case pFxParam:
            return 0.5f;
        case pFxAmount:
            return 0.6f;
        default:
            return 0.0f;
    }
}

constexpr float defaultValue (GlobalParam param) noexcept
{
    switch (param)
    {
        case pXfader:
            return 0.5f;
        case pXfCurve:
            return 1.0f; // "Power"
        case pQuantize:
            return 1.0f;
        default:
            return 0.0f;
    }
}

/** A deck control's parameter id from its index: deckId (kDeckParamIds[param], deck). */
juce::String deckId (DeckParam param, int deck);

/** The parameter tree's raw values (atomic floats in the parameters' own units) of one deck's 17
    controls and of the 6 globals, indexed by DeckParam / GlobalParam; looked up once, so the
    audio thread never searches by id. */
using DeckParamValues = std::array<std::atomic<float>*, numDeckParams>;
using GlobalParamValues = std::array<std::atomic<float>*, numGlobalParams>;

/** -40..+6 dB with 0 dB at mid-travel: square-law cut half, linear boost half. */
juce::NormalisableRange<float> eqRange();

/** Float attributes showing a dB text ("-inf" at or below -39.99, "+" above 0, one decimal)
    with the label "dB". */
juce::AudioParameterFloatAttributes dbAttr();

/** Float attributes showing value x 100 rounded, followed by "%". */
juce::AudioParameterFloatAttributes pctAttr();

/** The value texts, exposed for the interface and tests. */
juce::String dbText (float valueDb);
juce::String percentText (float value);
juce::String filterText (float value);
juce::String cueMixText (float value);

/** The processor's 40 parameters: deck A's 17, deck B's 17, then the 6 globals. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Moves a parameter to a computed value in its own units [message thread]: looks it up by id
    (an unknown id does nothing) and notifies the host only when the normalised value moves by
    more than 1e-5. Returns true when it notified. */
bool setParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);

/** Sets a parameter back to its default, notifying the host without a comparison [message thread]. */
void resetParameterToDefault (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

/** Sets a parameter to a value in its own units through the notifying setter, without the
    comparison of setParameterValue, for values that must land even when they look unchanged
    [message thread]. An unknown id does nothing. */
void setParameterRaw (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);
} // namespace zuv
