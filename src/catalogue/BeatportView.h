#pragma once

#include "catalogue/BeatportClient.h"
#include "catalogue/Track.h"
#include "ui/Presenter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class QuibeProcessor;

namespace zuv
{
/** The catalogue view, which the browser lays over its track table and shows in the table's
    place while its current view is the catalogue (a view no sidebar entry offers in this build).
    It searches the Beatport catalogue through the processor's client, lists the latest result in
    an eight-column table, previews a row on the headphones through the processor's preview
    engine, loads a row's preview clip onto a deck, and keeps a status text that the browser
    copies into its status line whenever onStatus is called. While the client holds no usable
    credentials a set-up prompt and a button that opens the credentials dialog lie over the table.

    Threads: message thread only. The client's pool does the network work and answers on the
    message thread through callbacks that hold a safe pointer to the view, so an answer that
    arrives after the view is gone is dropped. The credentials are read through the client's
    getCredentials (a copy under its mutex). The preview engine's published playhead is read
    without a lock, by the rule the waveform views use. The dialog and the row menu go through
    the presenter. While a clip is awaited or any preview is current, a 15 Hz timer repaints the
    table so the icons and the progress bar move. */
class BeatportView : public juce::Component, public juce::TableListBoxModel, public juce::Timer
{
public:
    explicit BeatportView (QuibeProcessor& processor);
    ~BeatportView() override;

    /** Set by the holder; called after every change of status. May be empty. */
    std::function<void()> onStatus;

    /** The holder calls it each time it shows the view. The first call loads the stored
        credentials into the client (unless it holds usable ones); every call then refreshes
        the prompt. */
    void activate();
    /** Shows or hides the prompt and the set-up button and sets the prompt's text. */
    void updateSetupPrompt();

    /** Searches the catalogue for the trimmed text; nothing for blank text; the credentials
        dialog instead while there are no usable credentials. */
    void search (const juce::String& text);
    /** Stops the row's preview when it is the current one; otherwise stops any preview and
        fetches the row's clip to play it on the headphones. */
    void togglePreview (int row);
    /** Fetches the first selected row's clip and loads it onto deck 0 (A) or 1 (B). */
    void loadSelected (int deck);
    /** Opens the credentials dialog. */
    void showSettings();
    /** The credentials dialog's answer: Save (1) stores and applies the trimmed fields, Remove
        (2) deletes them, Cancel (0) changes nothing. */
    void settingsResult (int result, const FieldValues& values);
    /** The row menu of a row, at the mouse. */
    void showRowMenu (int row);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Table model.
    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    /** A popup click (the right button, or the left one with Ctrl) selects the row and opens
        its menu; a plain click on the icon column toggles the row's preview. */
    void cellClicked (int row, int columnId, const juce::MouseEvent& e) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent& e) override;
    void returnKeyPressed (int lastRowSelected) override;
    void sortOrderChanged (int columnId, bool forwards) override;

    /** The repaint timer: repaints the table, reports the processor's error for a clip handed
        to it that could not be decoded, and stops once no clip is awaited and no preview is
        current. */
    void timerCallback() override;

    // Public, in construction order, so the browser, the benchmarks and the tests reach them.
    QuibeProcessor& processor;
    juce::TableListBox table;
    juce::Label prompt;
    juce::TextButton setupButton { "SET UP BEATPORT API" };

    /** The results in display order. */
    std::vector<beatport::Track> rows;
    /** The status text the holder shows in its status line. */
    juce::String status;
    /** The trimmed text of the last search started; empty before the first. */
    juce::String lastQuery;
    /** The id of the row whose headphone clip is awaited; 0 when none. */
    juce::int64 loadingPreviewId = 0;
    /** The first activation has run. */
    bool activated = false;
    /** A search was started and its result has not arrived. */
    bool searching = false;

private:
    void report (const juce::String& text);
    bool hasUsableCredentials() const;
    bool isCurrentPreview (const beatport::Track& track) const;
    void searchFinished (beatport::Client::SearchResult result);
    void previewArrived (const beatport::Track& track, const juce::File& clip, const juce::String& error);

    /** Draws a text cell from a picture of its text, made again only when the text, the cell's
        size or the row's selection changed: the repaint timer paints every visible cell 15 times
        a second, and the renderer's glyph by glyph drawing (a copy of each glyph's outline per
        glyph) would cost several times more than putting the picture down. */
    void drawCellText (juce::Graphics& g, int row, int columnId, const juce::String& text, int width, int height, bool selected);

    /** A text cell as last drawn: the picture of its text and where it goes in the cell. */
    struct CellPicture
    {
        juce::String text;
        int width = -1, height = -1;
        bool selected = false;
        juce::Image image; ///< null when nothing of the text shows
        juce::Point<int> at;
    };
    /** A clip was handed to the processor and its decoding has not been seen to end. */
    bool decodingPreview = false;

    /** By row and column id (row x kColumnSlots + id). [message thread] */
    std::vector<CellPicture> cellPictures;
    static constexpr int kColumnSlots = 9;

    // One font object for every cell: the renderer finds the glyphs it drew before by its font.
    const juce::Font cellFont { 13.0f, juce::Font::plain };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatportView)
};
} // namespace zuv
