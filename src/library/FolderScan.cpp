/*
 * Walks the folder tree without recursion: a stack holds the paths still to search, and each
 * folder taken from it has its sub-folders pushed back and its audio files collected. A folder is
 * known by device and inode rather than by path. The order of readdir is unspecified, so the paths
 * are sorted once, after the walk.
 */
#include "library/FolderScan.h"

#include "common/AudioFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace zuv::library
{
juce::Array<juce::File> findAudioFiles (const juce::File& folder)
{
    std::vector<std::string> found;
    std::set<std::pair<dev_t, ino_t>> visited;
    std::vector<std::string> pending { folder.getFullPathName().toStdString() };

    while (! pending.empty())
    {
        auto dirPath = std::move (pending.back());
        pending.pop_back();

        struct stat dirInfo
        {
        };
        if (::stat (dirPath.c_str(), &dirInfo) != 0 || ! S_ISDIR (dirInfo.st_mode))
            continue;
        // A link back to a parent yields a longer path but the same device and inode pair, so
        // insert fails here and the walk ends.
        if (! visited.insert ({ dirInfo.st_dev, dirInfo.st_ino }).second)
            continue;

        DIR* dir = ::opendir (dirPath.c_str());
        if (dir == nullptr)
            continue;

        // Keeps the root "/" from becoming "//" in front of each child name.
        if (dirPath.empty() || dirPath.back() != '/')
            dirPath += '/';

        while (auto* entry = ::readdir (dir))
        {
            const std::string name (entry->d_name);
            // Names that are not valid UTF-8 are dropped because they later pass through
            // CharPointer_UTF8.
            if (name == "." || name == ".." || ! juce::CharPointer_UTF8::isValidString (name.c_str(), (int) name.size()))
                continue;

            const auto childPath = dirPath + name;
            struct stat info
            {
            };
            if (::stat (childPath.c_str(), &info) != 0)
                continue; // dangling link or vanished meanwhile

            if (S_ISDIR (info.st_mode))
                pending.push_back (childPath);
            else if (S_ISREG (info.st_mode) && hasAudioExtension (juce::String (juce::CharPointer_UTF8 (name.c_str()))))
                found.push_back (childPath);
        }

        ::closedir (dir);
    }

    std::sort (found.begin(), found.end());

    juce::Array<juce::File> files;
    files.ensureStorageAllocated ((int) found.size());
    for (const auto& path : found)
        files.add (juce::File (juce::String (juce::CharPointer_UTF8 (path.c_str()))));
    return files;
}
} // namespace zuv::library
