// Interim stand-in: the online catalogue client (sign-in, search, previews) replaces it.
#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace zuv::beatport
{
/** The catalogue client. For now it holds only the previews folder, which the deck load
    completion checks so that a preview clip never joins the collection. */
class Client
{
public:
    Client();

    /** Qorvex/Quibe/Beatport Previews under the user's support folder. */
    static juce::File defaultPreviewsFolder();

    /** A copy of the previews folder, taken under the client's mutex [any thread]. */
    juce::File getPreviewsFolder() const;

private:
    mutable std::mutex mutex;
    juce::File previewsFolder;
};
} // namespace zuv::beatport
