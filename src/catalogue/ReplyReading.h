#pragma once

#include "catalogue/Track.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

namespace zuv::beatport
{
/** Reading a catalogue search reply (already parsed, see GuardedJson.h) into tracks. Pure
    functions over `juce::var`, any thread.

    A "usable" property is a non-empty text (numbers and booleans count), an object, or an array
    of at least one element. Numbers are range-checked before any conversion: the framework's
    casts from a double are undefined outside the target's range. */

/** The text of a value: empty for void, undefined, objects and arrays; otherwise the value as
    the framework writes it, trimmed. */
juce::String str (const juce::var& value);

/** True for a JSON object (arrays are not objects here). */
bool isJsonObject (const juce::var& value) noexcept;

/** The first usable property of an object among the keys, in order; void when none is. */
juce::var prop (const juce::var& object, std::initializer_list<juce::Identifier> keys);

/** The names in a value: an array's names (nested arrays count as one name each) without
    repeats, joined with ", "; an object's text under `first`, else under `second`; else the
    value's text. */
juce::String names (const juce::var& value, const juce::Identifier& first, const juce::Identifier& second);

/** The array of tracks in a reply: the reply itself when it is an array, else the first of
    "tracks", "results" and "data" that is an array or an object leading to one. Null when there
    is none; points into `reply`. */
const juce::Array<juce::var>* findTrackArray (const juce::var& reply);

/** One track object read by the catalogue's field rules. */
Track readTrack (const juce::var& object);

/** The tracks of a reply in order: non-objects skipped, objects with neither an id nor a name
    dropped. Empty for a reply without a track array. */
std::vector<Track> readTracks (const juce::var& reply);

/** A value's integer: an integral number within the signed 64-bit range, or a text of an
    optional sign and digits within it; 0 for anything else. */
juce::int64 integerValue (const juce::var& value) noexcept;

/** A value's number (a numeric text parsed); 0 when it is not finite. */
double floatValue (const juce::var& value) noexcept;
} // namespace zuv::beatport
