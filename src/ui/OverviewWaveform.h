#pragma once

#include "engine/TrackAudio.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QuibeProcessor;

namespace zuv
{
/** The thin strip of a deck that shows the whole loaded track: its waveform, the part already
    played dimmed, the sections, the loop, the cue, the hot cues and the playhead, which blinks red
    in the last 30 seconds of a playing track. A click or a drag moves the deck there.

    The whole-track waveform is drawn once into an image per track and size. The image remembers
    its track through a weak reference, never by address: a replaced track is freed on the
    processor's timer and the next decode may reuse its memory, so an address alone could match a
    different track when no paint fell between the two loads. [message thread] */
class OverviewWaveform : public juce::Component
{
public:
    OverviewWaveform (QuibeProcessor& processor, int deck);
    ~OverviewWaveform() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    /** How often the whole-track image has been drawn. */
    int cacheDraws() const noexcept { return draws; }

    /** Seconds before the end of a playing track from which the playhead blinks. */
    static constexpr double kWarningSec = 30.0;

private:
    void seekTo (const juce::MouseEvent& e);

    QuibeProcessor& processor;
    const int deck;
    juce::Image cache;
    std::weak_ptr<const TrackAudio> cachedAudio;
    int draws = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverviewWaveform)
};
} // namespace zuv
