#pragma once

#include "analysis/Analysis.h"
#include "engine/TrackAudio.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Stateless drawing shared by the scrolling and the overview waveform views. [message thread]
namespace zuv
{
/** Draws the track's summary from startSec to endSec across the width of area, one pixel column
    at a time: the low, mid and high bands as bars centred on the area's middle line, low first and
    high on top. Columns for times before the track or past its end stay empty. One pass over the
    points of each column, integer maxima, at most three fills a column, no allocation: the
    scrolling views call it on every frame. The last argument is not used. */
void drawWave (juce::Graphics& g, const TrackAudio& audio, juce::Rectangle<float> area, double startSec, double endSec,
               float = 0.0f);

/** Draws each section from its start to the next one's (the last to lengthSec) inside area as a
    translucent band in its label's colour with a start line and, where there is room, its name.
    timeToX places a time in seconds in g's space and must grow with time: the strip stops at the
    first section that starts past the area. */
void drawSectionStrip (juce::Graphics& g, const std::vector<analysis::Section>& sections, double lengthSec,
                       juce::Rectangle<float> area, const std::function<float (double)>& timeToX, float fontHeight);

/** The colour of a section label (0..5: intro, main, break, build-up, drop, outro); textDim for
    any other. */
juce::Colour sectionColour (int label) noexcept;

/** The name a section strip shows for a label: "INTRO", "MAIN", "BREAK", "BUILD", "DROP",
    "OUTRO"; empty for any other. */
const char* sectionName (int label) noexcept;
} // namespace zuv
