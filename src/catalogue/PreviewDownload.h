#pragma once

#include "catalogue/Http.h"

#include <juce_core/juce_core.h>

namespace zuv::beatport
{
/** The largest preview clip accepted. The catalogue's clips are a few megabytes. */
inline constexpr juce::int64 kMaxPreviewBytes = 64 * 1024 * 1024;
/** How long one download may take in all, redirects included. */
inline constexpr int kPreviewDeadlineMs = 120'000;
/** Preview addresses are signed links that redirect to wherever the files are served from. */
inline constexpr address::RedirectRule kPreviewRedirects { 5, false };

struct PreviewLimits
{
    juce::int64 maxBytes = kMaxPreviewBytes;
    int deadlineMs = kPreviewDeadlineMs;
};

/** Downloads a clip address into the clip file: into a part file of its own beside it, renamed
    over the clip in one step once the whole body has arrived, so the clip's name never shows a
    partial file. Old part files of the clip that no download can still be writing are removed
    first. Returns the failure text (ErrorText.h), empty on success; after a failure neither the
    clip nor a part file of this download exists.

    The address is opened as it is, never re-encoded (the catalogue signs its query), after the
    address policy passed it; redirects are followed by hand within kPreviewRedirects. Blocking:
    a pool thread, never the message thread. Only one download per clip file may run in this
    process at a time (the client keeps them apart). */
juce::String downloadPreview (const Transport& transport, const juce::String& address, const juce::File& clip,
                              const PreviewLimits& limits);
} // namespace zuv::beatport
