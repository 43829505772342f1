#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuibeProcessor;

namespace zuv
{
/** The strip of the main window's top bar that runs the Auto DJ: AUTO DJ (starts and stops a
    set), the playlist box, the mix length, order and style boxes, SKIP, and a status text of up
    to two lines. Where each goes is AutoDjBarLayout's; what the status says is AutoDjStatus's.

    The bar changes the planner only through its operations (start, stop, setMixBars, setOrder,
    setStyle, skip) and keeps no copy of its state: refresh() reads it and sets what differs.
    AUTO DJ never toggles itself on a click, so the button shows on only once a set has really
    started. The editor calls refresh() every third tick of its display timer and toggle() for
    the Auto DJ on/off MIDI action. None of the bar's controls takes keyboard focus, so the main
    window keeps the keyboard. [message thread] */
class AutoDjBar : public juce::Component
{
public:
    /** The status: one text of up to two lines, painted left-aligned in the plain face; its
        tooltip shows the lines on one line, joined by "  /  ". */
    class StatusText : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        StatusText();

        /** Shows text (lines separated by newlines); the same text again does nothing. */
        void setText (const juce::String& text);
        const juce::String& getText() const noexcept { return text; }

        void paint (juce::Graphics& g) override;

    private:
        juce::String text;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusText)
    };

    explicit AutoDjBar (QuibeProcessor& processor);
    ~AutoDjBar() override;

    /** Refills the playlist box from the collection without notifying: while a set runs its
        playlist stays selected, otherwise the selection is kept, and one that names no playlist
        becomes the first (none when there are no playlists). */
    void rebuildPlaylists();

    /** Brings the bar up to date with the planner: the playlist box after a collection change,
        AUTO DJ's state, which controls are enabled, and the status. Sets only what differs. */
    void refresh();

    /** Stops a running set, or starts one of the selected playlist with the selected mix length;
        says so in the status when there is no playlist to start or nothing in it to play. */
    void toggle();

    void resized() override;

    // Members in construction order (destroyed in reverse). Public for the editor, MIDI learn and
    // the tests.
    QuibeProcessor& processor;
    juce::TextButton autoDjButton { "AUTO DJ" };
    juce::TextButton skipButton { "SKIP" };
    juce::ComboBox playlistBox, lengthBox, orderBox, styleBox;
    StatusText status;

private:
    void skipClicked();

    int seenCollectionChange = -1; ///< the collection's change counter at the last rebuild
    bool wasRunning = false;       ///< the planner ran at the last refresh

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoDjBar)
};
} // namespace zuv
