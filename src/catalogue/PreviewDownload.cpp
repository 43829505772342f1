#include "catalogue/PreviewDownload.h"

#include "catalogue/ErrorText.h"
#include "catalogue/PreviewClips.h"
#include "common/AtomicFile.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace zuv::beatport
{
namespace
{
using Clock = StreamRegistry::Clock;

constexpr int kChunkBytes = 8192;

juce::String cantDownload (const juce::String& reason)
{
    return kCantDownloadPreviewText + reason + ")";
}

juce::String brokeOff (juce::int64 copied, juce::int64 total)
{
    if (total < 0)
        return kPreviewBrokeOffText + juce::String (copied) + " bytes)";

    return kPreviewBrokeOffText + juce::String (copied) + " of " + juce::String (total) + " bytes)";
}

/** A part file created for one download only: O_EXCL, so it is new, ours, and not a link. */
class PartFile
{
public:
    explicit PartFile (const juce::File& clip)
    {
        static std::atomic<unsigned> counter { 0 };
        const auto pid = juce::String::toHexString ((int) ::getpid());

        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
        {
            file = fileIn (clip.getParentDirectory(),
                           clip.getFileName() + ".part-" + pid + juce::String::toHexString ((int) counter++).paddedLeft ('0', 8));
            fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }

    ~PartFile()
    {
        if (fd >= 0)
            ::close (fd);
        if (! kept)
            file.deleteFile();
    }

    bool isOpen() const noexcept { return fd >= 0; }

    bool write (const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto n = ::write (fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= (size_t) n;
        }
        return true;
    }

    /** Flushes the data to the disk (a power cut must not leave a renamed but empty clip, which
        would then be used for good) and renames the part file over the clip. */
    bool renameOver (const juce::File& clip)
    {
        const bool synced = ::fsync (fd) == 0;
        const bool closed = ::close (fd) == 0;
        fd = -1;
        kept = synced && closed && atomicfile::rename (file, clip);
        return kept;
    }

private:
    juce::File file;
    int fd = -1;
    bool kept = false;
};

/** Removes part files of this clip that no download can still be writing: not changed for longer
    than a download may last. (A younger one may belong to another instance of the app.) */
void removeStalePartFiles (const juce::File& clip, int deadlineMs)
{
    const auto cutoff = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (deadlineMs + 10'000);
    for (const auto& f : clip.getParentDirectory().findChildFiles (juce::File::findFiles, false))
        if (isPartFileName (f.getFileName(), clip.getFileName()) && f.getLastModificationTime() < cutoff)
            f.deleteFile();
}
} // namespace

juce::String downloadPreview (const Transport& transport, const juce::String& address, const juce::File& clip,
                              const PreviewLimits& limits)
{
    jassert (! juce::MessageManager::existsAndIsCurrentThread());

    if (! address::isAllowed (address, transport.allowPlainHttpToLoopbackForTests))
        return kNoPreviewText;

    const auto deadline = Clock::now() + std::chrono::milliseconds (limits.deadlineMs);
    const auto pastDeadline = [deadline] { return Clock::now() >= deadline; };

    // A folder that cannot be made shows up as a part file that cannot be opened.
    clip.getParentDirectory().createDirectory();
    removeStalePartFiles (clip, limits.deadlineMs);

    auto response = open (transport, juce::URL::createWithoutParsing (address), false, {}, kPreviewRedirects, deadline);
    if (response.stream == nullptr)
        return cantDownload (pastDeadline() ? kTimedOutReason : kNoConnectionReason);

    if (response.status < 200 || response.status > 299)
        return cantDownload ("HTTP " + juce::String (response.status));

    auto& stream = *response.stream;
    const auto total = stream.getTotalLength();
    if (total > limits.maxBytes)
        return cantDownload (kTooLargeReason);

    PartFile part (clip);
    if (! part.isOpen())
        return kCantSavePreviewText;

    char buffer[kChunkBytes];
    juce::int64 copied = 0;
    bool tooLarge = false, writeFailed = false;

    for (;;)
    {
        const auto n = stream.read (buffer, (int) sizeof (buffer));
        if (n <= 0)
            break;

        if (copied + n > limits.maxBytes)
        {
            tooLarge = true;
            break;
        }

        if (! part.write (buffer, (size_t) n))
        {
            writeFailed = true;
            break;
        }

        copied += n;
    }

    // The deadline (or a client closing, whose answer nobody sees) cancels the stream, which
    // then reads as ended: that must never count as a complete clip.
    if (response.registration.wasCancelled())
        return cantDownload (kTimedOutReason);

    if (tooLarge)
        return cantDownload (kTooLargeReason);

    if (writeFailed)
        return kCantSavePreviewText;

    // A chunked reply cut short announces no length; only the stream's error tells.
    if (stream.isError() || (total >= 0 && copied < total))
        return brokeOff (copied, total);

    if (copied == 0)
        return kCantSavePreviewText;

    response = {};
    return part.renameOver (clip) ? juce::String() : juce::String (kCantSavePreviewText);
}
} // namespace zuv::beatport
