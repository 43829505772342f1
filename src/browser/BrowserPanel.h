#pragma once

#include "browser/BrowserLayout.h"
#include "browser/SidebarModel.h"
#include "browser/TrackRows.h"
#include "catalogue/BeatportView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class QuibeProcessor;

namespace zuv
{
/** The library browser below the decks: the sidebar of views (collection, history, playlists,
    music folders), a search box, the track table, a status line and the buttons "+ FOLDER",
    "+ PLAYLIST", "LOAD A" and "LOAD B". It is the table's model, and the rows themselves are a
    TrackRows, which filters, sorts and keeps the selection across rebuilds; the panel hands
    every change on to it and applies the Update it returns. The catalogue view takes the
    table's place while the current view is the catalogue (kind 2, which no entry offers here).

    Everything it shows is read from the processor's collection, deck records and engines. It
    takes no notice of changes by itself: the editor's refresh(), ten times a second, brings in
    the match reference, a rebuild when the collection's change counter moved, the row tints of
    the tracks on the decks and the collection's status line, and does only comparisons while
    nothing changed. Nothing of it is saved: view, search, sort and columns start afresh.

    Selections are read by their ranges (a scattered selection of a large table costs one step
    per range, not per row). Popup-menu clicks are the framework's (the right button; on macOS
    also Ctrl with the left), so Ctrl+click keeps toggling rows in the table. [message thread] */
class BrowserPanel : public juce::Component, public juce::FileDragAndDropTarget, private juce::TableListBoxModel
{
public:
    using Item = SidebarItem;
    class Sidebar;

    /** clockMs is the row model's clock (TrackRows::Clock): the framework's unless a test puts
        its own in. */
    explicit BrowserPanel (QuibeProcessor& processor, TrackRows::Clock clockMs = {});
    ~BrowserPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Desktop drops: folders become music folders, audio files join the collection and, in a
    // playlist view, the end of that playlist. Every drag is welcome; the position plays no part.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Switches to a view; the search text stays, except into or out of the catalogue. */
    void select (const Item& item);
    /** Rows for the current view, search and sort, now; the selection follows its paths. */
    void rebuild();
    /** The editor's periodic refresh: the match reference, then refreshIfChanged with the
        collection's counter and the decks' paths, then the collection's status line. */
    void refresh();
    /** Takes a reference that moved (matchReferenceMoved): re-sorts in the Match sort, else
        repaints the table; a smaller tempo move is neither stored nor shown. */
    void setMatchReference (bool valid, int key, double bpm);
    /** Rebuilds when the collection's counter moved since the last rebuild here (and repaints
        the sidebar); else, when a deck's path changed, repaints the table for its tints. */
    void refreshIfChanged (int collectionChange, const juce::String& pathA, const juce::String& pathB);
    /** Puts the collection's status line into the status label unless the catalogue is shown,
        only when it differs. */
    void showCollectionStatus (const juce::String& text);

    /** The paths of the selected rows, in row order. */
    juce::StringArray getSelectedPaths() const;
    /** Loads the first selected row onto deck 0 (A) or 1 (B); in the catalogue, its own load. */
    void loadSelected (int deck);
    /** Selects the row delta rows from the first selected one (row 0 with none), clamped to the
        rows, and scrolls it into view. */
    void moveSelection (int delta);

    /** Asks for a playlist's name ("Playlist N+1" proposed); on OK creates it, appends these
        paths (copied now) and shows it. A blank name or Cancel changes nothing. */
    void newPlaylist (const juce::StringArray& paths);
    /** Lets the user choose a folder (kept in folderChooser while open) and adds it as a music
        folder; the view stays. */
    void addFolderDialog();
    /** The row menu at the mouse, for a popup click on a row: the row alone becomes the selection
        unless it is selected already, and every item acts on the paths selected now, whatever
        the selection is by the time it is chosen. A row outside the table opens nothing. */
    void showRowMenu (int row);

    /** The sidebar's entries now, in display order. */
    std::vector<Item> sidebarItems() const;

    /** The title painted over the table: the view's name (less a playlist's count), upper
        case, two spaces, the number of rows shown and " tracks". */
    juce::String titleText() const;

    const Item& currentView() const noexcept { return current; }
    const TrackRows& trackRows() const noexcept { return rows; }
    const BrowserLayout& layout() const noexcept { return placed; }

    // Table model.
    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent& e) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent& e) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
    void deleteKeyPressed (int lastRowSelected) override;

    // Children and state, in construction order (destroyed in reverse, the sidebar last). Public
    // so the MIDI-learn overlay, the benchmarks and the tests reach the controls.
    QuibeProcessor& processor;
    std::unique_ptr<Sidebar> sidebar;
    /** The sidebar's rows scroll in here, so entries past its bottom edge can be reached. */
    juce::Viewport sidebarViewport;
    juce::TableListBox table;
    juce::TextEditor searchBox;
    juce::Label statusLabel;
    BeatportView beatportView;
    juce::TextButton addFolderButton { "+ FOLDER" };
    juce::TextButton newPlaylistButton { "+ PLAYLIST" };
    juce::TextButton loadAButton { "LOAD A" };
    juce::TextButton loadBButton { "LOAD B" };
    /** The add-folder chooser, kept while it is open and until the next one replaces it. */
    std::unique_ptr<juce::FileChooser> folderChooser;

private:
    void apply (const TrackRows::Update& update);
    void repaintTopStrip();
    void layOutSidebar();
    void searchTextChanged();
    void escapePressed();
    bool isCatalogue() const noexcept { return current.kind == Item::catalogue; }
    bool inHistory (const juce::String& path);

    // What the sidebar's menus do once answered (the sidebar is a nested class and calls them).
    /** Deletes playlist index (if it still exists) and tells the Auto DJ, then shows the whole
        collection. */
    void deletePlaylist (int index);
    /** Removes music folder index (if it still exists), with or without the tracks only it
        holds, then shows the whole collection. */
    void removeMusicFolder (int index, bool alsoTracks);
    /** Takes the current view's name afresh from its sidebar entry (after a rename). */
    void viewRenamed();
    /** The sidebar's entry of that kind and position now, if there is one. */
    std::optional<Item> sidebarItemFor (int kind, int index) const;
    /** The whole collection's entry, as the sidebar lists it. */
    static Item collectionView() { return { Item::collection, -1, "Track Collection" }; }

    Item current { Item::collection, -1, "Track Collection" };
    TrackRows rows;
    int seenChangeCount = -1;    ///< the collection's counter when the rows last caught up with it
    int sidebarChangeCount = -1; ///< the counter the sidebar was last repainted for
    juce::String deckPathA, deckPathB;
    BrowserLayout placed;

    // One font object each for every cell: the renderer finds a glyph it drew before by its
    // font, and the same object compares equal at once where a new one compares its names.
    const juce::Font cellFont { 13.0f, juce::Font::plain };
    const juce::Font energyFont { 13.0f, juce::Font::bold };

    // The play history as a set, for the row colours; rebuilt when the collection changed.
    PathSet historySet;
    int historySetCounter = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPanel)
};

} // namespace zuv
