/*
 * Turns the state of the planner and the decks into the status text in two steps. read copies what
 * the wording needs into an AutoDjStatus, and text then builds the words from those fields alone.
 * Small helpers format a tempo offset and a time, and tell which styles have bars to count.
 * Unknown values stay at marks such as -1 or 0, and text leaves out the piece of the details line
 * that depends on them.
 */
#include "autodj/AutoDjStatus.h"

#include "analysis/KeyNames.h"
#include "app/DeckRules.h"
#include "app/QuibeProcessor.h"
#include "autodj/MixPlan.h"
#include "browser/CellTexts.h"
#include "common/ClockText.h"

#include <cmath>

namespace zuv
{
namespace
{
/** The incoming tempo's offset from the playing one, "+3.2%" or "-2.0%": rounded to a tenth
    first, so an offset that shows as zero reads "+0.0%", never "-0.0%". */
juce::String tempoOffsetText (double percent)
{
    // An offset of -0.04 rounds to -0.0, which compares equal to 0.0 and is then replaced by a
    // positive zero; 3.24 becomes 3.2.
    double shown = std::round (percent * 10.0) / 10.0;
    if (shown == 0.0)
        shown = 0.0;
    return (shown >= 0.0 ? "+" : "") + juce::String (shown, 1) + "%";
}

/** Whole seconds (halves away from zero) as minutes, ":" and two-digit seconds. */
juce::String clockText (double seconds)
{
    return minutesSecondsText ((juce::int64) std::round (seconds));
}

bool isBlend (int style) noexcept
{
    // These two change gradually over the mix length, so a bar count has a meaning; ECHO OUT and
    // CUT hand over at one point.
    return style == AutoDj::BassSwap || style == AutoDj::Filter;
}
} // namespace

juce::String AutoDjStatus::styleName (int style)
{
    switch (style)
    {
        case AutoDj::Filter:
            return "FILTER";
        case AutoDj::EchoOut:
            return "ECHO OUT";
        case AutoDj::Cut:
            return "CUT";
        // AutoDj::stepMixing likewise runs the bass swap for values it has no case for.
        default:
            return "BASS SWAP";
    }
}

juce::String AutoDjStatus::entryTitle (const juce::StringArray& paths, int entry,
                                       const std::function<const TrackEntry*(const juce::String&)>& find)
{
    // An entry of -1 means that none is chosen.
    if (entry < 0 || entry >= paths.size())
        return {};

    const auto& path = paths.getReference (entry);
    // find may be an empty function; the file name is then used, as for a path without a record.
    const auto* record = find != nullptr ? find (path) : nullptr;
    if (record != nullptr && record->title.isNotEmpty())
        return record->title;
    return cells::fileTitle (path);
}

juce::String AutoDjStatus::text() const
{
    switch (state)
    {
        case AutoDj::Starting:
            return "Loading " + currentTitle;

        case AutoDj::Playing:
        {
            if (! ready)
                return "Loading next: " + nextTitle;

            juce::StringArray pieces;
            const auto keyA = analysis::openKeyName (playingKey), keyB = analysis::openKeyName (incomingKey);
            if (keyA.isNotEmpty() && keyB.isNotEmpty())
                pieces.add (keyA + "->" + keyB);
            if (playingBpm > 0.0 && incomingBpm > 0.0)
                pieces.add (tempoOffsetText (mixplan::tempoGapPercent (playingBpm, incomingBpm)));
            if (playingEnergy >= 1 && incomingEnergy >= 1)
                pieces.add ("E" + juce::String (playingEnergy) + "->" + juce::String (incomingEnergy));

            auto details = pieces.joinIntoString (" ");
            if (details.isNotEmpty())
                details << "  ";
            // A freshly prepared deck is ready before its mix is planned; until then mixStartBeat
            // is -1 and the line shows neither style nor time.
            if (mixStartBeat >= 0.0)
            {
                details << styleName (chosenStyle);
                const double tempo = playingTempoBpm > 0.0 ? playingTempoBpm : mixplan::kFallbackBpm;
                // Beats left, at the tempo the deck really plays: 32 beats at 128 BPM are 15
                // seconds, shown as "in 0:15". Once the start has passed the value is negative and
                // no time is shown.
                const double seconds = (mixStartBeat - playingBeat) * 60.0 / tempo;
                if (seconds >= 0.0)
                    details << "  in " << clockText (seconds);
            }
            return "Next: " + nextTitle + "\n" + details;
        }

        case AutoDj::Mixing:
        {
            auto text = "Mixing into " + nextTitle + "\n" + styleName (chosenStyle);
            if (isBlend (chosenStyle))
            {
                const double t = playingBeat - mixStartBeat;
                const int bars = juce::jmax (1, mixBars);
                // startMix can run slightly before the planned beat, so a negative t counts as bar
                // 1. Four beats make a bar: t = 16 gives bar 5, and t = 64 in a 16-bar mix would
                // give 17 and is held at 16.
                const int bar = t < 0.0 ? 1 : juce::jlimit (1, bars, (int) std::floor (t / 4.0) + 1);
                text << "  " << bar << "/" << bars;
            }
            return text;
        }

        case AutoDj::LastTrack:
            return "Last track";

        default:
            return {};
    }
}

AutoDjStatus AutoDjStatus::read (const QuibeProcessor& processor)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto& dj = processor.autoDj;
    AutoDjStatus s;
    s.state = dj.state;
    // text returns nothing for Off, so the decks need not be read and the other fields keep their
    // defaults.
    if (s.state == AutoDj::Off)
        return s;

    const auto& collection = processor.collection;
    const auto find = [&collection] (const juce::String& path) { return collection.find (path); };
    if (const auto* list = dj.currentPlaylist())
    {
        s.currentTitle = entryTitle (list->paths, dj.currentEntry, find);
        s.nextTitle = entryTitle (list->paths, dj.nextEntry, find);
    }
    s.ready = dj.ready;

    const auto p = deckIndex (dj.playingDeck);
    const auto& playing = processor.deckInfo[p];
    // The decks are 0 and 1, so 1 - p is the other one. It may still hold an earlier track while
    // the next is loading, but text uses these values only once ready is set.
    const auto& incoming = processor.deckInfo[1 - p];
    s.playingKey = playing.key;
    s.incomingKey = incoming.key;
    s.playingBpm = playing.bpm;
    s.incomingBpm = incoming.bpm;
    const auto energyOf = [&collection] (const juce::String& path)
    {
        const auto* record = path.isNotEmpty() ? collection.find (path) : nullptr;
        return record != nullptr ? record->energy : 0;
    };
    s.playingEnergy = energyOf (playing.path);
    s.incomingEnergy = energyOf (incoming.path);

    s.chosenStyle = dj.chosenStyle;
    s.mixStartBeat = dj.mixStartBeat;
    s.playingBeat = dj.nowBeat ((int) p);
    s.playingTempoBpm = effectiveTempoBpm (readTempoView (processor), (int) p);
    // A mix that runs keeps the length it started with, whatever the box says meanwhile.
    s.mixBars = s.state == AutoDj::Mixing ? dj.runningMixBars() : dj.mixBars;
    return s;
}
} // namespace zuv
