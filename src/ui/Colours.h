#pragma once

#include <juce_graphics/juce_graphics.h>

/** The interface's palette. */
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
inline const juce::Colour logoGlow { logo.withAlpha ((juce::uint8) 0x8C) };
} // namespace zuv::colours
