#include "analysis/KeyNames.h"

namespace zuv::analysis
{
namespace
{
const char* const kPitchNames[12] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
}

juce::String keyName (int32_t key)
{
    if (key < 0 || key > 23)
        return {};
    return juce::String (kPitchNames[key % 12]) + (key >= 12 ? "m" : "");
}

juce::String openKeyName (int32_t key)
{
    if (key < 0 || key > 23)
        return {};
    // Open Key counts in fifths; a minor key shares the number of its relative major.
    const int position = key < 12 ? key : (key - 12 + 3) % 12;
    return juce::String ((7 * position) % 12 + 1) + (key < 12 ? "d" : "m");
}
} // namespace zuv::analysis
