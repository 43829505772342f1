#pragma once

#include "app/ProcessorFixture.h"
#include "browser/BrowserPanel.h"
#include "browser/Sidebar.h"
#include "library/LibraryFixtures.h"
#include "support/MouseEvents.h"
#include "support/RecordingPresenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zuv::test
{
/** A browser panel over a real processor and collection in a temporary home, at its size in the
    editor (1484 x 389), visible but without a window. The row model's clock stands still, so
    every rebuild seems free and no refresh waits for the one before. Menus, dialogs and choosers
    go to a recording presenter. */
class BrowserPanelTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        panel = std::make_unique<BrowserPanel> (*processor, [] { return 0.0; });
        panel->setSize (1484, 389);
        panel->setVisible (true);
    }

    void TearDown() override
    {
        panel.reset();
        ProcessorFixture::TearDown();
    }

    Collection& collection() { return processor->collection; }

    /** Puts a collection worker with recording jobs in place of the real one, so what is queued
        can be read and nothing is scanned or analysed for real. */
    RecordingJobs& recordingWorker()
    {
        collection().worker = std::make_unique<Collection::Worker> (collection(), jobs.jobs());
        return jobs;
    }

    /** What the presenter was asked from shown[from] on: "menu <first item>", "prompt <title>",
        "alert <title>" or "folder <title>". */
    juce::StringArray shownSince (size_t from = 0) const
    {
        juce::StringArray out;
        for (size_t i = from; i < presenter.shown.size(); ++i)
        {
            const auto& s = presenter.shown[i];
            using Kind = RecordingPresenter::Shown::Kind;
            switch (s.kind)
            {
                case Kind::menu:
                    out.add ("menu " + (s.menu.items.empty() ? juce::String() : s.menu.items.front().text));
                    break;
                case Kind::prompt:
                    out.add ("prompt " + s.prompt.title);
                    break;
                case Kind::alert:
                    out.add ("alert " + s.alert.title);
                    break;
                case Kind::folder:
                    out.add ("folder " + s.folder.title);
                    break;
            }
        }
        return out;
    }

    /** A record the collection holds (analysed unless said otherwise). */
    void addRecord (const juce::String& path, const juce::String& title, double bpm = 0.0, int key = -1, int energy = 0,
                    bool analysed = true)
    {
        collection().addLoadedTrack (trackEntry (path, title, {}, bpm, key, 0.0, energy, analysed));
    }

    /** A playlist with these paths; returns its position. */
    int addPlaylist (const juce::String& name, const juce::StringArray& paths)
    {
        collection().createPlaylist (name);
        const int n = (int) collection().playlists.size() - 1;
        if (! paths.isEmpty())
            collection().addToPlaylist (n, paths);
        return n;
    }

    /** Generated audio files, held by the collection as analysed records titled "t0", "t1" ... */
    juce::StringArray addAudioTracks (int count)
    {
        juce::StringArray paths;
        for (int i = 0; i < count; ++i)
        {
            const auto file = shortWav ("t" + juce::String (i) + ".wav");
            addRecord (file.getFullPathName(), "t" + juce::String (i), 120.0 + i, 0, 5);
            paths.add (file.getFullPathName());
        }
        return paths;
    }

    juce::StringArray shownPaths() const
    {
        juce::StringArray paths;
        for (int r = 0; r < panel->trackRows().size(); ++r)
            paths.add (panel->trackRows().row (r).path);
        return paths;
    }

    static juce::SparseSet<int> rowSet (std::initializer_list<int> rows)
    {
        juce::SparseSet<int> s;
        for (const int r : rows)
            s.addRange ({ r, r + 1 });
        return s;
    }

    static std::vector<int> selectedRows (const juce::TableListBox& table)
    {
        std::vector<int> out;
        const auto selected = table.getSelectedRows();
        for (const auto& range : selected.getRanges())
            for (int r = range.getStart(); r < range.getEnd(); ++r)
                out.push_back (r);
        return out;
    }

    /** A mouse event on a component at a point of it, with these modifiers (buttons included). */
    static juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods)
    {
        return mouseEvent (c, p.toFloat(), mods);
    }

    static juce::ModifierKeys leftButton() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys rightButton() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    static juce::ModifierKeys ctrlLeft()
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    }

    RecordingPresenter presenter;
    RecordingJobs jobs;
    std::unique_ptr<BrowserPanel> panel;
};
} // namespace zuv::test
