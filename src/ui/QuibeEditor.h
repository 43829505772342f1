#pragma once

#include "autodj/AutoDjBar.h"
#include "browser/BrowserPanel.h"
#include "control/GearButton.h"
#include "control/LearnOverlay.h"
#include "control/SettingsPopup.h"
#include "ui/DeckPanel.h"
#include "ui/EditorLayout.h"
#include "ui/LinkButtonView.h"
#include "ui/MixerPanel.h"
#include "ui/TezzLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>

class QuibeProcessor;

/** The processor's editor: the one component that fills the main window. It owns the deck
    panels, the mixer, the browser, the Auto DJ bar and the top bar's Link toggle and gear button,
    lays them out (EditorLayout), handles the window's keys and the interface's MIDI actions, and
    carries the processor's published state into the views on a 60 Hz timer. It is the drag and
    drop container for track drags between the browser and the decks.

    Timer schedule (EditorTick): every tick the decks, the meters (each peak taken with one
    exchange, so a reading is the largest peak since the last) and the limiter readout; every
    third the Auto DJ bar and the Link toggle; every sixth the browser; every thirtieth the load
    readout with a repaint of the top bar alone. Texts and states are set only when they differ,
    so an idle window repaints only what its views repaint themselves. [message thread] */
class QuibeEditor : public juce::AudioProcessorEditor, public juce::DragAndDropContainer, public juce::Timer
{
public:
    explicit QuibeEditor (QuibeProcessor& processor);
    ~QuibeEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;

    /** Shows the Link status: text with the synced count and a warning mark, toggle state, warning
        colour and tooltip (LinkButtonView). */
    void updateLinkButton();
    /** The gear's click: opens the settings popup under the gear, or closes the open one. The
        popup's close request and the panel's "MIDI Learn..." act from posted calls, never inside
        the popup's own handlers. */
    void showSettings();
    /** Enters MIDI learn mode (when not in it): the learn overlay over every other child, with
        the learnables collected from the whole editor but the overlay, and the keyboard focus on
        the editor so Esc arrives here. Leaving disarms the mapper and deletes the overlay. The
        overlay's DONE leaves from a posted call. Call it with true from a posted call too, after
        deleting whatever should not be collected (the settings popup). */
    void setLearnMode (bool on);

    /** The processor's onUiAction while the editor exists: 24 load (onto deck), 25 browse up,
        26 browse down, 27 Auto DJ on/off; anything else is ignored. */
    void handleUiAction (int action, int deck);

    /** Where the Link toggle reads its status; the sync holder by default. */
    void setLinkStatusSource (std::function<zuv::LinkStatus()> source);

    // Children and state, in construction order (destroyed in reverse). Public so the MIDI-learn
    // overlay, the benchmarks and the tests can reach the views the editor drives.
    QuibeProcessor& processor;
    zuv::TezzLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this, 700 };
    zuv::DeckPanel deckA, deckB;
    zuv::MixerPanel mixer;
    zuv::BrowserPanel browser;
    zuv::AutoDjBar autoDjBar;
    juce::ToggleButton linkButton { "Link" };
    int64_t tick = 0;     ///< timer ticks so far; the schedule depends only on it
    float cpuLoad = 0.0f; ///< the processing load shown in the top bar, 0 .. 1
    zuv::GearButton gearButton;
    /** The settings popup with its panel; null while closed. Before the overlay: learn mode is
        entered only once the popup has gone. */
    std::unique_ptr<zuv::SettingsPopup> settingsPopup;
    /** The MIDI-learn overlay; null outside learn mode. Last, so it goes first. */
    std::unique_ptr<zuv::LearnOverlay> learnOverlay;

private:
    void linkClicked();
    void buildLogo();

    zuv::EditorLayout layout;
    std::function<zuv::LinkStatus()> linkStatusSource;

    // The logo and its glow change only with the editor's size, and the editor paints on most
    // frames (behind the deck panels, which are not opaque): both are built in resized(). The
    // glow is kept as the blurred mask a drop shadow would compute, drawn in the glow colour.
    juce::Path logoOutline;
    juce::Image logoGlowMask;
    juce::Point<int> logoGlowOrigin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuibeEditor)
};
