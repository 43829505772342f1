/*
 * Turns a parsed reply of loosely known shape into tracks, tolerating fields that are absent or of
 * another type. readTracks finds the array, passes its objects to readTrack and keeps the results
 * that have an id or a name. readTrack chooses fields largely through prop, which tries
 * alternative property names in order, and converts them with str, names, integerValue or
 * floatValue. Those converters answer with an empty text or 0 when a type does not suit, so one
 * odd field does not cost the whole track. The only shared state is the table of property names,
 * which is constant once built.
 */
#include "catalogue/ReplyReading.h"

#include <cmath>
#include <limits>

namespace zuv::beatport
{
namespace
{
// Identifiers are pooled strings: built once here rather than looked up for every field of
// every track.
struct Keys
{
    const juce::Identifier tracks { "tracks" }, results { "results" }, data { "data" };
    const juce::Identifier id { "id" }, trackId { "track_id" };
    const juce::Identifier name { "name" }, trackName { "track_name" }, title { "title" };
    const juce::Identifier mixName { "mix_name" }, mix { "mix" };
    const juce::Identifier artists { "artists" }, artistName { "artist_name" }, remixers { "remixers" };
    const juce::Identifier bpm { "bpm" };
    const juce::Identifier key { "key" }, keyName { "key_name" };
    const juce::Identifier genre { "genre" }, genres { "genres" }, genreName { "genre_name" };
    const juce::Identifier release { "release" }, releaseName { "release_name" };
    const juce::Identifier label { "label" }, labelName { "label_name" };
    const juce::Identifier image { "image" }, uri { "uri" };
    const juce::Identifier releaseImageUri { "release_image_uri" }, imageUri { "image_uri" };
    const juce::Identifier sampleUrl { "sample_url" }, previewUrl { "preview_url" }, sample { "sample" };
    const juce::Identifier lengthMs { "length_ms" }, durationMs { "duration_ms" }, length { "length" };
    const juce::Identifier sampleStartMs { "sample_start_ms" }, sampleEndMs { "sample_end_ms" };
};

const Keys& keys()
{
    // The first caller builds the table; the language makes other threads wait until it is
    // complete, so it needs no lock.
    static const Keys k;
    return k;
}

// Decides whether prop stops at a value or tries the next name. The number 0, false and an object
// without properties all count as usable and stop the search; null, blank text and an empty array
// let it go on.
bool isUsable (const juce::var& v)
{
    if (isJsonObject (v))
        return true;

    if (const auto* array = v.getArray())
        return ! array->isEmpty();

    // What str() would give, without building the text: numbers and booleans always have one.
    if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
        return true;

    return v.isString() && v.toString().containsNonWhitespaceChars();
}

constexpr int kIntMax = std::numeric_limits<int>::max();

// A time or length in milliseconds: whole, at least 0, at most the int range.
int clampedMs (double value) noexcept
{
    if (! std::isfinite (value) || value <= 0.0)
        return 0;

    // The comparison has to come before the cast, which is undefined for a double outside the int
    // range. The cast drops the fraction: 1999.9 becomes 1999, and 1e12 becomes 2147483647.
    return value >= (double) kIntMax ? kIntMax : (int) value;
}

// The leading integer of a text as the framework reads it (white space, a sign, digits), held
// within +-10^12 so the sums below cannot overflow.
juce::int64 leadingInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    juce::int64 value = 0;
    // The cap applies at every digit, so the product never exceeds about 10^13, however long the
    // text is. Reading stops at the first other character without rejecting what came before: "30
    // s" gives 30.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<juce::int64> (value * 10 + (*p - '0'), 1'000'000'000'000);

    return negative ? -value : value;
}

juce::int64 integerOfText (const juce::String& text) noexcept
{
    auto p = text.trim().getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    if (*p == 0)
        return 0;

    // Magnitudes up to 2^63 (the negative end of the range) are gathered unsigned.
    constexpr auto limit = (juce::uint64) std::numeric_limits<juce::int64>::max() + 1;
    juce::uint64 magnitude = 0;

    for (; *p != 0; ++p)
    {
        // Unlike leadingInteger, one foreign character rejects the whole text: "12a" gives 0, not
        // 12.
        if (*p < '0' || *p > '9')
            return 0;

        magnitude = magnitude * 10 + (juce::uint64) (*p - '0');
        if (magnitude > limit)
            return 0;
    }

    // 2^63 has no positive counterpart in the signed type, so the smallest value is returned
    // directly instead of negating a number that does not fit.
    if (negative)
        return magnitude == limit ? std::numeric_limits<juce::int64>::min() : -(juce::int64) magnitude;

    // Without a minus sign the same magnitude is one above the largest signed value, so it reads
    // as 0.
    return magnitude == limit ? 0 : (juce::int64) magnitude;
}
} // namespace

juce::String str (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined() || value.isObject() || value.isArray())
        return {};

    return value.toString().trim();
}

bool isJsonObject (const juce::var& value) noexcept
{
    return value.getDynamicObject() != nullptr;
}

juce::var prop (const juce::var& object, std::initializer_list<juce::Identifier> keysInOrder)
{
    if (! isJsonObject (object))
        return {};

    // A blank value does not hide a later one: with "name" empty and "track_name" set to "X", the
    // result is "X".
    for (const auto& k : keysInOrder)
        if (const auto& v = object[k]; isUsable (v))
            return v;

    return {};
}

juce::String names (const juce::var& value, const juce::Identifier& first, const juce::Identifier& second)
{
    if (const auto* array = value.getArray())
    {
        juce::StringArray kept;
        // Each element goes through the same rules, so texts and objects may be mixed. A nested
        // array is joined first and then compared as one name: [["A", "B"], "A"] gives "A, B, A".
        // The comparison is exact, so spellings that differ in case both stay.
        for (const auto& element : *array)
            if (const auto n = names (element, first, second); n.isNotEmpty() && ! kept.contains (n))
                kept.add (n);

        return kept.joinIntoString (", ");
    }

    if (isJsonObject (value))
    {
        const auto text = str (value[first]);
        // The second property is tried when the first is absent, blank, or not a plain value.
        return text.isNotEmpty() ? text : str (value[second]);
    }

    return str (value);
}

const juce::Array<juce::var>* findTrackArray (const juce::var& reply)
{
    if (const auto* array = reply.getArray())
        return array;

    if (! isJsonObject (reply))
        return nullptr;

    const auto& k = keys();
    // The search goes depth first in this order. An empty array under "tracks" ends it, while an
    // object there that leads to no array lets "results" be tried; {"data": {"results": [...]}} is
    // found through the recursion.
    for (const auto* key : { &k.tracks, &k.results, &k.data })
    {
        const auto& v = reply[*key];
        if (const auto* array = v.getArray())
            return array;

        if (isJsonObject (v))
            if (const auto* found = findTrackArray (v))
                return found;
    }

    return nullptr;
}

juce::int64 integerValue (const juce::var& value) noexcept
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;

    if (value.isDouble())
    {
        // 2^63 is exact as a double; anything from it on does not fit.
        const double d = value;
        constexpr double twoTo63 = 9223372036854775808.0;
        // A fractional number gives 0 instead of being rounded to some other integer: 128.0 reads
        // as 128, 128.5 as 0. The limits are uneven because -2^63 itself fits and 2^63 does not.
        if (! std::isfinite (d) || d != std::floor (d) || d < -twoTo63 || d >= twoTo63)
            return 0;

        return (juce::int64) d;
    }

    if (value.isString())
        return integerOfText (value.toString());

    return 0;
}

double floatValue (const juce::var& value) noexcept
{
    if (! (value.isInt() || value.isInt64() || value.isBool() || value.isDouble() || value.isString()))
        return 0.0;

    const double d = value;
    // Infinity and not-a-number are replaced here, so the range checks of the callers deal with
    // finite numbers only.
    return std::isfinite (d) ? d : 0.0;
}

Track readTrack (const juce::var& t)
{
    const auto& k = keys();
    Track track;

    track.id = integerValue (prop (t, { k.id, k.trackId }));
    track.name = str (prop (t, { k.name, k.trackName, k.title }));
    track.mix = str (prop (t, { k.mixName, k.mix }));
    track.artists = names (prop (t, { k.artists, k.artistName }), k.name, k.artistName);
    track.remixers = names (prop (t, { k.remixers }), k.name, k.artistName);

    // No tempo at all rather than a nonsensical one.
    const auto bpm = floatValue (prop (t, { k.bpm }));
    // Both ends are excluded: 174.5 stays, while 0, negative values and 1000 become 0, which
    // stands for no tempo.
    track.bpm = bpm > 0.0 && bpm < 1000.0 ? bpm : 0.0;

    const auto keyValue = prop (t, { k.key, k.keyName });
    // The key may come as an object holding its name or as plain text.
    track.key = isJsonObject (keyValue) ? str (prop (keyValue, { k.name, k.keyName })) : str (keyValue);

    track.genre = names (prop (t, { k.genre, k.genres, k.genreName }), k.name, k.genreName);

    // Kept as a whole because the label and the image may lie inside it. "release_name" is looked
    // up only within this object, not on the track itself.
    const auto& release = t[k.release];
    track.release = names (release, k.name, k.releaseName);

    // A usable label on the track wins even when no name can be read from it; the release's label
    // is consulted only if prop found nothing.
    if (const auto label = prop (t, { k.label, k.labelName }); ! label.isVoid())
        track.label = names (label, k.name, k.labelName);
    else if (isJsonObject (release))
        track.label = names (release[k.label], k.name, k.labelName);

    // The first image object found decides, the release's before the track's. If it has no "uri",
    // the address stays empty and the flat properties below are not tried.
    if (isJsonObject (release) && isJsonObject (release[k.image]))
        track.imageUrl = str (release[k.image][k.uri]);
    else if (isJsonObject (t[k.image]))
        track.imageUrl = str (t[k.image][k.uri]);
    else
        track.imageUrl = str (prop (t, { k.releaseImageUri, k.imageUri }));

    track.sampleUrl = str (prop (t, { k.sampleUrl, k.previewUrl, k.sample }));

    // A positive number of milliseconds takes precedence; the "minutes:seconds" text is read only
    // without one.
    if (const auto ms = floatValue (prop (t, { k.lengthMs, k.durationMs })); ms > 0.0)
    {
        track.lengthMs = clampedMs (ms);
    }
    else if (const auto length = str (t[k.length]); length.containsChar (':'))
    {
        const auto minutes = leadingInteger (length.upToFirstOccurrenceOf (":", false, false));
        const auto seconds = leadingInteger (length.fromFirstOccurrenceOf (":", false, false));
        // "6:30" gives (6 * 60 + 30) * 1000 = 390000. With both parts held to 10^12 the sum stays
        // near 6 * 10^16, well inside 64 bits, and clampedMs then brings it into the int range.
        track.lengthMs = clampedMs ((double) ((minutes * 60 + seconds) * 1000));
    }

    // Start and end are read independently, so a reader cannot rely on the end lying after the
    // start.
    track.sampleStartMs = clampedMs (floatValue (prop (t, { k.sampleStartMs })));
    track.sampleEndMs = clampedMs (floatValue (prop (t, { k.sampleEndMs })));
    return track;
}

std::vector<Track> readTracks (const juce::var& reply)
{
    std::vector<Track> tracks;
    const auto* array = findTrackArray (reply);
    // A reply without a track array and one with an empty array look the same to the caller.
    if (array == nullptr)
        return tracks;

    tracks.reserve ((size_t) array->size());
    for (const auto& element : *array)
    {
        if (! isJsonObject (element))
            continue;

        auto track = readTrack (element);
        // Either one is enough: a named track with id 0 is kept, so callers must be ready for that
        // id.
        if (track.id != 0 || track.name.isNotEmpty())
            tracks.push_back (std::move (track));
    }

    return tracks;
}
} // namespace zuv::beatport
