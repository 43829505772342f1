// Reading search replies into tracks: where the track array is found, which elements count, and
// the field rules with their range checks, over the fixtures in tests/fixtures/catalogue.
#include "catalogue/GuardedJson.h"
#include "catalogue/ReplyReading.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using zuv::beatport::Track;

namespace
{
// A missing fixture is reported by name, but the helper carries on and returns whatever the reader
// makes of it. EXPECT is used because ASSERT ends a function with a bare return, which doesn't
// compile where a value must be returned.
std::vector<Track> readFixture (const char* name)
{
    // The path starts from a macro fixed at build time, so the test doesn't depend on the
    // directory it is run from.
    const auto file = juce::File (QUIBE_SOURCE_DIR).getChildFile ("tests/fixtures/catalogue").getChildFile (name);
    EXPECT_TRUE (file.existsAsFile()) << name;
    return zuv::beatport::readTracks (zuv::beatport::parseJson (file.loadFileAsString()));
}

// Going field by field makes a failure name the field as well as the case. A field added to Track
// needs its own line here, or a wrong value in it goes unnoticed.
void expectSameTrack (const Track& got, const Track& want, const char* what)
{
    EXPECT_EQ (got.id, want.id) << what;
    EXPECT_EQ (got.name, want.name) << what;
    EXPECT_EQ (got.mix, want.mix) << what;
    EXPECT_EQ (got.artists, want.artists) << what;
    EXPECT_EQ (got.remixers, want.remixers) << what;
    EXPECT_EQ (got.label, want.label) << what;
    EXPECT_EQ (got.genre, want.genre) << what;
    EXPECT_EQ (got.key, want.key) << what;
    EXPECT_EQ (got.release, want.release) << what;
    EXPECT_EQ (got.imageUrl, want.imageUrl) << what;
    EXPECT_EQ (got.sampleUrl, want.sampleUrl) << what;
    // Exact comparison of doubles works here because the wanted tempi, such as 124.5 and 126.0,
    // have exact binary forms. A value that came out of arithmetic would need a tolerance.
    EXPECT_EQ (got.bpm, want.bpm) << what;
    EXPECT_EQ (got.lengthMs, want.lengthMs) << what;
    EXPECT_EQ (got.sampleStartMs, want.sampleStartMs) << what;
    EXPECT_EQ (got.sampleEndMs, want.sampleEndMs) << what;
}

// Every field but the id and name keeps Track's default, so a wanted track also demands that the
// reader left the fields not set here alone.
Track named (juce::int64 id, const char* name)
{
    Track t;
    t.id = id;
    t.name = name;
    return t;
}
} // namespace

TEST (CatalogueReply, TrackArrayIsFoundAndOnlyUsableElementsKept)
{
    struct Case
    {
        const char* fixture;
        std::vector<std::pair<juce::int64, juce::String>> tracks;
    };
    // An id or a name alone is enough to keep an element: in the first row the missing half reads
    // as id 0 or as an empty name. The last row expects an empty list when there is no track
    // array.
    const Case cases[] = {
        { "plain-array.json", { { 1, "One" }, { 0, "Only a name" }, { 2, "" } } },
        { "results.json", { { 10, "A" }, { 11, "B" } } },
        { "data-tracks.json", { { 20, "C" } } },
        { "tracks-object.json", { { 30, "D" } } },
        { "tracks-first.json", { { 40, "E" } } },
        { "no-array.json", {} },
    };

    for (const auto& c : cases)
    {
        const auto tracks = readFixture (c.fixture);
        // The sizes must agree before the loop below indexes both lists with the same i. A
        // mismatch ends the whole test, so the fixtures after it aren't tried.
        ASSERT_EQ (tracks.size(), c.tracks.size()) << c.fixture;
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            EXPECT_EQ (tracks[i].id, c.tracks[i].first) << c.fixture << " #" << i;
            EXPECT_EQ (tracks[i].name, c.tracks[i].second) << c.fixture << " #" << i;
        }
    }
}

TEST (CatalogueReply, FieldRules)
{
    constexpr int intMax = std::numeric_limits<int>::max();

    Track full = named (17654321, "Night Drive");
    full.mix = "Extended Mix";
    full.artists = "A, B";
    full.remixers = "R1, R2";
    full.bpm = 124.5;
    full.key = "A Minor";
    full.genre = "Techno";
    full.release = "Night EP";
    full.label = "Deep Label";
    full.imageUrl = "https://img.example/release.jpg";
    // A signed URL has to survive unchanged: decoding %2B to a plus sign, or escaping the tilde,
    // would alter the Signature parameter.
    full.sampleUrl = "https://samples.example/clip.mp3?Expires=1700000000&Signature=abc%2Bdef~x_y&Key-Pair-Id=K1";
    full.lengthMs = 245000;
    full.sampleStartMs = 30000;
    full.sampleEndMs = 150000;

    Track second = named (42, "Second");
    second.artists = "Solo Artist";
    second.key = "F# Minor";
    second.genre = "House, Deep House";
    second.label = "Label X";
    second.release = "Plain Release";
    second.imageUrl = "https://img.example/t2.jpg";
    second.sampleUrl = "https://p.example/2.mp3";
    // The fixture gives this length as "4:05", which is 4 * 60 + 5 = 245 s, or 245000 ms.
    second.lengthMs = 245000;
    second.bpm = 126.0;

    // No length is set because the text "245" has no colon and isn't taken for one, so lengthMs
    // must stay at its default.
    Track third = named (3, "Third");
    third.artists = "Fallback Artist";
    third.key = "C Major";
    third.release = "R3";
    third.imageUrl = "https://img.example/r3.jpg";
    third.label = "L3";
    third.sampleUrl = "https://s.example/3.mp3";

    Track fourth = named (4, "Keys and names");
    fourth.key = "Gm";
    fourth.artists = "X, Y, Z, W";
    fourth.release = "R4";
    fourth.imageUrl = "https://img.example/i4.jpg";
    fourth.lengthMs = 61000;

    // A length or sample end too large for an int is held at the largest int, since converting
    // such a double directly is undefined in C++. An id that doesn't fit becomes 0 instead, as a
    // clamped id would point at some other track.
    Track huge = named (0, "Huge numbers");
    huge.lengthMs = intMax;
    huge.sampleEndMs = intMax;

    struct Case
    {
        const char* what;
        Track want;
    };
    // The rows stand in the order of the elements in fields.json and are matched by position, so a
    // new element needs its row at the same place. The largest id, 2^63 - 1, has no exact double:
    // it would round to 2^63, so its text must be read as an integer.
    const Case cases[] = {
        { "everything given; label and image from the release, artists without repeats, signed URL as it came", full },
        { "the other keys; key as text; \"4:05\"; image of the track itself; no mix", second },
        { "fallbacks: empty artists array, key_name, \"245\" is no length, image URIs, label object", third },
        { "key object's key_name; nested artist arrays count as one name; duration_ms truncated", fourth },
        { "1e30 fits no id, length or tempo; negative times are 0", huge },
        { "a fractional id is no id; a negative length is 0", named (0, "Fractional id") },
        { "the largest id as text", named (std::numeric_limits<juce::int64>::max(), "Largest id") },
        { "one past the largest id", named (0, "Id past the range") },
        { "negative id as text", named (-12, "Negative id") },
        { "an id text with letters", named (0, "Id with letters") },
    };

    const auto tracks = readFixture ("fields.json");
    ASSERT_EQ (tracks.size(), std::size (cases));
    for (size_t i = 0; i < tracks.size(); ++i)
        expectSameTrack (tracks[i], cases[i].want, cases[i].what);

    // The mix goes in brackets after the name; the second track has no mix, so its title is the
    // bare name without empty brackets.
    EXPECT_EQ (tracks[0].title(), "Night Drive (Extended Mix)");
    EXPECT_EQ (tracks[1].title(), "Second");
}
