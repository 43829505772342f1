#include "app/SettingsFile.h"

#include "common/SupportFolder.h"

namespace zuv
{
juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quibe";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    // An absolute folder: the framework then puts the file in it on every platform.
    options.folderName = juce::String (supportFolderPath().string());
    return options;
}
} // namespace zuv
