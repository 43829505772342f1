/*
 * Shows the collection as a sidebar of views, a sortable track table and a search box, with a
 * catalogue view that takes the table's place. The row model does the filtering and sorting; it
 * answers a change with an update, which apply turns into calls on the table. refresh compares the
 * collection's change counter, the deck paths and the match reference with those last seen, and
 * leaves the table alone when none has moved. Dialog callbacks and the menu actions that use the
 * panel hold a SafePointer, since the panel may be gone when they run.
 */
#include "browser/BrowserPanel.h"

#include "app/MatchReference.h"
#include "app/QuibeProcessor.h"
#include "autodj/Match.h"
#include "browser/CellColours.h"
#include "browser/FileDrop.h"
#include "browser/RowMenu.h"
#include "browser/Sidebar.h"
#include "browser/TrackDrag.h"
#include "common/Desktop.h"
#include "control/MidiLearn.h"
#include "control/MidiMapper.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"
#include "ui/Presenter.h"
#include "ui/TezzLookAndFeel.h"

namespace zuv
{
namespace
{
const juce::String kSearchHint { "Search title, artist, album, genre" };
const juce::String kCatalogueSearchHint { "Search Beatport (press Return)" };

// One table column. The header, the sort and the cell painter know it by its id, which stays with
// it wherever the user moves it.
struct Column
{
    int id;
    const char* header;
    int width, minimum, maximum;
};

// In their initial order; the header lets the user move, resize and hide them for this run.
constexpr Column kColumns[] = {
    { trackcolumn::number, "#", 40, 30, 60 },        { trackcolumn::title, "Title", 300, 80, 800 },
    { trackcolumn::artist, "Artist", 190, 60, 500 }, { trackcolumn::bpm, "BPM", 66, 50, 90 },
    { trackcolumn::key, "Key", 70, 40, 100 },        { trackcolumn::match, "Match", 64, 40, 100 },
    { trackcolumn::energy, "Energy", 90, 40, 140 },  { trackcolumn::time, "Time", 56, 40, 90 },
    { trackcolumn::album, "Album", 170, 60, 500 },   { trackcolumn::genre, "Genre", 110, 50, 300 },
};

// Numbers sit against the right edge so that their digits line up; a column not named here reads
// from the left.
juce::Justification justificationOf (int columnId)
{
    switch (columnId)
    {
        case trackcolumn::number:
        case trackcolumn::bpm:
        case trackcolumn::time:
            return juce::Justification::centredRight;
        default:
            return juce::Justification::centredLeft;
    }
}

/** What Graphics::drawText draws, laid out afresh. The framework keeps the last 128 texts it laid
    out, found by comparing fonts by their names; a page of the table draws some 300 different
    texts, so every one would miss and still pay for the search and the eviction. */
void drawCellText (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification, bool ellipsis)
{
    // Leaves before the glyph layout, the costly part, when nothing would show.
    if (text.isEmpty() || area.getWidth() <= 0 || ! g.clipRegionIntersects (area))
        return;
    juce::GlyphArrangement glyphs;
    // The line is laid out at the origin and cut to the cell's width; justifyGlyphs then moves it
    // to its place in the area.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, (float) area.getWidth(), ellipsis);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), justification);
    glyphs.draw (g);
}

void styleButton (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonOnColourId, colours::glow);
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF111213));
    b.setColour (juce::TextButton::textColourOffId, colours::text);
    // The main window keeps the keyboard, so Shift+Left/Right and Delete keep working.
    b.setWantsKeyboardFocus (false);
    b.setMouseClickGrabsKeyboardFocus (false);
}
} // namespace

BrowserPanel::BrowserPanel (QuibeProcessor& p, TrackRows::Clock clockMs)
    : processor (p)
    , beatportView (p)
    , rows (p.collection, std::move (clockMs))
{
    // 1. The sidebar, its rows in a viewport that scrolls them vertically.
    sidebar = std::make_unique<Sidebar> (*this);
    // false leaves the ownership with the unique_ptr; otherwise the viewport would delete the
    // sidebar too.
    sidebarViewport.setViewedComponent (sidebar.get(), false);
    sidebarViewport.setScrollBarsShown (true, false);
    sidebarViewport.setScrollBarThickness (8);
    sidebarViewport.setSingleStepSizes (sidebar::kRowHeight, sidebar::kRowHeight);
    addAndMakeVisible (sidebarViewport);

    // 2. The table.
    table.setModel (this);
    table.setMultipleSelectionEnabled (true);
    table.setRowHeight (22);
    // The vertical step equals the row height set above, so one step scrolls by one row; change
    // the two together.
    table.getViewport()->setSingleStepSizes (20, 22);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (cellcolours::kTableBackground));
    table.setColour (juce::ListBox::outlineColourId, colours::panelEdge);
    table.setOutlineThickness (1);
    auto& header = table.getHeader();
    for (const auto& c : kColumns)
        header.addColumn (c.header, c.id, c.width, c.minimum, c.maximum);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, cellcolours::headerBackground());
    header.setColour (juce::TableHeaderComponent::textColourId, cellcolours::headerText());
    header.setColour (juce::TableHeaderComponent::outlineColourId, cellcolours::headerOutline());
    header.setColour (juce::TableHeaderComponent::highlightColourId, cellcolours::headerHighlight());
    addAndMakeVisible (table);

    // 3. The search box.
    searchBox.setTextToShowWhenEmpty (kSearchHint, colours::textDim);
    searchBox.setFont (juce::Font (13.0f, juce::Font::plain));
    searchBox.setColour (juce::TextEditor::outlineColourId, colours::controlEdge);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, colours::glow);
    searchBox.onTextChange = [this] { searchTextChanged(); };
    searchBox.onReturnKey = [this]
    {
        // Elsewhere Return has nothing to do, because the rows follow the text as it is typed.
        if (isCatalogue())
            beatportView.search (searchBox.getText());
    };
    searchBox.onEscapeKey = [this] { escapePressed(); };
    addAndMakeVisible (searchBox);

    // 4. The catalogue view, hidden until its view is chosen. It owns no pointer to the panel
    // beyond this callback, and the panel outlives it.
    beatportView.onStatus = [this]
    {
        statusLabel.setText (beatportView.status, juce::dontSendNotification);
        // The title counts the catalogue's rows, which may have changed along with the status.
        repaintTopStrip();
    };
    addChildComponent (beatportView);

    // 5. The status line.
    statusLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    statusLabel.setColour (juce::Label::textColourId, colours::textDim);
    statusLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (statusLabel);

    // 6. The buttons; LOAD B in deck B's colour.
    for (auto* b : { &addFolderButton, &newPlaylistButton, &loadAButton, &loadBButton })
    {
        styleButton (*b);
        addAndMakeVisible (*b);
    }
    // Set after the loop, because styleButton gives every button the glow colour and would
    // overwrite this one.
    loadBButton.setColour (juce::TextButton::buttonOnColourId, colours::deckB);

    // 7. Tooltips and clicks.
    addFolderButton.setTooltip ("Add a music folder (scanned now and on every launch)");
    addFolderButton.onClick = [this] { addFolderDialog(); };
    newPlaylistButton.onClick = [this] { newPlaylist ({}); };
    loadAButton.setTooltip ("Load the selected track on deck A (Shift + Left)");
    loadAButton.onClick = [this] { loadSelected (0); };
    loadBButton.setTooltip ("Load the selected track on deck B (Shift + Right)");
    loadBButton.onClick = [this] { loadSelected (1); };

    // 8. MIDI learn: the load buttons, and the table as the browse controls.
    tagLearnable (loadAButton, MidiMapper::actionTarget (Action::load, 0), MidiMapper::Trigger);
    tagLearnable (loadBButton, MidiMapper::actionTarget (Action::load, 1), MidiMapper::Trigger);
    tagLearnableMenu (
        table, { { MidiMapper::actionTarget (Action::browseUp, -1), MidiMapper::Trigger, 0.0f, "Browse up (previous track)" },
                 { MidiMapper::actionTarget (Action::browseDown, -1), MidiMapper::Trigger, 0.0f, "Browse down (next track)" } });
}

BrowserPanel::~BrowserPanel()
{
    // The table may still ask its model for rows while it goes; it must not find this half gone.
    table.setModel (nullptr);
}

//==============================================================================
void BrowserPanel::paint (juce::Graphics& g)
{
    fillPanel (g, getWidth(), getHeight());

    g.setColour (colours::text);
    g.setFont (labelFont (11.5f));
    g.drawText (titleText(), juce::Rectangle<int> (232, 8, 300, 26), juce::Justification::centredLeft, true);
}

// For a playlist entry named "House  (12)" of which a search leaves 9 rows, this gives "HOUSE  9
// tracks". A name without the bracket is kept whole.
juce::String BrowserPanel::titleText() const
{
    // A playlist's sidebar name ends in its count; the title counts the rows shown instead.
    const auto name = current.name.upToLastOccurrenceOf ("  (", false, false);
    const int count = isCatalogue() ? (int) beatportView.rows.size() : rows.size();
    return name.toUpperCase() + "  " + juce::String (count) + " tracks";
}

void BrowserPanel::resized()
{
    placed = BrowserLayout::of (getWidth(), getHeight());
    addFolderButton.setBounds (placed.addFolderButton);
    newPlaylistButton.setBounds (placed.newPlaylistButton);
    loadAButton.setBounds (placed.loadAButton);
    loadBButton.setBounds (placed.loadBButton);
    searchBox.setBounds (placed.searchBox);
    statusLabel.setBounds (placed.status);
    table.setBounds (placed.table);
    beatportView.setBounds (placed.table);
    sidebarViewport.setBounds (placed.sidebar);
    // Comes after the viewport has its bounds, because the layout reads the viewport's new width
    // and height.
    layOutSidebar();
}

// Runs after a resize and after a collection change, as either can make the scroll bar appear or
// go.
void BrowserPanel::layOutSidebar()
{
    // Every entry stays reachable: the rows are as tall as the entries need (at least the
    // visible height, so a click or drop below the last entry still lands on the sidebar), and
    // narrower by the scroll bar while there is one.
    const int needed = (int) sidebarItems().size() * sidebar::kRowHeight;
    const int visible = sidebarViewport.getHeight();
    const bool scrolls = needed > visible;
    // A very narrow panel can leave the viewport slimmer than its scroll bar; the lower limit of 0
    // keeps the width from going negative.
    const int width = juce::jmax (0, sidebarViewport.getWidth() - (scrolls ? sidebarViewport.getScrollBarThickness() : 0));
    sidebar->setSize (width, juce::jmax (needed, visible));
}

void BrowserPanel::repaintTopStrip()
{
    // The top bar ends at y 36, a margin of 8 plus a height of 28, so a strip of 40 covers the
    // painted title without repainting the whole panel.
    repaint (0, 0, getWidth(), juce::jmin (getHeight(), 40));
}

//==============================================================================
void BrowserPanel::apply (const TrackRows::Update& update)
{
    switch (update.change)
    {
        case TrackRows::Change::rows:
            // The order matters: updateContent makes the table take the new row count, and
            // setSelectedRows drops rows beyond the count the table knows. The selection in the
            // update is in the new row numbers.
            table.updateContent();
            table.setSelectedRows (update.selection, juce::dontSendNotification);
            table.repaint();
            repaintTopStrip();
            break;
        case TrackRows::Change::repaint:
            // The row count and the selection stand; the cells alone are drawn again.
            table.repaint();
            break;
        case TrackRows::Change::none:
            break;
    }
}

// Makes item the current view. The table and the catalogue change places first if needed, then the
// rows receive the search text and the view, and last the sidebar and the title are repainted to
// show the new choice.
void BrowserPanel::select (const Item& item)
{
    // Taken before current is replaced, because the test below needs the kind of the view being
    // left.
    const int oldKind = current.kind;
    current = item;

    // True just when the catalogue is entered or left. A move between two other views skips this
    // block, so the text in the search box stays and goes on applying to the new view.
    if ((oldKind == Item::catalogue) != (item.kind == Item::catalogue))
    {
        const bool catalogue = item.kind == Item::catalogue;
        beatportView.setVisible (catalogue);
        table.setVisible (! catalogue);

        searchBox.clear(); // and its undo history
        searchBox.setTextToShowWhenEmpty (catalogue ? kCatalogueSearchHint : kSearchHint, colours::textDim);
        searchBox.repaint();

        statusLabel.setText (catalogue ? beatportView.status : processor.collection.getStatusText(), juce::dontSendNotification);
        if (catalogue)
        {
            beatportView.activate();
            if (searchBox.isShowing()) // only a box on screen can take the keyboard
                searchBox.grabKeyboardFocus();
        }
    }

    // Clearing the box above is reported through onTextChange only later, so the rows are given
    // its text here, before setView, and the view is not built with the old search.
    if (rows.searchText() != searchBox.getText())
        rows.setSearchText (searchBox.getText(), {});
    apply (rows.setView ({ item.kind, item.index }, {}));
    // The same row numbers mean other tracks in the new view, so no selection is carried over.
    table.deselectAllRows();
    sidebar->repaint();
    repaint();
}

void BrowserPanel::rebuild()
{
    // The selection goes in as row numbers and comes back in the update, from which apply sets it
    // again.
    apply (rows.rebuild (table.getSelectedRows()));
}

void BrowserPanel::searchTextChanged()
{
    // The catalogue searches on Return only; the box's text reaches the rows again when the
    // catalogue is left (the box is emptied then). An echo of a text the rows already have
    // (the box reports clearing asynchronously) changes nothing.
    if (isCatalogue() || rows.searchText() == searchBox.getText())
        return;
    apply (rows.setSearchText (searchBox.getText(), table.getSelectedRows()));
}

void BrowserPanel::escapePressed()
{
    searchBox.clear();
    // The rows drop the text at once instead of waiting for the box to report its clearing; that
    // report then finds both texts equal and does nothing. In the catalogue only the box is
    // emptied, and the results stay as they are.
    if (! isCatalogue())
        apply (rows.setSearchText ({}, table.getSelectedRows()));
}

void BrowserPanel::sortOrderChanged (int columnId, bool forwards)
{
    apply (rows.setSort (columnId, forwards, table.getSelectedRows()));
}

//==============================================================================
void BrowserPanel::refresh()
{
    // Each step below compares with what it last saw, so this can be called often: it touches the
    // table, the sidebar and the status line only for a change, or while the rows still have one
    // pending.
    const auto reference = matchReferenceOf (processor);
    setMatchReference (reference.valid, reference.key, reference.bpm);
    refreshIfChanged (processor.collection.getChangeCounter(), processor.deckInfo[0].path, processor.deckInfo[1].path);
    showCollectionStatus (processor.collection.getStatusText());
}

void BrowserPanel::setMatchReference (bool valid, int key, double bpm)
{
    const MatchReference next { valid, key, bpm };
    // Without this test each refresh would hand the row model a reference it already has.
    if (! matchReferenceMoved (rows.matchReference(), next))
        return;
    // paintCell draws the match bars and tints from the row model's reference, so they follow once
    // the update is applied.
    apply (rows.setMatchReference (next, table.getSelectedRows()));
}

void BrowserPanel::refreshIfChanged (int collectionChange, const juce::String& pathA, const juce::String& pathB)
{
    bool rowsRepainted = false;
    if (collectionChange != seenChangeCount)
    {
        // The row model may hold a rebuild back while the last ones were costly (a scan); the
        // counter is taken as seen only once the rows have caught up with it.
        const auto update = rows.refresh (table.getSelectedRows());
        apply (update);
        rowsRepainted = update.change == TrackRows::Change::rows;
        if (! rows.changePending())
            seenChangeCount = collectionChange;

        // The sidebar has a counter of its own, so a rebuild that is held back does not lay it out
        // again on each call. Say the collection goes from 5 to 6 and the rows stay pending:
        // seenChangeCount remains 5 and the rows are asked again next time, while
        // sidebarChangeCount is already 6 and this block is skipped.
        if (collectionChange != sidebarChangeCount)
        {
            sidebarChangeCount = collectionChange;
            layOutSidebar();
            sidebar->repaint();
        }
    }

    // repaint only marks the table; the painting comes after this method has stored the new paths.
    // A rows update above has therefore already asked for the repaint that a deck change needs.
    if (! rowsRepainted && (pathA != deckPathA || pathB != deckPathB))
        table.repaint();
    deckPathA = pathA;
    deckPathB = pathB;
}

void BrowserPanel::showCollectionStatus (const juce::String& text)
{
    // While the catalogue is shown the line carries that view's own status, which the collection's
    // text must not overwrite.
    if (! isCatalogue() && statusLabel.getText() != text)
        statusLabel.setText (text, juce::dontSendNotification);
}

//==============================================================================
juce::StringArray BrowserPanel::getSelectedPaths() const
{
    return rows.pathsOf (table.getSelectedRows());
}

void BrowserPanel::loadSelected (int deck)
{
    if (isCatalogue())
    {
        beatportView.loadSelected (deck);
        return;
    }
    if (deck != 0 && deck != 1)
        return;

    const auto selected = table.getSelectedRows();
    if (selected.isEmpty())
        return;
    // Of several selected rows the topmost is loaded, since a SparseSet keeps its ranges in
    // ascending order. A row that yields no file loads nothing.
    if (const auto file = rows.file (selected.getRange (0).getStart()))
        processor.loadTrack (deck, *file);
}

void BrowserPanel::moveSelection (int delta)
{
    const int count = rows.size();
    if (count == 0)
        return;

    const auto selected = table.getSelectedRows();
    // The move counts from the topmost selected row and stops at the ends of the list: with 10
    // rows and row 8 selected, a delta of 5 gives row 9. Without a selection, any delta goes to
    // row 0.
    const int target = selected.isEmpty() ? 0 : juce::jlimit (0, count - 1, selected.getRange (0).getStart() + delta);
    // Deselects the other rows, so a multiple selection shrinks to this one.
    table.selectRow (target);
    table.scrollToEnsureRowIsOnscreen (target);
}

void BrowserPanel::newPlaylist (const juce::StringArray& paths)
{
    // The proposal counts the playlists, whatever their names: it may repeat one.
    const auto proposal = "Playlist " + juce::String ((int) processor.collection.playlists.size() + 1);
    // The answer may arrive after the panel has gone, so the callback holds a SafePointer and its
    // own copy of the paths.
    const SafePointer<BrowserPanel> safe (this);
    Presenter::current().askText ({ "New playlist", {}, proposal },
                                  [safe, paths] (std::optional<juce::String> text)
                                  {
                                      if (safe == nullptr || ! text.has_value())
                                          return;
                                      auto& collection = safe->processor.collection;
                                      // The count before and after tells whether a playlist was
                                      // made; without a new one, the code below would add the
                                      // tracks to the last existing playlist.
                                      const auto before = collection.playlists.size();
                                      collection.createPlaylist (*text); // trims; a blank name makes none
                                      if (collection.playlists.size() == before)
                                          return;

                                      const int n = (int) collection.playlists.size() - 1;
                                      if (! paths.isEmpty())
                                          collection.addToPlaylist (n, paths);
                                      // Looked up after the tracks are added, because the name of
                                      // the sidebar entry carries their count.
                                      if (const auto entry = safe->sidebarItemFor (Item::playlist, n))
                                          safe->select (*entry);
                                  });
}

void BrowserPanel::addFolderDialog()
{
    const SafePointer<BrowserPanel> safe (this);
    // The returned object is kept in a member so that it outlives this call while the dialog is
    // open.
    folderChooser = Presenter::current().chooseFolder (
        { "Add a music folder", juce::File::getSpecialLocation (juce::File::userMusicDirectory) },
        [safe] (const juce::File& folder)
        {
            // An empty File, as from a cancelled dialog, and a path that is no folder are both
            // ignored.
            if (safe != nullptr && folder != juce::File() && folder.isDirectory())
                safe->processor.collection.addMusicFolder (folder);
        });
}

// Settles the selection, then maps menu item ids to actions and shows the menu. The actions hold
// copies of the paths and list positions taken now, so rows that are rebuilt while the menu is
// open do not change which tracks a choice acts on.
void BrowserPanel::showRowMenu (int row)
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;
    // A popup click on a selected row keeps a multiple selection; on another row it selects
    // that row alone.
    if (! table.isRowSelected (row))
        table.selectRow (row);

    // Read after the selection is settled, so that the clicked row is included.
    const auto paths = getSelectedPaths();
    if (paths.isEmpty())
        return;

    const SafePointer<BrowserPanel> safe (this);
    // Wraps an action so that it runs only if the panel still exists, and hands it the panel
    // instead of letting it capture this.
    const auto withPanel = [safe] (std::function<void (BrowserPanel&)> action) -> std::function<void()>
    {
        return [safe, action = std::move (action)]
        {
            if (safe != nullptr)
                action (*safe);
        };
    };

    auto& collection = processor.collection;
    std::map<int, std::function<void()>> actions;
    // A deck takes one track, so these use just the first selected path, while the playlist,
    // analysis and removal actions take them all.
    for (const int deck : { 0, 1 })
        actions[deck == 0 ? rowmenu::loadA : rowmenu::loadB] = withPanel (
            [deck, first = paths[0]] (BrowserPanel& p)
            {
                if (const auto file = fileForTrackPath (first))
                    p.processor.loadTrack (deck, *file);
            });
    // A playlist's item id is firstPlaylist plus its position, so the third has firstPlaylist + 2.
    // rowmenu::items has to number its entries the same way, or a click would add the tracks to
    // another list.
    for (int j = 0; j < (int) collection.playlists.size(); ++j)
        actions[rowmenu::firstPlaylist + j] = withPanel ([j, paths] (BrowserPanel& p)
                                                         { p.processor.collection.addToPlaylist (j, paths); });
    actions[rowmenu::newPlaylist] = withPanel ([paths] (BrowserPanel& p) { p.newPlaylist (paths); });
    // The list's position is copied here, because current may be another view by the time the item
    // is chosen.
    if (current.kind == Item::playlist)
        actions[rowmenu::removeFromPlaylist] = withPanel ([list = current.index, paths] (BrowserPanel& p)
                                                          { p.processor.collection.removeFromPlaylist (list, paths); });
    actions[rowmenu::analyzeAgain] = withPanel ([paths] (BrowserPanel& p) { p.processor.collection.queueAnalysis (paths); });
    // Uses nothing of the panel, so it needs no wrapper.
    actions[rowmenu::showInFinder] = [first = paths[0]]
    {
        if (const auto file = fileForTrackPath (first))
            desktop::reveal (*file);
    };
    // The history view gets no action for removing tracks from the collection.
    if (current.kind != Item::history)
        actions[rowmenu::removeFromCollection] = withPanel ([paths] (BrowserPanel& p)
                                                            { p.processor.collection.removeTracks (paths); });

    zuv::showMenu ({ rowmenu::items (collection.playlists, current.kind) }, std::move (actions));
}

void BrowserPanel::deletePlaylist (int index)
{
    auto& collection = processor.collection;
    // A smaller count afterwards shows that a playlist really went. If none did, no position has
    // moved and the Auto DJ must not be told otherwise.
    const auto before = collection.playlists.size();
    collection.deletePlaylist (index);
    // The Auto DJ names its playlist by position: the later ones have just moved up one.
    if (collection.playlists.size() < before)
        processor.autoDj.playlistDeleted (index);
    // The view on show may be the deleted playlist, or a later one whose position has just
    // changed, so the panel returns to the whole collection.
    select (collectionView());
}

void BrowserPanel::removeMusicFolder (int index, bool alsoTracks)
{
    processor.collection.removeMusicFolder (index, alsoTracks);
    select (collectionView());
}

void BrowserPanel::viewRenamed()
{
    // current is a copy of a sidebar entry, so a new name has to be fetched or the title would
    // keep the old one. If the entry is no longer there, the old name stays.
    const auto entry = sidebarItemFor (current.kind, current.index);
    if (entry.has_value() && entry->name != current.name)
    {
        current.name = entry->name;
        repaintTopStrip();
    }
}

std::optional<BrowserPanel::Item> BrowserPanel::sidebarItemFor (int kind, int index) const
{
    // Kind and index together identify an entry. The match is returned as a copy, because the list
    // searched here is a temporary.
    for (auto& item : sidebarItems())
        if (item.kind == kind && item.index == index)
            return item;
    return std::nullopt;
}

// Built from the collection on each call, so the entries cannot fall behind it.
std::vector<BrowserPanel::Item> BrowserPanel::sidebarItems() const
{
    return sidebar::itemsOf (processor.collection);
}

//==============================================================================
int BrowserPanel::getNumRows()
{
    return rows.size();
}

// Asked while text cells are painted, so it looks in a set instead of walking the history each
// time. The set is rebuilt when the collection's change counter has moved; a change to the history
// shows here only through that counter.
bool BrowserPanel::inHistory (const juce::String& path)
{
    const auto& collection = processor.collection;
    if (historySetCounter != collection.getChangeCounter())
    {
        historySetCounter = collection.getChangeCounter();
        historySet.clear();
        for (const auto& played : collection.history)
            historySet.insert (played);
    }
    return historySet.count (path) != 0;
}

void BrowserPanel::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    const auto fill = cellcolours::rowFillOnTable (row, selected);
    // A transparent fill means that the table's own background shows through.
    if (! fill.isTransparent())
        g.fillAll (fill);
}

void BrowserPanel::paintCell (juce::Graphics& g, int row, int columnId, int w, int h, bool selected)
{
    // Keeps a row number that the model does not have from reaching the lookups below.
    if (row < 0 || row >= rows.size())
        return;

    const auto& path = rows.row (row).path;
    const auto* record = rows.record (row);
    // An empty deck has an empty path, so without the first test a row with an empty path would
    // count as loaded.
    const bool onDeckA = path.isNotEmpty() && path == deckPathA;
    const bool onDeckB = path.isNotEmpty() && path == deckPathB;
    const auto& reference = rows.matchReference();
    // Tracks on a deck, tracks not yet analysed and a missing reference get neither match bar nor
    // tint. This flag also carries the null test on which the later uses of record under it rely.
    const bool rated = record != nullptr && record->analyzed && ! onDeckA && ! onDeckB && reference.valid;

    if (columnId == trackcolumn::match)
    {
        if (! rated)
            return;
        const double score = match::score (reference.key, reference.bpm, record->key, record->bpm);
        // A negative score draws nothing, not even the empty track of the bar, while a score of 0
        // still gets a bar.
        if (score < 0.0)
            return;
        const float y = (float) (h / 2 - 3);
        const float span = (float) (w - 14);
        g.setColour (colours::control);
        g.fillRect (juce::Rectangle<float> (6.0f, y, span, 6.0f));
        g.setColour (cellcolours::matchColour (score));
        // At the initial column width of 64 the span is 50, so a score of 0.8 fills 40 pixels. The
        // lower limit of 2 keeps a score near 0 visible.
        g.fillRect (juce::Rectangle<float> (6.0f, y, juce::jmax (span * (float) score, 2.0f), 6.0f));
        return;
    }

    if (columnId == trackcolumn::energy)
    {
        if (record == nullptr || record->energy <= 0)
            return;
        const int energy = record->energy;
        const auto c = cellcolours::energyColour (energy);
        g.setColour (c);
        drawCellText (g, energyFont, juce::String (energy), { 6, 0, 18, h }, juce::Justification::centredRight, false);

        // At the initial width of 90 the step is 5.6, giving ten bars 4.6 wide with gaps of 1. The
        // lower limit of 1.5 leaves half a pixel of bar in a narrow column, where the width would
        // otherwise fall to nothing.
        const float step = juce::jmax ((float) (w - 34) / 10.0f, 1.5f);
        const float y = (float) (h / 2 - 3);
        for (int i = 0; i < 10; ++i)
        {
            // An energy of 7 lights the bars 0 to 6; the rest take the dim control colour.
            g.setColour (i < energy ? c.withAlpha ((juce::uint8) 0xE6) : colours::control);
            g.fillRect (juce::Rectangle<float> (28.0f + (float) i * step, y, step - 1.0f, 6.0f));
        }
        return;
    }

    cellcolours::TextCell cell;
    cell.onDeckA = onDeckA;
    cell.onDeckB = onDeckB;
    cell.held = record != nullptr;
    cell.inHistory = record != nullptr && inHistory (path);
    cell.selected = selected;
    // The BPM and key cells are tinted by their own part of the match, not by the total, so the
    // user can see which of the two fits.
    if (rated && columnId == trackcolumn::bpm && record->bpm > 0.0 && reference.bpm > 0.0)
        cell.tintScore = match::tempoScore (reference.bpm, record->bpm);
    // Keys are numbered from 0, so 0 is a known key here, whereas a tempo of 0 is an unknown one.
    if (rated && columnId == trackcolumn::key && record->key >= 0 && reference.key >= 0)
        cell.tintScore = match::keyScore (reference.key, record->key);

    g.setColour (cellcolours::textColour (cell));
    drawCellText (g, cellFont, cells::cellText (record, path, row, columnId), { 6, 0, w - 10, h }, justificationOf (columnId),
                  true);
}

void BrowserPanel::cellClicked (int row, int, const juce::MouseEvent& e)
{
    // The framework has already selected (a Ctrl+click toggles the row); only the popup button
    // opens the row's menu.
    if (e.mods.isPopupMenu())
        showRowMenu (row);
}

void BrowserPanel::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    const auto file = rows.file (row);
    // Without a file no deck is touched, so a playing track is not replaced by nothing.
    if (! file.has_value())
        return;
    // The first deck that is not playing; deck A when both play.
    const int deck = ! processor.engines[0].isPlaying.load() ? 0 : (! processor.engines[1].isPlaying.load() ? 1 : 0);
    processor.loadTrack (deck, *file);
}

juce::var BrowserPanel::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    // The table starts a drag with the value returned here; a void one starts none.
    return rows.dragDescription (selectedRows);
}

void BrowserPanel::deleteKeyPressed (int)
{
    // Outside a playlist view the Delete key does nothing, so it cannot take tracks out of the
    // collection itself.
    if (current.kind == Item::playlist)
        processor.collection.removeFromPlaylist (current.index, getSelectedPaths());
}

bool BrowserPanel::isInterestedInFileDrag (const juce::StringArray&)
{
    // Every drag is accepted unseen; what to do with the files is worked out by planFileDrop once
    // they are dropped.
    return true;
}

void BrowserPanel::filesDropped (const juce::StringArray& files, int, int)
{
    // The drop point is ignored: files landing anywhere on the panel are handled according to the
    // current view, and -1 says that no playlist is shown.
    applyFileDrop (processor.collection, planFileDrop (files, current.kind == Item::playlist ? current.index : -1));
}
} // namespace zuv
