#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuibeProcessor;

namespace zuv
{
/** The large waveform of a deck: span seconds of the loaded track scrolling past a fixed playhead
    in the middle, with the beat grid, phrase lines, the loop, the cue point, the hot cues and the
    sections over it. Dragging scrubs a stopped deck and nudges a playing one; the wheel zooms.

    It reads the deck record and the engine's published state at paint time and keeps no copy of
    them; the deck panel repaints it on every display tick. It writes only Seek commands and the
    deck's nudge. [message thread] */
class ScrollingWaveform : public juce::Component
{
public:
    ScrollingWaveform (QuibeProcessor& processor, int deck);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** The seconds shown across the width, 2 .. 32 (8 at first). */
    double spanSec() const noexcept { return span; }

    static constexpr double kMinSpanSec = 2.0, kMaxSpanSec = 32.0;

private:
    QuibeProcessor& processor;
    const int deck;
    double span = 8.0;
    double dragStartSec = 0.0;
    bool wasPlaying = false;
    /** A drag of this view set the deck's nudge: only then does releasing the mouse end it, so a
        click never cancels a nudge held on a controller. */
    bool nudgedByDrag = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollingWaveform)
};
} // namespace zuv
