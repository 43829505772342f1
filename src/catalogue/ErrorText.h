#pragma once

#include <juce_core/juce_core.h>

namespace zuv::beatport
{
/** The user texts of catalogue failures, and the cleaning of texts that come from the server
    before they reach the status line. Pure functions, any thread. */

inline constexpr const char* kSetUpText = "Set up the Beatport API first (client ID and secret)";
inline constexpr const char* kSignInFailedText = "Beatport sign-in failed: ";
inline constexpr const char* kNoTokenReason = "no access token in the reply";
inline constexpr const char* kBadTokenReason = "the access token in the reply holds control characters";
inline constexpr const char* kBadUserTokenText = "The Beatport access token holds control characters; enter it again";

inline constexpr const char* kNoPreviewText = "Beatport has no preview for this track";
inline constexpr const char* kCantSavePreviewText = "Can't save the preview";
/** "Can't download the preview (" + a reason + ")": "HTTP " and the status, or one of these. */
inline constexpr const char* kCantDownloadPreviewText = "Can't download the preview (";
inline constexpr const char* kNoConnectionReason = "no connection";
inline constexpr const char* kTooLargeReason = "too large";
inline constexpr const char* kTimedOutReason = "timed out";
/** "The preview download broke off (" + bytes copied + " of " + total + " bytes)", or without
    " of " and the total when the server announced none. */
inline constexpr const char* kPreviewBrokeOffText = "The preview download broke off (";

/** The longest server text (a detail or a reason) shown, in characters. */
inline constexpr int kMaxServerTextLength = 200;

/** A character no text from the server may carry as it is into the status line or a file name:
    C0 and C1 controls, DEL, and the line and paragraph separators. */
bool isControlCharacter (juce::juce_wchar c) noexcept;

/** A text from the server made fit to show: control characters become spaces, the ends are
    trimmed and at most kMaxServerTextLength characters stay. Empty when it contains any of the
    non-empty `secrets`, so a server that echoes a secret or a token cannot put it on screen. */
juce::String serverText (const juce::String& raw, const juce::StringArray& secrets);

/** The user text for a failed request from its status (0: no response) and reply body: the
    status's text, then ": " and the reply's detail ("detail", "error_description", "error" or
    "message", cleaned by serverText) when it has one. */
juce::String errorMessage (int status, const juce::String& body, const juce::StringArray& secrets = {});

/** Whether a token may go into a request header: not empty, and no control character (CR or LF
    would start a header line of the server's choosing). */
bool isHeaderSafe (const juce::String& token);
} // namespace zuv::beatport
