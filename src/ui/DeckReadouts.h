#pragma once

#include <juce_core/juce_core.h>

namespace zuv
{
struct DeckView;

/** A time as [-]MM:SS.t: minutes with at least two digits, whole seconds with two, then tenths,
    each cut rather than rounded, so the readout never shows a second that has not begun. A
    negative or unknown time reads as 0; negative asks for the leading "-" of a remaining time. */
[[nodiscard]] juce::String formatTime (double seconds, bool negative);

/** The loop size label: 2^(index - 5) beats as a whole number from 1 up, else "1/n". */
[[nodiscard]] juce::String loopSizeText (int loopSizeIndex);

/** The effect readout's text: a first line and, when there is one, a second after a newline.
    type is the effect choice (0 Echo .. 5 Crush), param and amount the knobs' raw 0..1. */
[[nodiscard]] juce::String effectReadout (int type, float param, float amount);

/** What the deck header shows in words, and the states that pick its colours. */
struct DeckHeaderTexts
{
    juce::String title;    ///< "Loading...", the track's title, or "No track"
    juce::String artist;   ///< empty without a track
    juce::String tempo;    ///< the shown bpm with two decimals, "---.--" without one
    juce::String offset;   ///< the tempo offset in percent, "+" for 0 and up
    bool offsetDim = true; ///< |offset| below 0.005 %
    juce::String key;      ///< Open Key and key name, empty without a key
    bool showsTime = false;
    juce::String time;        ///< remaining ("-" first) or elapsed
    juce::String length;      ///< the track's length
    bool timeWarning = false; ///< playing with less than 30 s left
};

[[nodiscard]] DeckHeaderTexts headerTexts (const DeckView& view, bool showRemaining);

namespace dsp
{
/** A length in beats for the effect readout: a whole number from 1 up ("2" for 1.5 too), "1/n"
    for an exact fraction of a beat, else quarters ("3/4"). */
[[nodiscard]] juce::String beatText (float beats);
} // namespace dsp
} // namespace zuv
