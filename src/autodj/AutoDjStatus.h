#pragma once

#include "autodj/AutoDj.h"

#include <juce_core/juce_core.h>

#include <functional>

class QuibeProcessor;

namespace zuv
{
struct TrackEntry;

/** What the Auto DJ bar's status says about the set, as a pure function of one snapshot of the
    planner and the two decks: the snapshot is read once per refresh, and text() builds the one
    or two lines from it alone, so every wording is tested as a table without a processor.

    Lines by state: Starting "Loading " + the current entry's title; Playing "Loading next: " +
    the next entry's title until it is ready, then "Next: " + its title and a details line (the
    two keys, the incoming tempo's offset, the two energies, the planned style and the time left
    until the mix); Mixing "Mixing into " + the next title and the style with the mix's current
    bar for the blends; LastTrack "Last track"; Off nothing. */
struct AutoDjStatus
{
    int state = AutoDj::Off;
    juce::String currentTitle; ///< the title of the entry on the playing deck
    juce::String nextTitle;    ///< the title of the entry chosen next
    bool ready = false;        ///< the next entry is loaded and its deck set up

    // The decks' records: the playing deck's and the incoming (other) deck's.
    int playingKey = -1, incomingKey = -1;      ///< 0..23, anything else unknown
    double playingBpm = 0.0, incomingBpm = 0.0; ///< grid tempi, 0 or less unknown
    int playingEnergy = 0, incomingEnergy = 0;  ///< from the collection; 0 not held or not rated

    int chosenStyle = AutoDj::BassSwap; ///< the style of the planned or running mix
    double mixStartBeat = -1.0;         ///< the playing deck's beat where the mix starts, -1 not planned
    double playingBeat = 0.0;           ///< the playing deck's beat now
    double playingTempoBpm = 0.0;       ///< the tempo it plays at; 0 or less counts as 120
    int mixBars = 16;                   ///< the length of the running mix (while Mixing) or of the coming one

    /** The snapshot of the processor's Auto DJ and decks now. [message thread] */
    static AutoDjStatus read (const QuibeProcessor& processor);

    /** The status text: lines separated by a newline; empty while Off. */
    [[nodiscard]] juce::String text() const;

    /** The name of a planned style: "BASS SWAP", "FILTER", "ECHO OUT" or "CUT" (BASS SWAP for
        anything else). */
    [[nodiscard]] static juce::String styleName (int style);

    /** How an entry of a playlist is titled: its record's title when the collection holds the path
        with a non-empty one, else the file name without its extension; empty when the entry lies
        outside the list. */
    [[nodiscard]] static juce::String entryTitle (const juce::StringArray& paths, int entry,
                                                  const std::function<const TrackEntry*(const juce::String&)>& find);
};
} // namespace zuv
