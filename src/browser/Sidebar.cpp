/*
 * Paints the browser's sidebar and turns clicks, menus and track drags into calls on the panel and
 * its collection. Row positions, click meanings and scroll speeds come from the pure functions in
 * zuv::sidebar, and the entries are fetched again for each event. During a drag, itemDragMove
 * records the outlined row and the pointer's height in the view, and the timer scrolls by that
 * height until the drag leaves, drops or ends. Answers to menus and questions can come much later,
 * so their callbacks keep a position and a SafePointer rather than references.
 */
#include "browser/Sidebar.h"

#include "app/QuibeProcessor.h"
#include "browser/TrackDrag.h"
#include "common/Desktop.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"

namespace zuv
{
using Item = BrowserPanel::Item;

BrowserPanel::Sidebar::Sidebar (BrowserPanel& owner)
    : panel (owner)
{
}

BrowserPanel::Sidebar::~Sidebar()
{
    stopTimer();
}

juce::Viewport* BrowserPanel::Sidebar::viewport() const
{
    // Null while the sidebar sits in no viewport; both callers test for that and then do not
    // scroll.
    return findParentComponentOfClass<juce::Viewport>();
}

//==============================================================================
void BrowserPanel::Sidebar::mouseUp (const juce::MouseEvent& e)
{
    const auto items = panel.sidebarItems();
    // The component that was pressed also gets the release, wherever the pointer is by then, so
    // the row can be -1 here.
    const int row = sidebar::rowAt (e.y, (int) items.size());
    if (row < 0)
        return;

    const auto item = items[(size_t) row];
    switch (sidebar::classifyClick (item.kind, e.x, getWidth(), e.mods.isPopupMenu()))
    {
        case sidebar::Click::newPlaylist:
            panel.newPlaylist ({});
            break;
        case sidebar::Click::addFolder:
            panel.addFolderDialog();
            break;
        case sidebar::Click::select:
            panel.select (item);
            break;
        case sidebar::Click::selectAndMenu:
            panel.select (item);
            showMenu (item);
            break;
        case sidebar::Click::nothing:
            break;
    }
}

void BrowserPanel::Sidebar::showMenu (const Item& item)
{
    // Only playlists and music folders have items, so past the empty check the else branch below
    // can take the entry for a music folder.
    auto items = sidebar::menuItems (item.kind);
    if (items.empty())
        return;

    // Every action but "Show in Finder" goes through the sidebar and does nothing once it has
    // gone; the position is tested again by the collection when the action runs.
    const SafePointer<Sidebar> safe (this);
    // Copied out because item is a reference that may no longer be valid when an action runs.
    const int index = item.index;
    // Keyed by the MenuId values that menuItems gives its items, which is how a chosen item finds
    // its action.
    std::map<int, std::function<void()>> actions;
    if (item.kind == Item::playlist)
    {
        actions[sidebar::renamePlaylist] = [safe, index]
        {
            if (safe != nullptr)
                safe->askRename (index);
        };
        actions[sidebar::deletePlaylist] = [safe, index]
        {
            if (safe != nullptr)
                safe->panel.deletePlaylist (index);
        };
    }
    else
    {
        actions[sidebar::rescanFolders] = [safe]
        {
            if (safe != nullptr)
                safe->panel.processor.collection.rescanFolders();
        };
        actions[sidebar::removeFolder] = [safe, index]
        {
            if (safe != nullptr)
                safe->askFolderRemoval (index);
        };
        // The folder as it was when the menu opened, whatever happens to the list meanwhile.
        const auto& folders = panel.processor.collection.musicFolders;
        if (juce::isPositiveAndBelow (index, folders.size()))
        {
            // The capture copies the path, so this action needs neither the sidebar nor the
            // collection's list.
            actions[sidebar::showFolder] = [path = folders[index]]
            {
                if (const auto file = fileForTrackPath (path))
                    desktop::reveal (*file);
            };
        }
    }
    // The zuv:: is needed: inside this class the plain name finds the member showMenu, which takes
    // an Item.
    zuv::showMenu ({ std::move (items) }, std::move (actions));
}

void BrowserPanel::Sidebar::askRename (int index)
{
    const auto& playlists = panel.processor.collection.playlists;
    // The list may have become shorter while the menu was open, and the name is read from it
    // below.
    if (! juce::isPositiveAndBelow (index, playlists.size()))
        return;

    const SafePointer<Sidebar> safe (this);
    Presenter::current().askText ({ "Rename playlist", {}, playlists[(size_t) index].name },
                                  [safe, index] (std::optional<juce::String> text)
                                  {
                                      // No text means the question was not answered with a name,
                                      // so the playlist stays as it is.
                                      if (safe == nullptr || ! text.has_value())
                                          return;
                                      // A blank name renames nothing; the collection trims.
                                      safe->panel.processor.collection.renamePlaylist (index, *text);
                                      safe->panel.viewRenamed();
                                  });
}

void BrowserPanel::Sidebar::askFolderRemoval (int index)
{
    auto& collection = panel.processor.collection;
    // Counted now, by the rule the removal applies; it tests the folder's position again when it runs.
    const int n = (int) collection.pathsOnlyUnder (index).size();
    // With no track to lose there is nothing to ask: the folder goes at once, and false says that
    // no tracks go with it. This also keeps n above 0 for folderRemovalQuestion.
    if (n == 0)
    {
        panel.removeMusicFolder (index, false);
        return;
    }

    const SafePointer<Sidebar> safe (this);
    Presenter::current().showAlert (sidebar::folderRemovalQuestion (collection.musicFolders[index], n),
                                    [safe, index] (int result)
                                    {
                                        // Answer 1 removes the folder with its tracks and 2 the
                                        // folder alone; "Cancel" or closing gives 0 and changes
                                        // nothing.
                                        if (safe == nullptr || (result != 1 && result != 2))
                                            return;
                                        safe->panel.removeMusicFolder (index, result == 1);
                                    });
}

//==============================================================================
void BrowserPanel::Sidebar::paint (juce::Graphics& g)
{
    const auto items = panel.sidebarItems();
    const int w = getWidth();
    const int n = (int) items.size();

    // Only the rows the viewport shows.
    const auto clip = g.getClipBounds();
    const int first = juce::jmax (0, clip.getY() / sidebar::kRowHeight);
    // The clip's bottom is exclusive, hence the - 1: a clip from 30 to 72 paints rows 1 and 2,
    // where 72 / 24 would add row 3. Without entries last is -1 and the loop does not run.
    const int last = juce::jmin (n - 1, (clip.getBottom() - 1) / sidebar::kRowHeight);

    for (int i = first; i <= last; ++i)
    {
        const auto& item = items[(size_t) i];
        const int y = i * sidebar::kRowHeight;
        // Compared by kind and index, so the highlight stays when a playlist's track count, and
        // with it the name, changes.
        const bool isCurrent = item.sameEntry (panel.current);
        const juce::Rectangle<int> bar (2, y + 1, juce::jmax (w - 4, 0), 22);

        if (isCurrent)
        {
            g.setColour (colours::control);
            g.fillRect (bar);
            g.setColour (colours::glow);
            g.fillRect (2, y + 1, 3, 22);
        }
        // Tested apart from isCurrent, as the playlist in view can be the drop target too; drawn
        // later, the outline lies over the bar.
        if (i == dropRow)
        {
            g.setColour (colours::glow);
            g.drawRoundedRectangle (bar.toFloat(), 4.0f, 1.5f);
        }

        if (item.kind == Item::playlistsHeader || item.kind == Item::foldersHeader)
        {
            // The "+" ends 8 pixels from the right edge, within the 24 pixels that classifyClick
            // gives it.
            const juce::Rectangle<int> area (8, y, juce::jmax (w - 16, 0), sidebar::kRowHeight);
            g.setFont (labelFont (10.0f));
            g.setColour (colours::textDim);
            g.drawText (item.name.toUpperCase(), area, juce::Justification::bottomLeft, true);
            g.setColour (colours::glow);
            g.drawText ("+", area, juce::Justification::bottomRight, true);
            continue;
        }

        const bool nested = item.kind == Item::playlist || item.kind == Item::musicFolder;
        const int inset = nested ? 18 : 8;
        g.setFont (juce::Font (13.0f, item.kind == Item::collection ? juce::Font::bold : juce::Font::plain));
        g.setColour (isCurrent ? juce::Colours::white : colours::text);
        // The inset is taken off both sides: a nested entry in a width of 200 gets 164 pixels. A
        // longer name is squeezed to no less than 80 % of its width, then cut with an ellipsis.
        g.drawFittedText (item.name, juce::Rectangle<int> (inset, y, juce::jmax (w - 2 * inset, 0), sidebar::kRowHeight),
                          juce::Justification::centredLeft, 1, 0.8f);
    }
}

//==============================================================================
bool BrowserPanel::Sidebar::isInterestedInDragSource (const SourceDetails& details)
{
    // The other drag callbacks come only for drags accepted here, so they can take the description
    // to be one of tracks.
    return isTrackDrag (details.description);
}

int BrowserPanel::Sidebar::dropRowAt (int y) const
{
    const auto items = panel.sidebarItems();
    const int row = sidebar::rowAt (y, (int) items.size());
    // Only a row that gets an outline is returned; over the "Playlists" header this is -1 although
    // a drop there works.
    return row >= 0 && sidebar::outlinesAsDropTarget (items[(size_t) row].kind) ? row : -1;
}

void BrowserPanel::Sidebar::setDropRow (int row)
{
    // A drag reports many moves within one row; only a change of row repaints.
    if (row == dropRow)
        return;
    dropRow = row;
    repaint();
}

void BrowserPanel::Sidebar::itemDragMove (const SourceDetails& details)
{
    setDropRow (dropRowAt (details.localPosition.y));

    // Held near the top or bottom of the visible rows, the drag scrolls them; the timer keeps
    // scrolling while the pointer rests there.
    auto* vp = viewport();
    if (vp == nullptr)
        return;
    // localPosition counts from the top of all rows, the scroll zones from the top of the visible
    // part: at y 60 with the view scrolled by 48, the pointer is 12 pixels into the view.
    dragYInView = details.localPosition.y - vp->getViewPositionY();
    if (sidebar::dragScrollStep (dragYInView, vp->getViewHeight()) != 0)
    {
        // Starting a running timer resets its countdown, so doing it on each move could hold the
        // ticks back while the pointer moves.
        if (! isTimerRunning())
            startTimerHz (30);
    }
    else
    {
        stopTimer();
    }
}

void BrowserPanel::Sidebar::itemDragExit (const SourceDetails&)
{
    stopTimer();
    dragYInView = -1;
    dropRow = -1;
    repaint();
}

void BrowserPanel::Sidebar::itemDropped (const SourceDetails& details)
{
    stopTimer();
    dragYInView = -1;
    dropRow = -1;

    const auto paths = pathsFromDragDescription (details.description);
    const auto items = panel.sidebarItems();
    // The row is worked out again from the drop point instead of taken from dropRow, which is -1
    // over the "Playlists" header and would lose the drop that makes a new playlist.
    const int row = sidebar::rowAt (details.localPosition.y, (int) items.size());
    if (row >= 0 && ! paths.isEmpty())
    {
        const auto& item = items[(size_t) row];
        if (item.kind == Item::playlistsHeader)
            panel.newPlaylist (paths);
        else if (item.kind == Item::playlist)
            panel.processor.collection.addToPlaylist (item.index, paths);
    }
    repaint();
}

void BrowserPanel::Sidebar::timerCallback()
{
    // A drag that ended without telling this (the container went) leaves nothing behind.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || ! container->isDragAndDropActive())
    {
        stopTimer();
        dragYInView = -1;
        // Clears the outline, and repaints only if there was one.
        setDropRow (-1);
        return;
    }
    dragScrollTick();
}

void BrowserPanel::Sidebar::dragScrollTick()
{
    auto* vp = viewport();
    // A dragYInView of -1 means no drag is over the sidebar, which gives step 0 and stops the
    // timer.
    const int step = vp != nullptr && dragYInView >= 0 ? sidebar::dragScrollStep (dragYInView, vp->getViewHeight()) : 0;
    if (step == 0)
    {
        stopTimer();
        return;
    }
    // The viewport keeps the position within its content, so a step past the first or last row
    // does no harm.
    vp->setViewPosition (vp->getViewPositionX(), vp->getViewPositionY() + step);
    // The rows have moved under a resting pointer and no drag move reports it, so the outline is
    // updated here. Adding the new view position turns the height back into sidebar coordinates.
    setDropRow (dropRowAt (dragYInView + vp->getViewPositionY()));
}
} // namespace zuv
