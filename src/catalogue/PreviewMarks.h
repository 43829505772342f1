#pragma once

#include "catalogue/Track.h"
#include "engine/DisplayPosition.h"

#include <juce_graphics/juce_graphics.h>

// How the catalogue view marks a row's headphone preview: the icon of its first column and the
// progress bar along the bottom of the row that is the current preview. Pure, so both are checked
// as tables; the view only gathers the state and draws.
namespace zuv::beatport::marks
{
/** The name a row's preview goes by in the processor: "beatport:" and the id in decimal. */
[[nodiscard]] juce::String previewKey (juce::int64 id);

enum class Icon
{
    play,    ///< a triangle
    loading, ///< three dots: the clip is fetched or decoded
    stop     ///< a square: the row is the current preview
};

struct Mark
{
    Icon icon = Icon::play;
    juce::Colour colour;
};

/** What the preview state around a row gives, at the moment of painting. */
struct RowPreview
{
    bool hasClip = false;  ///< the row has a preview address
    bool fetching = false; ///< its clip is awaited (the view's loading id is its id, not 0)
    bool current = false;  ///< the processor's preview name is its key
    bool decoding = false; ///< the processor's preview is loading (counts only while current)
};

/** The icon and its colour: dim at alpha 0x4C without a clip; otherwise the cue colour while
    fetching, decoding or current, else the text colour. Dots while fetching or decoding, else a
    square when current, else a triangle. */
[[nodiscard]] Mark markFor (const RowPreview& row) noexcept;

/** Draws the icon in a 10 x 10 box centred in a cell of this size. */
void drawIcon (juce::Graphics& g, const Mark& mark, int cellWidth, int cellHeight);

/** The share of the preview heard, 0..1: 0 unless a decoded preview is named and not loading;
    otherwise the preview engine's playhead (displayPositionSec, the waveform views' rule) over
    the clip's length (at least 1 ms). */
[[nodiscard]] double progressFraction (bool hasAudio, bool named, bool loading, const PublishedPlayhead& playhead, double nowMs,
                                       double lengthSec) noexcept;

/** The bar: 2 pixels high along the bottom of a row of this size, fraction of its width. */
void drawProgress (juce::Graphics& g, double fraction, int rowWidth, int rowHeight);
} // namespace zuv::beatport::marks
