/*
 * Builds a track's title: "Song" with the mix "Dub" gives "Song (Dub)".
 */
#include "catalogue/Track.h"

namespace zuv::beatport
{
juce::String Track::title() const
{
    return mix.isEmpty() ? name : name + " (" + mix + ")";
}
} // namespace zuv::beatport
