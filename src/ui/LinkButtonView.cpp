/*
 * Turns the state of the Link session into the text, warning flag and tooltip of the toggle, in
 * two steps. LinkStatus::read copies what it needs out of the holder, and LinkButtonView::of works
 * from that copy alone, so it never touches the session. The last error travels in the status but
 * does not appear in the view.
 */
#include "ui/LinkButtonView.h"

#include "sync/LinkSync.h"

namespace zuv
{
namespace
{
juce::String joined (const std::vector<std::string>& names)
{
    juce::StringArray texts;
    // The names are UTF-8 bytes, so they are decoded explicitly with their byte length; a plain
    // String made from a char pointer expects ASCII.
    for (const auto& name : names)
        texts.add (juce::String::fromUTF8 (name.c_str(), (int) name.size()));
    return texts.joinIntoString (", ");
}

const char* const kOneWayAdvice =
    "It is on the network, but the two computers only reach each other one way, so they can't sync. On the computer that "
    "doesn't show this one, allow the app through the firewall (Windows: Private and Public networks; Mac: System Settings > "
    "Network > Firewall) and, on a Mac, turn it on in System Settings > Privacy & Security > Local Network. Then restart it.";

const char* const kBlockedAdvice =
    "\nIf another computer lists this one but nothing syncs, this computer is blocking Link: allow Quibe through the firewall "
    "and, on a Mac, turn it on in System Settings > Privacy & Security > Local Network, then restart Quibe.";
} // namespace

LinkStatus LinkStatus::read (const LinkSync& link)
{
    LinkStatus status;
    // The flag is loaded once and the copy decides the rest, so a toggle during the read cannot
    // mix two states.
    status.on = link.enabled.load();
    // Without a session the status can still say on, with zero counts and no names.
    if (link.session == nullptr)
        return status;

    if (status.on)
    {
        status.peers = link.session->peerCount.load();
        status.unreachable = link.session->unreachableCount.load();
        status.peerNames = link.session->peerNames();
        status.unreachableNames = link.session->unreachableNames();
    }
    // Read outside the block above, so the error is available while Link is off as well.
    status.lastError = link.session->lastError();
    return status;
}

juce::String LinkButtonView::helpText()
{
    return "Link: share tempo and bars with Halvoria / Quibe on other computers in the same network. Decks with SYNC and the "
           "MASTER deck follow it; the MASTER deck's tempo fader sets the tempo. If the beats are a little apart, nudge Link "
           "TIMING in SETTINGS (gear).";
}

LinkButtonView LinkButtonView::of (const LinkStatus& status)
{
    LinkButtonView view;
    view.on = status.on;

    // Counts in a status that is off are ignored, so the text is then just the plain word.
    const int peers = status.on ? status.peers : 0;
    const bool unreachable = status.on && status.unreachable > 0;

    view.text = "Link";
    if (peers > 0 || unreachable)
    {
        view.text << juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
        if (peers > 0)
            view.text << peers;
        // Two peers and one unreachable application end the text in "2 !"; with no peers the mark
        // stands alone after the separator.
        if (unreachable)
            view.text << (peers > 0 ? " !" : "!");
    }
    view.warning = unreachable;

    view.tooltip = helpText();
    if (status.on)
    {
        view.tooltip << "\n\n";
        // The tooltip goes by the name lists, whereas the text above goes by the counts.
        if (! status.peerNames.empty())
            view.tooltip << "Connected: " << joined (status.peerNames);
        else
            view.tooltip << (status.unreachableNames.empty() ? "No other apps found yet" : "Not in sync with any app yet");

        // At most one piece of advice is added. The one-way advice wins whenever a name is
        // unreachable, even beside connected peers; the other appears only when both lists are
        // empty.
        if (! status.unreachableNames.empty())
            view.tooltip << "\n\nNo reply from: " << joined (status.unreachableNames) << ". " << kOneWayAdvice;
        else if (status.peerNames.empty())
            view.tooltip << kBlockedAdvice;
    }
    return view;
}
} // namespace zuv
