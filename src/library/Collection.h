#pragma once

#include <juce_core/juce_core.h>

namespace zuv
{
/** The track collection: tracks looked up by path, music folders, playlists and the play history,
    kept in "collection.xml" in the app's support folder. Message thread only, apart from its
    worker's queues. */
class Collection
{
public:
    /** Opens the collection stored in file (an empty collection when there is none). */
    explicit Collection (juce::File file);
    ~Collection();

    /** Qorvex/Quibe/collection.xml under the user's support folder. */
    static juce::File defaultFile();

    const juce::File& getFile() const noexcept { return file; }

    /** Bumped by every change; views compare it on their timers. */
    int getChangeCounter() const noexcept { return changeCounter; }

    /** The status line the browser shows. */
    juce::String getStatusText() const;

private:
    juce::File file;
    int changeCounter = 0;
};
} // namespace zuv
