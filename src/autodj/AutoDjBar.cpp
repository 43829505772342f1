/*
 * Lets the user run the Auto DJ and mirrors what it does. Clicks and box changes go straight to
 * processor.autoDj; the way back is refresh, which reads the planner's state and sets the buttons,
 * the playlist box and the status text. Both refresh and toggle compare the collection's change
 * counter with seenCollectionChange and call rebuildPlaylists when it moved, so a click works on
 * the current list. Box ids carry the values: a playlist's index plus one, the number of bars, or
 * the order or style plus one. wasRunning lets refresh tell a set that has just ended from one
 * that was already off.
 */
#include "autodj/AutoDjBar.h"

#include "app/QuibeProcessor.h"
#include "autodj/AutoDjBarLayout.h"
#include "autodj/AutoDjStatus.h"
#include "control/Actions.h"
#include "control/MidiLearn.h"
#include "control/MidiMapper.h"
#include "ui/Colours.h"

namespace zuv
{
namespace
{
/** The dark text on a lit button: the palette's background. */
const juce::Colour kDarkText { 0xFF111213 };

/** How a playlist shows in the box. The box cannot hold an empty text, and a playlist read from a
    file may have an empty name; it is still there to be played. */
juce::String playlistText (const Playlist& list, size_t index)
{
    // Trimmed only for the test, so a name keeps its own spaces; a name of blanks at index 2 shows
    // as "Playlist 3".
    const auto name = list.name.trim();
    return name.isNotEmpty() ? list.name : "Playlist " + juce::String (index + 1);
}

void setEnabledIfDiffers (juce::Component& c, bool enabled)
{
    // refresh comes here on each call, so a component already in the wanted state is left
    // untouched.
    if (c.isEnabled() != enabled)
        c.setEnabled (enabled);
}
} // namespace

//==============================================================================
AutoDjBar::StatusText::StatusText()
{
    setWantsKeyboardFocus (false);
}

void AutoDjBar::StatusText::setText (const juce::String& newText)
{
    // refresh passes the text each time it runs during a set; stopping here saves a repaint while
    // the words stay the same.
    if (newText == text)
        return;

    text = newText;
    setTooltip (text.replace ("\n", "  /  "));
    repaint();
}

void AutoDjBar::StatusText::paint (juce::Graphics& g)
{
    juce::StringArray lines;
    // Blank lines are dropped, so a "Next: " text whose details are still empty counts as one line
    // and is centred.
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty())
            lines.add (line);
    if (lines.isEmpty())
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    const int n = lines.size();
    // One or two lines take half the height each, three or more share it equally. At 32 px high a
    // single line is 16 px tall and starts at y = 8; two start at 0 and 16.
    const float lineHeight = n < 3 ? h / 2.0f : h / (float) n;
    float y = n == 1 ? (h - lineHeight) / 2.0f : 0.0f;

    g.setColour (colours::textDim.brighter (0.3f));
    g.setFont (juce::Font (11.5f));
    for (const auto& line : lines)
    {
        g.drawText (line, juce::Rectangle<float> (2.0f, y, juce::jmax (0.0f, w - 4.0f), lineHeight),
                    juce::Justification::centredLeft, true);
        y += lineHeight;
    }
}

//==============================================================================
AutoDjBar::AutoDjBar (QuibeProcessor& p)
    : processor (p)
{
    const auto& dj = processor.autoDj;

    for (auto* button : { &autoDjButton, &skipButton })
    {
        button->setColour (juce::TextButton::buttonOnColourId, colours::glow);
        button->setColour (juce::TextButton::textColourOnId, kDarkText);
        button->setColour (juce::TextButton::textColourOffId, colours::text);
        button->setWantsKeyboardFocus (false);
    }

    // The button shows whether a set runs, which only refresh knows: a start that fails must
    // never show it on.
    autoDjButton.setClickingTogglesState (false);
    autoDjButton.setToggleable (true);
    autoDjButton.setTooltip ("Auto DJ: plays the playlist and mixes each track into the next");
    autoDjButton.onClick = [this] { toggle(); };
    addAndMakeVisible (autoDjButton);

    skipButton.setTooltip ("Mix into the next track now (at the next 4 bars)");
    skipButton.onClick = [this] { skipClicked(); };
    addAndMakeVisible (skipButton);

    playlistBox.setTextWhenNothingSelected ("Playlist");
    playlistBox.setTextWhenNoChoicesAvailable ("No playlists");
    playlistBox.setTooltip ("The playlist Auto DJ plays");

    // Each id is the number of bars itself, so it goes to setMixBars and start unconverted; both
    // snap to these same three lengths.
    lengthBox.addItem ("8 BARS", 8);
    lengthBox.addItem ("16 BARS", 16);
    lengthBox.addItem ("32 BARS", 32);
    lengthBox.setSelectedId (dj.mixBars, juce::dontSendNotification);
    lengthBox.setTooltip ("How long each mix takes");
    lengthBox.onChange = [this] { processor.autoDj.setMixBars (lengthBox.getSelectedId()); };

    orderBox.addItem ("IN ORDER", 1);
    orderBox.addItem ("SMART", 2);
    orderBox.addSectionHeading ("SMART + SET FLOW");
    orderBox.addItem ("WARM-UP", 3);
    orderBox.addItem ("JOURNEY", 4);
    orderBox.addItem ("PEAK TIME", 5);
    // A combo box id of 0 means nothing is selected, so the ids are the order plus one: order 0
    // selects IN ORDER, and picking JOURNEY (4) sets order 3.
    orderBox.setSelectedId (dj.order + 1, juce::dontSendNotification);
    orderBox.setTooltip ("IN ORDER: the playlist's order. SMART: next the track that mixes best with the playing one "
                         "(key, BPM). WARM-UP / JOURNEY / PEAK TIME: SMART, and the energy follows a shape through the "
                         "set (rising / up to a peak and down a little / the most driving first)");
    orderBox.onChange = [this]
    {
        if (const int id = orderBox.getSelectedId(); id >= 1)
            processor.autoDj.setOrder (id - 1);
    };

    // The ids follow the style values, not the menu's order: AUTO MIX comes first but has id 5,
    // which sets style 4.
    styleBox.addItem ("AUTO MIX", 5);
    styleBox.addItem ("BASS SWAP", 1);
    styleBox.addItem ("FILTER", 2);
    styleBox.addItem ("ECHO OUT", 3);
    styleBox.addItem ("CUT", 4);
    styleBox.setSelectedId (dj.style + 1, juce::dontSendNotification);
    styleBox.setTooltip ("How to mix: AUTO MIX chooses per mix (key / BPM match). BASS SWAP and FILTER blend over the "
                         "mix length; ECHO OUT and CUT change on the phrase");
    styleBox.onChange = [this]
    {
        if (const int id = styleBox.getSelectedId(); id >= 1)
            processor.autoDj.setStyle (id - 1);
    };

    for (auto* box : { &playlistBox, &lengthBox, &orderBox, &styleBox })
    {
        box->setWantsKeyboardFocus (false);
        addAndMakeVisible (*box);
    }
    addAndMakeVisible (status);

    tagLearnable (autoDjButton, MidiMapper::actionTarget (Action::autoDj, -1), MidiMapper::Trigger);
    tagLearnable (skipButton, MidiMapper::actionTarget (Action::autoDjSkip, -1), MidiMapper::Trigger);

    // Noted before the first fill, so the refresh below finds the counter unchanged and does not
    // rebuild again.
    seenCollectionChange = processor.collection.getChangeCounter();
    rebuildPlaylists();
    refresh();
}

AutoDjBar::~AutoDjBar() = default;

//==============================================================================
void AutoDjBar::rebuildPlaylists()
{
    const auto& dj = processor.autoDj;
    const auto& lists = processor.collection.playlists;
    const int count = (int) lists.size();

    // Refilled only when the names changed: a collection that changes for other reasons (an
    // analysis, a play count) leaves the box as it is.
    bool same = playlistBox.getNumItems() == count;
    for (int i = 0; same && i < count; ++i)
        same = playlistBox.getItemId (i) == i + 1 && playlistBox.getItemText (i) == playlistText (lists[(size_t) i], (size_t) i);

    // Read before the box is cleared, as clearing drops the selection. What is kept is a position,
    // not a name.
    int selected = playlistBox.getSelectedId();
    if (! same)
    {
        playlistBox.clear (juce::dontSendNotification);
        for (int i = 0; i < count; ++i)
            playlistBox.addItem (playlistText (lists[(size_t) i], (size_t) i), i + 1);
    }

    // A running set overrides the kept selection: index 2 in the planner is id 3 in the box.
    if (dj.state != AutoDj::Off)
        selected = dj.playlist + 1;
    // With id 3 selected and only two playlists left, the first is taken; with none left, 0 stands
    // for no selection.
    if (selected < 1 || selected > count)
        selected = count > 0 ? 1 : 0;

    if (selected == 0)
    {
        if (playlistBox.getSelectedId() != 0)
            playlistBox.setSelectedItemIndex (-1, juce::dontSendNotification);
    }
    else if (playlistBox.getSelectedId() != selected)
    {
        playlistBox.setSelectedId (selected, juce::dontSendNotification);
    }
}

void AutoDjBar::refresh()
{
    const auto& dj = processor.autoDj;

    if (const int change = processor.collection.getChangeCounter(); change != seenCollectionChange)
    {
        seenCollectionChange = change;
        rebuildPlaylists();
    }

    const bool running = dj.state != AutoDj::Off;
    // The planner can end a set by itself, at the end of the last track for example, so the button
    // follows its state and not the clicks.
    if (autoDjButton.getToggleState() != running)
        autoDjButton.setToggleState (running, juce::dontSendNotification);

    if (running)
    {
        // AutoDj::skip does nothing outside Playing, so SKIP is disabled while a set starts, mixes
        // or plays its last track.
        setEnabledIfDiffers (skipButton, dj.state == AutoDj::Playing);
        // The box has no onChange: toggle reads its choice when a set starts, so it is locked
        // until the set ends.
        setEnabledIfDiffers (playlistBox, false);
        status.setText (AutoDjStatus::read (processor).text());
    }
    else
    {
        setEnabledIfDiffers (skipButton, false);
        setEnabledIfDiffers (playlistBox, true);
        // Once, so that what toggle said stays on screen while the Auto DJ is off.
        if (wasRunning)
            status.setText ({});
    }
    // Updated last, since the branch above needs the value from the previous refresh.
    wasRunning = running;
}

void AutoDjBar::toggle()
{
    auto& dj = processor.autoDj;

    if (dj.state != AutoDj::Off)
    {
        dj.stop();
        refresh();
        return;
    }

    // A playlist made since the last refresh counts already.
    if (const int change = processor.collection.getChangeCounter(); change != seenCollectionChange)
    {
        seenCollectionChange = change;
        rebuildPlaylists();
    }

    const int id = playlistBox.getSelectedId();
    // rebuildPlaylists selects the first playlist when there is one, so an id below 1 means there
    // are none.
    if (id < 1)
    {
        status.setText ("Make a playlist first");
        return;
    }

    dj.start (id - 1, lengthBox.getSelectedId());
    // start leaves the state Off when the list is gone or empty, or when no first entry can be
    // chosen. The refresh below leaves this text alone as long as the previous refresh saw no set
    // either.
    if (dj.state == AutoDj::Off)
        status.setText ("The playlist is empty");
    refresh();
}

void AutoDjBar::skipClicked()
{
    // The planner acts only while a track plays with the next one ready.
    processor.autoDj.skip();
}

void AutoDjBar::resized()
{
    const auto l = AutoDjBarLayout::of (getWidth(), getHeight());
    autoDjButton.setBounds (l.autoDjButton);
    playlistBox.setBounds (l.playlistBox);
    lengthBox.setBounds (l.lengthBox);
    orderBox.setBounds (l.orderBox);
    styleBox.setBounds (l.styleBox);
    skipButton.setBounds (l.skipButton);
    status.setBounds (l.status);
}
} // namespace zuv
