#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

namespace zuv::beatport
{
/** The catalogue client: sign-in, search and preview downloads on its own pool "Beatport".
    Results reach the message thread by asynchronous calls that are dropped once the client is
    gone. */
class Client
{
public:
    Client();
    ~Client();

    /** Qorvex/Quibe/Beatport Previews under the user's support folder. */
    static juce::File defaultPreviewsFolder();

    /** A copy of the previews folder, taken under the client's mutex [any thread]. */
    juce::File getPreviewsFolder() const;

private:
    mutable std::mutex mutex;
    juce::File previewsFolder;
    juce::String token;
    double tokenExpiry = 0.0;
    int searchGeneration = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    juce::ThreadPool pool { 2 };
};
} // namespace zuv::beatport
