/*
 * Checks the browser's layout as plain arithmetic, with no component created. One test sweeps
 * small sizes for negative extents, the other compares exact rectangles at three sizes. Both read
 * the layout through one helper that pairs each rectangle with a label.
 */
#include "browser/BrowserLayout.h"

#include <gtest/gtest.h>

using zuv::BrowserLayout;
using R = juce::Rectangle<int>;

namespace
{
// The labels make a failure readable. The expected list in the second test must keep this same
// order, because the two are compared element by element.
std::vector<std::pair<const char*, R>> named (const BrowserLayout& l)
{
    return { { "sidebar", l.sidebar },
             { "+ FOLDER", l.addFolderButton },
             { "+ PLAYLIST", l.newPlaylistButton },
             { "status", l.status },
             { "search", l.searchBox },
             { "LOAD A", l.loadAButton },
             { "LOAD B", l.loadBButton },
             { "table", l.table } };
}
} // namespace

TEST (BrowserLayoutTest, NoChildGetsANegativeSizeHoweverSmall)
{
    // Covers the range where fixed widths and margins exceed the space there is. ASSERT stops at
    // the first bad size instead of reporting thousands.
    for (int w = 0; w <= 600; ++w)
        for (int h = 0; h <= 120; ++h)
            for (const auto& [name, r] : named (BrowserLayout::of (w, h)))
                ASSERT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0)
                    << name << " at " << w << " x " << h << ": " << r.toString();
}

TEST (BrowserLayoutTest, PlacesTheChildrenAtTheEditorsSizes)
{
    struct Case
    {
        int w, h;
        R sidebar, addFolder, newPlaylist, status, search, loadA, loadB, table;
    };
    // The status line takes up the change in width: from 1484 to 1264 it loses 220 px, 546 to 326,
    // while search box and buttons keep theirs. The table keeps 8 px on the right, 1484 - 226 - 8
    // = 1250. At 234 that sum reaches 0 and is held there.
    const Case cases[] = {
        // The browser's place at 1500 x 900.
        { 1484,
          389,
          { 8, 8, 210, 341 },
          { 8, 353, 105, 28 },
          { 113, 353, 105, 28 },
          { 446, 8, 546, 28 },
          { 1002, 8, 300, 28 },
          { 1312, 8, 80, 28 },
          { 1396, 8, 80, 28 },
          { 226, 42, 1250, 339 } },
        // At the editor's minimum size, 1280 x 800.
        { 1264,
          298,
          { 8, 8, 210, 250 },
          { 8, 262, 105, 28 },
          { 113, 262, 105, 28 },
          { 446, 8, 326, 28 },
          { 782, 8, 300, 28 },
          { 1092, 8, 80, 28 },
          { 1176, 8, 80, 28 },
          { 226, 42, 1030, 248 } },
        // 234 px and narrower leave the right column nothing.
        { 234,
          100,
          { 8, 8, 210, 52 },
          { 8, 64, 105, 28 },
          { 113, 64, 105, 28 },
          { 226, 8, 0, 28 },
          { 226, 8, 0, 28 },
          { 226, 8, 0, 28 },
          { 226, 8, 0, 28 },
          { 226, 42, 0, 50 } },
    };

    for (const auto& c : cases)
    {
        const auto l = BrowserLayout::of (c.w, c.h);
        const std::vector<std::pair<const char*, R>> expected { { "sidebar", c.sidebar },        { "+ FOLDER", c.addFolder },
                                                                { "+ PLAYLIST", c.newPlaylist }, { "status", c.status },
                                                                { "search", c.search },          { "LOAD A", c.loadA },
                                                                { "LOAD B", c.loadB },           { "table", c.table } };
        EXPECT_EQ (named (l), expected) << c.w << " x " << c.h;
    }
}
