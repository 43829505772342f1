#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zuv
{
/** Where the browser panel's children go, in the panel's coordinates: an 8 px margin; a 28 px
    top bar; the left column (up to 210 px) holds the sidebar over "+ FOLDER" and "+ PLAYLIST";
    the right column, 8 px to its right, starts with the title's 220 px (drawn, no child), then
    the status line, the search box (up to 300 px), "LOAD A" and "LOAD B" (up to 80 px each)
    along the top bar, and the table (also the catalogue view's place) below it. Narrow or short
    panels shrink the gaps and widths to 0, never below. Pure. */
struct BrowserLayout
{
    juce::Rectangle<int> sidebar, addFolderButton, newPlaylistButton;
    juce::Rectangle<int> status, searchBox, loadAButton, loadBButton;
    juce::Rectangle<int> table; ///< the track table, and the catalogue view in its place

    static BrowserLayout of (int width, int height);
};
} // namespace zuv
