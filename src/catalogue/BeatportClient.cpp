// Interim stand-in: the online catalogue client replaces it.
#include "catalogue/BeatportClient.h"

#include "common/SupportFolder.h"

namespace zuv::beatport
{
Client::Client()
    : previewsFolder (defaultPreviewsFolder())
{
}

juce::File Client::defaultPreviewsFolder()
{
    const auto folder = appDataFolderPath();
    if (folder.empty())
        return {};

    return juce::File (juce::String (folder.string())).getChildFile ("Beatport Previews");
}

juce::File Client::getPreviewsFolder() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return previewsFolder;
}
} // namespace zuv::beatport
