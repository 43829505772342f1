/*
 * Checks how a network status becomes the button's text, on state, warning flag and tooltip, and
 * that a status read from a session that is off carries no counts. The table feeds hand-written
 * statuses to LinkButtonView::of, so it needs no running session; the last test goes through
 * LinkStatus::read instead.
 */
#include "ui/LinkButtonView.h"

#include "sync/LinkSync.h"

#include <gtest/gtest.h>

using zuv::LinkButtonView;
using zuv::LinkStatus;

namespace
{
// Goes through CharPointer_UTF8 because juce::String's plain char constructor expects ASCII.
const juce::String kDot = juce::String (juce::CharPointer_UTF8 ("\xc2\xb7"));
const juce::String kBlocked = "If another computer lists this one but nothing syncs, this computer is blocking Link";
const juce::String kOneWay = "It is on the network, but the two computers only reach each other one way";
} // namespace

TEST (LinkButtonView, TextToggleColourAndTooltipPerNetworkState)
{
    const auto help = LinkButtonView::helpText();
    struct Case
    {
        const char* what;
        LinkStatus status;
        juce::String text;
        bool warning;
        juce::String tooltip; ///< what follows the help text
    };
    // The off row carries counts and names, and none of them may reach the text, the warning or
    // the tooltip. A ! in the text goes with warning, and a count of 0 is left out.
    const Case cases[] = {
        { "off", { false, 3, 1, { "Ada" }, { "Bo" }, {} }, "Link", false, "" },
        { "on, nobody heard", { true, 0, 0, {}, {}, {} }, "Link", false, "\n\nNo other apps found yet\n" + kBlocked },
        { "on, one unreachable, none in sync",
          { true, 0, 1, {}, { "Halvoria (studio)" }, {} },
          "Link " + kDot + " !",
          true,
          "\n\nNot in sync with any app yet\n\nNo reply from: Halvoria (studio). " + kOneWay },
        { "on, two in sync, one unreachable",
          { true, 2, 1, { "Quibe (a)", "Halvoria (b)" }, { "Quibe (c)" }, {} },
          "Link " + kDot + " 2 !",
          true,
          "\n\nConnected: Quibe (a), Halvoria (b)\n\nNo reply from: Quibe (c). " + kOneWay },
        { "on, two in sync",
          { true, 2, 0, { "Quibe (a)", "Halvoria (b)" }, {}, {} },
          "Link " + kDot + " 2",
          false,
          "\n\nConnected: Quibe (a), Halvoria (b)" },
        { "names in UTF-8",
          { true, 1, 0, { "Quibe (K\xc3\xb6ln)" }, {}, {} },
          "Link " + kDot + " 1",
          false,
          "\n\nConnected: Quibe (K" + juce::String (juce::CharPointer_UTF8 ("\xc3\xb6")) + "ln)" },
    };

    for (const auto& c : cases)
    {
        const auto view = LinkButtonView::of (c.status);
        EXPECT_EQ (view.text, c.text) << c.what;
        EXPECT_EQ (view.on, c.status.on) << c.what;
        EXPECT_EQ (view.warning, c.warning) << c.what;
        EXPECT_TRUE (view.tooltip.startsWith (help)) << c.what;
        const auto rest = view.tooltip.substring (help.length());
        // kBlocked and kOneWay hold only the opening of their passages, so rows ending in one are
        // matched as a prefix; the others must match to the last character.
        if (juce::String (c.tooltip).endsWith (kOneWay) || juce::String (c.tooltip).endsWith (kBlocked))
            EXPECT_TRUE (rest.startsWith (c.tooltip)) << c.what << ": " << rest;
        else
            EXPECT_EQ (rest, c.tooltip) << c.what;
    }
}

TEST (LinkButtonView, ReadsTheHolderOnlyWhileOn)
{
    zuv::LinkSync link ("studio");
    // Sets a count that a read must ignore while the session is off.
    link.session->peerCount = 4;
    const auto off = LinkStatus::read (link);
    EXPECT_FALSE (off.on);
    EXPECT_EQ (off.peers, 0) << "counts belong to a running session";
}
