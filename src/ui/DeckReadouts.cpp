/*
 * Turns deck values into the texts the panel shows, keeping no state. headerTexts() reads a
 * DeckView and sends its times through formatTime(); effectReadout() builds its lines from
 * percent() and beats(), which relies on dsp::beatText() for the fractions.
 */
#include "ui/DeckReadouts.h"

#include "analysis/KeyNames.h"
#include "app/DeckRules.h"
#include "engine/LiveFx.h"
#include "ui/DeckView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zuv
{
namespace
{
/** The nearest whole number, a half going to the even neighbour. */
long nearest (double x) noexcept
{
    // lrint follows the current rounding mode, by default ties to even: 0.5 gives 0 and 1.5 gives
    // 2. It has no defined result for infinity or NaN, so those become 0.
    return std::isfinite (x) ? std::lrint (x) : 0;
}

juce::String percent (float amount)
{
    return juce::String (nearest (amount * 100.0f)) + "%";
}

juce::String beats (double length)
{
    return dsp::beatText ((float) length) + " beat";
}
} // namespace

juce::String formatTime (double seconds, bool negative)
{
    // Clamped well above any track's length, so the minutes always fit.
    const double s = std::isfinite (seconds) ? std::clamp (seconds, 0.0, 1.0e7) : 0.0;
    // 125.37 s gives m = 2 and r = 5.37, printed as "02:05.3". The casts cut, so 59.99 reads
    // "00:59.9" and never rolls over to 60.
    const int m = (int) (s / 60.0);
    const double r = s - 60.0 * m;
    char text[32];
    std::snprintf (text, sizeof (text), "%s%02d:%02d.%d", negative ? "-" : "", m, (int) r, (int) ((r - std::floor (r)) * 10.0));
    return text;
}

juce::String loopSizeText (int loopSizeIndex)
{
    const double length = loopBeats (loopSizeIndex);
    // Below one beat the length is a power of two, so its reciprocal is exact: index 3 is 0.25
    // beats and reads "1/4".
    if (length >= 1.0)
        return juce::String ((int) length);
    return "1/" + juce::String ((int) (1.0 / length));
}

juce::String effectReadout (int type, float p, float a)
{
    juce::String first, second;
    switch (type)
    {
        case (int) dsp::FxType::echo:
            first = beats (dsp::beatsFor (dsp::echoBeats, p));
            second = "Level / Feedback " + percent (a);
            break;
        case (int) dsp::FxType::reverb:
            first = "Size " + percent (p);
            second = "Send " + percent (a);
            break;
        case (int) dsp::FxType::roll:
            first = beats (dsp::beatsFor (dsp::rollBeats, p)); // the roll has no amount
            break;
        case (int) dsp::FxType::gate:
            first = beats (dsp::beatsFor (dsp::gateBeats, p));
            second = "Depth " + percent (a);
            break;
        case (int) dsp::FxType::flanger:
            first = "Sweep " + beats (dsp::beatsFor (dsp::flangerBeats, p));
            second = "Depth / Feedback " + percent (a);
            break;
        case (int) dsp::FxType::crush:
        {
            // Falls exponentially from 22.05 kHz at 0 to a 24th of it, about 0.9 kHz, at 1;
            // halfway it is about 4.5 kHz. Values outside 0..1 count as the nearer end.
            const float rateKhz = p < 0.0f ? 22.05f : 22.05f * std::pow (1.0f / 24.0f, std::min (1.0f, p));
            first = "Rate " + juce::String (rateKhz, 1) + " kHz";
            // From 16 bits at 0 down to 3 at 1; 0.5 gives 9.5, which rounds to the even 10.
            second = juce::String (a < 0.0f ? 16 : nearest (16.0f - 13.0f * std::min (1.0f, a))) + " bits";
            break;
        }
        default:
            break;
    }
    return second.isEmpty() ? first : first + "\n" + second;
}

DeckHeaderTexts headerTexts (const DeckView& v, bool showRemaining)
{
    DeckHeaderTexts t;
    // Loading wins over a held track: while a new one loads, the title changes but the old artist
    // stays.
    t.title = v.loading ? juce::String ("Loading...") : v.hasTrack ? v.title : juce::String ("No track");
    t.artist = v.hasTrack ? v.artist : juce::String();

    const double bpm = v.shownBpm();
    t.tempo = bpm > 0.0 ? juce::String (bpm, 2) : juce::String ("---.--");

    const double pct = v.offsetPercent();
    t.offset = (pct >= 0.0 ? "+" : "") + juce::String (pct, 2) + "%";
    // Half of the last decimal shown, so an offset that rounds to 0.00 is dimmed.
    t.offsetDim = std::abs (pct) < 0.005;

    if (v.key >= 0 && v.key <= 23)
        t.key = analysis::openKeyName (v.key) + " " + analysis::keyName (v.key);

    t.showsTime = v.hasTrack;
    if (v.hasTrack)
    {
        t.time = showRemaining ? formatTime (v.remainingSec(), true) : formatTime (v.displaySec, false);
        t.length = formatTime (v.lengthSec, false);
        t.timeWarning = v.endWarning();
    }
    return t;
}

namespace dsp
{
juce::String beatText (float b)
{
    if (b >= 1.0f)
        return juce::String (nearest (b));

    // The fraction must match closely: 0.25 gives n = 4 and "1/4", but 0.75 gives n = 1, misses by
    // 0.25 and falls through to "3/4". The n > 0 test comes first because a length of 0 makes n 0,
    // which must not be divided by.
    const long n = nearest (1.0 / b);
    if (n > 0 && std::abs (1.0 / (double) n - b) < 0.0001)
        return "1/" + juce::String (n);

    return juce::String (nearest (b * 4.0f)) + "/4";
}
} // namespace dsp
} // namespace zuv
