#pragma once

#include <juce_core/juce_core.h>

namespace zuv::beatport
{
/** One catalogue search result, copied by value (the view keeps a vector of them; a preview
    download takes a copy). Every field is read from the reply and range-checked there. */
struct Track
{
    juce::int64 id = 0; ///< the catalogue's track id; 0 when the reply gives none
    juce::String name;
    juce::String mix;      ///< e.g. "Extended Mix"
    juce::String artists;  ///< names joined with ", "
    juce::String remixers; ///< names joined with ", "
    juce::String label;
    juce::String genre;
    juce::String key; ///< as the catalogue writes it
    juce::String release;
    juce::String imageUrl;
    juce::String sampleUrl; ///< the preview clip; empty when there is none
    double bpm = 0.0;
    int lengthMs = 0;
    int sampleStartMs = 0; ///< where the preview clip starts within the track
    int sampleEndMs = 0;

    /** The name, followed by " (mix)" when there is a mix. */
    juce::String title() const;
};
} // namespace zuv::beatport
