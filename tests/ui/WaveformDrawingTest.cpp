#include "ui/WaveformDrawing.h"

#include "support/UiProbe.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"
#include "ui/WaveformFixtures.h"

#include <gtest/gtest.h>

using zuv::test::summaryTrack;
using zuv::test::UiProbe;
using zuv::test::WavePoint;

namespace
{
const juce::Colour kBack { 0xFF030406 };

/** Whether column x holds any bar: its middle row differs from the background. */
bool drawn (const UiProbe& probe, int x, int middle)
{
    return probe.at (x, middle) != kBack;
}
} // namespace

TEST (WaveformDrawing, ColumnsCoverTheirPointsAndStayEmptyOutsideTheTrack)
{
    const auto full = summaryTrack (150, [] (int) { return WavePoint { 255, 255, 0, 0 }; }); // one second
    // Ten points with only point 1 loud, drawn at four columns a point.
    const auto one = summaryTrack (10, [] (int i) { return WavePoint { 0, (uint8_t) (i == 1 ? 255 : 0), 0, 0 }; });

    struct Case
    {
        const char* name;
        std::shared_ptr<zuv::TrackAudio> track;
        double from, to;
        int width;
        std::vector<int> empty, filled;
    };
    const Case cases[] = {
        // Three points a column from -1 s: column 48 ends before point 0, column 49 reaches it.
        { "starting before 0", full, -1.0, 1.0, 100, { 0, 20, 48 }, { 49, 60, 99 } },
        // Column 50 would start at point 150, one past the last.
        { "running past the end", full, 0.0, 2.0, 100, { 50, 70, 99 }, { 0, 30, 49 } },
        // A quarter point a column: column 3 spans points 0 and 1, column 2 only point 0, column 8
        // only point 2.
        { "zoomed in", one, 0.0, 10.0 / 150.0, 40, { 0, 1, 2, 8, 9 }, { 3, 4, 7 } },
    };
    for (const auto& c : cases)
    {
        const auto probe = UiProbe::drawn (
            c.width, 40, kBack,
            [&] (juce::Graphics& g) {
                zuv::drawWave (g, *c.track, { 0.0f, 0.0f, (float) c.width, 40.0f }, c.from, c.to);
            },
            c.name);
        for (int x : c.empty)
            EXPECT_FALSE (drawn (probe, x, 20)) << c.name << ": column " << x;
        for (int x : c.filled)
            EXPECT_TRUE (drawn (probe, x, 20)) << c.name << ": column " << x;
    }
}

TEST (WaveformDrawing, BandHeightsColoursAndOrder)
{
    // A 200 px area: half height 100 around row 100.
    const auto draw = [] (WavePoint point, const char* name)
    {
        const auto track = summaryTrack (150, [point] (int) { return point; });
        return UiProbe::drawn (
            50, 200, kBack,
            [&] (juce::Graphics& g) {
                zuv::drawWave (g, *track, { 0.0f, 0.0f, 50.0f, 200.0f }, 0.0, 1.0);
            },
            name);
    };

    // The overall peak lifts the low band: 255 x 3 / 5 = 153, 60 of 100 px, rows 40 .. 159.
    const auto lifted = draw ({ 255, 0, 0, 0 }, "overall");
    EXPECT_TRUE (lifted.is (10, 40, zuv::colours::waveLow));
    EXPECT_TRUE (lifted.is (10, 159, zuv::colours::waveLow));
    EXPECT_TRUE (lifted.is (10, 39, kBack));
    EXPECT_TRUE (lifted.is (10, 160, kBack));

    // Low full (rows 0 .. 199), mid 255 x 4 / 5 (80 px) over it, high 255 x 3 / 5 (60 px) on top.
    const auto bands = draw ({ 0, 255, 255, 255 }, "bands");
    const auto low = zuv::colours::waveLow;
    const auto mid = UiProbe::over (zuv::colours::waveMid.withMultipliedAlpha (0.9f), low);
    const auto high = UiProbe::over (zuv::colours::waveHigh.withMultipliedAlpha (0.85f), mid);
    EXPECT_TRUE (bands.is (10, 0, low));
    EXPECT_TRUE (bands.is (10, 19, low));
    EXPECT_TRUE (bands.is (10, 20, mid));
    EXPECT_TRUE (bands.is (10, 39, mid));
    EXPECT_TRUE (bands.is (10, 40, high));
    EXPECT_TRUE (bands.is (10, 100, high));
    EXPECT_TRUE (bands.is (10, 160, mid));
    EXPECT_TRUE (bands.is (10, 180, low));

    // A value of 2 in a 100 px area is under half a pixel high in every band: nothing at all.
    const auto track = summaryTrack (150, [] (int) { return WavePoint { 2, 2, 2, 2 }; });
    const auto faint = UiProbe::drawn (
        50, 100, kBack,
        [&] (juce::Graphics& g) {
            zuv::drawWave (g, *track, { 0.0f, 0.0f, 50.0f, 100.0f }, 0.0, 1.0);
        },
        "faint");
    EXPECT_EQ (faint.count ({ 0, 0, 50, 100 }, kBack), 50 * 100);
}

TEST (WaveformDrawing, SectionStripBandsLinesAndLabels)
{
    using zuv::analysis::Section;
    const juce::Colour drop (0xFF22E0CF);
    const auto band = UiProbe::over (drop.withAlpha ((juce::uint8) 0x8C), kBack);
    const auto bright = [] (const UiProbe& p, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += p.at (x, y).getBrightness() > 0.9f ? 1 : 0;
        return n;
    };

    struct Case
    {
        const char* name;
        std::vector<Section> sections;
        double length;
        bool label;
    };
    // One pixel a second; the strip is (20, 0, 200, 12), so a section from 20 s is inside it.
    const Case cases[] = {
        { "29 px", { { 20.0, 4 } }, 49.0, false },
        { "30 px", { { 20.0, 4 } }, 50.0, true },
    };
    for (const auto& c : cases)
    {
        const auto probe = UiProbe::drawn (
            240, 12, kBack,
            [&] (juce::Graphics& g)
            {
                zuv::drawSectionStrip (
                    g, c.sections, c.length, { 20.0f, 0.0f, 200.0f, 12.0f }, [] (double t) { return (float) t; }, 10.0f);
            },
            c.name);
        EXPECT_TRUE (probe.is (20, 6, drop)) << c.name << ": the start line";
        EXPECT_TRUE (probe.is (22, 1, band)) << c.name;
        EXPECT_EQ (bright (probe, { 21, 0, 40, 12 }) > 0, c.label) << c.name;
        EXPECT_TRUE (probe.is ((int) c.length + 1, 6, kBack)) << c.name << ": the band ends with the track";
    }

    // A section starting left of the strip: the band starts at the strip, its line where it starts.
    const auto before = UiProbe::drawn (
        240, 12, kBack,
        [] (juce::Graphics& g)
        {
            zuv::drawSectionStrip (
                g, { { 10.0, 4 }, { 100.0, 0 } }, 200.0, { 20.0f, 0.0f, 200.0f, 12.0f }, [] (double t) { return (float) t; },
                10.0f);
        },
        "before");
    EXPECT_TRUE (before.is (10, 6, drop));
    EXPECT_TRUE (before.is (15, 6, kBack));
    EXPECT_TRUE (before.is (22, 1, band));
    EXPECT_TRUE (before.is (100, 6, juce::Colour (0xFF5F7F9F))) << "the intro's start";

    const auto none = UiProbe::drawn (
        240, 12, kBack,
        [] (juce::Graphics& g)
        {
            zuv::drawSectionStrip (
                g, {}, 200.0, { 0.0f, 0.0f, 240.0f, 12.0f }, [] (double t) { return (float) t; }, 10.0f);
        },
        "none");
    EXPECT_EQ (none.count ({ 0, 0, 240, 12 }, kBack), 240 * 12);
}

TEST (WaveformDrawing, SectionStripStopsAtTheFirstSectionPastTheArea)
{
    // A million sections, one a second; a strip of 100 px at one pixel a second looks at ~100.
    std::vector<zuv::analysis::Section> sections;
    for (int i = 0; i < 1000000; ++i)
        sections.push_back ({ (double) i, i % 6 });
    int calls = 0;
    juce::Image image (juce::Image::ARGB, 100, 12, true);
    juce::Graphics g (image);
    zuv::drawSectionStrip (
        g, sections, 1.0e6, { 0.0f, 0.0f, 100.0f, 12.0f },
        [&] (double t)
        {
            ++calls;
            return (float) t;
        },
        10.0f);
    EXPECT_LT (calls, 300);
}

TEST (WaveformDrawing, SectionColoursAndNames)
{
    struct Case
    {
        int label;
        juce::uint32 colour;
        const char* name;
    };
    const Case cases[] = {
        { 0, 0xFF5F7F9F, "INTRO" }, { 1, 0xFF3A8DFF, "MAIN" },  { 2, 0xFF9B6BFF, "BREAK" }, { 3, 0xFFFF9A3C, "BUILD" },
        { 4, 0xFF22E0CF, "DROP" },  { 5, 0xFF707884, "OUTRO" }, { 6, 0xFF85878C, "" },      { -1, 0xFF85878C, "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (zuv::sectionColour (c.label), juce::Colour (c.colour)) << c.label;
        EXPECT_STREQ (zuv::sectionName (c.label), c.name) << c.label;
    }
}
