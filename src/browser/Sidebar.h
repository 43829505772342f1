#pragma once

#include "browser/BrowserPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zuv
{
/** The entries at the left of the browser, one 24 px row each, inside the panel's viewport:
    clicking one switches the browser to it (headers open their dialogs from their "+"), and a
    drag of tracks from the table onto a playlist appends them to it (onto the "Playlists"
    header: a new playlist with them). A drag held near the top or bottom edge of the visible
    rows scrolls them. The entries are never stored: each paint, click and drag reads them from
    the collection afresh. [message thread] */
class BrowserPanel::Sidebar : public juce::Component, public juce::DragAndDropTarget, private juce::Timer
{
public:
    explicit Sidebar (BrowserPanel& owner);
    ~Sidebar() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** The context menu of a playlist or a music folder (others have none), shown at the mouse:
        a playlist's "Rename..." and "Delete playlist", a folder's "Rescan music folders",
        "Remove from music folders..." (asking first whether its tracks go too, when any would)
        and "Show in Finder" (the folder as it was when the menu opened). */
    void showMenu (const Item& item);

    /** The row outlined as the drop target while tracks are dragged over it; -1 none. */
    int getDropRow() const noexcept { return dropRow; }

    /** One tick of scrolling while a drag is held near an edge (the timer's work). */
    void dragScrollTick();

private:
    void askRename (int index);
    void askFolderRemoval (int index);
    void timerCallback() override;
    void setDropRow (int row);
    int dropRowAt (int y) const;
    juce::Viewport* viewport() const;

    BrowserPanel& panel;
    int dropRow = -1;
    int dragYInView = -1; ///< the drag's height in the visible area while it is over the sidebar

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Sidebar)
};
} // namespace zuv
