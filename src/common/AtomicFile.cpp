/*
 * Replaces a file by writing a sibling, flushing it and renaming it into place, so the target is
 * touched only by the last step. The sibling's name is fixed for each target, so calls for the
 * same target must not overlap.
 */
#include "common/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zuv::atomicfile
{
namespace
{
bool fsyncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync (fd) == 0;
    ::close (fd);
    return ok;
}
} // namespace

juce::File tempFileFor (const juce::File& target)
{
    // A sibling lies in the same folder as the target, since rename(2) cannot move a file between
    // file systems.
    return target.getSiblingFile (target.getFileName() + ".tmp");
}

bool replace (const juce::File& target, const std::string& bytes)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    const auto temp = tempFileFor (target);
    const int fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    size_t written = 0;
    bool ok = true;
    while (written < bytes.size())
    {
        const auto n = ::write (fd, bytes.data() + written, bytes.size() - written);
        if (n < 0)
        {
            // A signal came before any byte was written; the same range is tried again.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write() may take fewer bytes than it was given; the next turn goes on after them.
        written += (size_t) n;
    }

    // The data must be on the disk before the rename makes it the file, or a power cut could
    // leave a renamed but empty file.
    ok = ok && ::fsync (fd) == 0;
    // close() stands first so that the descriptor is released even after a failure; its own error
    // counts as well.
    ok = ::close (fd) == 0 && ok;

    return ok && rename (temp, target);
}

bool rename (const juce::File& from, const juce::File& to)
{
    if (std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) != 0)
        return false;

    // The result is ignored: the rename has already taken effect, so returning false would suggest
    // that the old file is still there.
    fsyncFolder (to.getParentDirectory());
    return true;
}
} // namespace zuv::atomicfile
