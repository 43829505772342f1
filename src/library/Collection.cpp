#include "library/Collection.h"

#include "app/SupportFolder.h"

namespace zuv
{
Collection::Collection (juce::File f) : file (std::move (f))
{
    ++changeCounter;
}

Collection::~Collection() = default;

juce::File Collection::defaultFile()
{
    const auto folder = appDataFolderPath();
    if (folder.empty())
        return {};

    return juce::File (juce::String (folder.string())).getChildFile ("collection.xml");
}

juce::String Collection::getStatusText() const
{
    return {};
}
} // namespace zuv
