#pragma once

#include "browser/TrackRows.h"
#include "library/Collection.h"
#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zuv::test
{
/** A real collection in a temporary folder, filled with records directly (the jobs only record
    what they are asked), and the row model over it with a clock the test moves. */
class BrowserRowsTest : public ::testing::Test
{
protected:
    LibraryFolder dir;
    RecordingJobs jobs;
    std::unique_ptr<Collection> collection = std::make_unique<Collection> (dir.collectionFile(), jobs.jobs());

    double clockMs = 0.0;
    double clockStepMs = 0.0; ///< added on every reading, so a rebuild appears to cost time
    TrackRows rows { *collection, [this] { return clockMs += clockStepMs; } };

    void add (const TrackEntry& t) { collection->addLoadedTrack (t); }

    int addPlaylist (const juce::StringArray& paths)
    {
        collection->createPlaylist ("list");
        const int n = (int) collection->playlists.size() - 1;
        collection->playlists[(size_t) n].paths = paths;
        ++collection->changeCounter;
        return n;
    }

    /** The rows' titles (cell texts), in display order. */
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (int r = 0; r < rows.size(); ++r)
            out.push_back (rows.cellText (r, trackcolumn::title).toStdString());
        return out;
    }

    std::vector<std::string> shownPaths() const
    {
        std::vector<std::string> out;
        for (int r = 0; r < rows.size(); ++r)
            out.push_back (rows.row (r).path.toStdString());
        return out;
    }
};
} // namespace zuv::test
