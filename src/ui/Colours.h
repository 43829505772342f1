#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The interface's palette: every panel, view and the look-and-feel take their colours from here
    by the name of their role. Inline constants, so the whole program shares one instance of each,
    set before main runs. Read on the message thread. */
namespace zuv::colours
{
inline const juce::Colour background { 0xFF111213 };
inline const juce::Colour panel { 0xFF1B1C1E };
inline const juce::Colour panelTop { 0xFF1B1C1E };
inline const juce::Colour panelEdge { 0xFF1B1C1E };
inline const juce::Colour control { 0xFF2C2D30 };
inline const juce::Colour controlEdge { 0xFF3A3B3F };
inline const juce::Colour track { 0xFF38393D };
inline const juce::Colour text { 0xFFE2E3E5 };
inline const juce::Colour textDim { 0xFF85878C };
inline const juce::Colour stepOff { 0xFF232427 };
inline const juce::Colour glow { 0xFF22B8E6 };
inline const juce::Colour deckA { 0xFF3A8DFF };
inline const juce::Colour deckB { 0xFF2FD08C };
inline const juce::Colour accent { 0xFFD2F1FF };
inline const juce::Colour cue { 0xFFFFB347 };
inline const juce::Colour loop { 0xFFFFD23F };
inline const juce::Colour waveLow { 0xFF1D5FD6 };
inline const juce::Colour waveMid { 0xFF2FC9E0 };
inline const juce::Colour waveHigh { 0xFFDCFAFF };
inline const juce::Colour logo { 0xFF3AB4FF };
/** The logo's glow: the logo colour at about 55 % opacity. */
inline const juce::Colour logoGlow { logo.withAlpha ((juce::uint8) 0x8C) };
} // namespace zuv::colours

namespace zuv
{
/** The colours of hot cues 1 to 8, in the waveform views and on the hot cue buttons. */
inline constexpr std::array<juce::uint32, 8> kHotcueColours { 0xFFFF3B4A, 0xFFFF8A3D, 0xFFFFD23F, 0xFF4FD18B,
                                                              0xFF3FC6FF, 0xFF7A6BFF, 0xFFD66BFF, 0xFFFF6BB5 };

/** The colour of hot cue index 0..7; an index outside that range takes the nearest end. */
inline juce::Colour hotcueColour (int index) noexcept
{
    return juce::Colour (kHotcueColours[(size_t) juce::jlimit (0, 7, index)]);
}

/** The first line of a track drag description: the browser writes it, the decks and the
    sidebar test for it ("zuv-tracks" and a line feed, then one path per line). */
inline const juce::String kTrackDragPrefix { "zuv-tracks\n" };
} // namespace zuv
