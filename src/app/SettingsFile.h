#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zuv
{
/** Where the standalone holder keeps its settings: "Quibe.settings" directly in the user's support
    folder (the framework's XML properties file). The app and the tools that prepare or read its
    settings take the file from here. */
juce::PropertiesFile::Options settingsFileOptions();
} // namespace zuv
