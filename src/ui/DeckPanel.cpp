#include "ui/DeckPanel.h"

#include "app/QuibeProcessor.h"
#include "ui/Colours.h"
#include "ui/DeckPanelLayout.h"
#include "ui/LabelFont.h"

namespace zuv
{
DeckPanel::DeckPanel (QuibeProcessor& p, int d)
    : scrollingView (p, d)
    , overviewView (p, d)
    , processor (p)
    , deck (d)
{
    addAndMakeVisible (scrollingView);
    addAndMakeVisible (overviewView);
}

void DeckPanel::refresh()
{
    ++refreshCount;
    scrollingView.repaint();
    overviewView.repaint();
}

void DeckPanel::resized()
{
    const auto l = DeckPanelLayout::of (getWidth(), getHeight());
    scrollingView.setBounds (l.scrollingView);
    overviewView.setBounds (l.overviewView);
}

void DeckPanel::paint (juce::Graphics& g)
{
    g.setColour (colours::panel);
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0), 3.0f);

    g.setColour (deck == 0 ? colours::deckA : colours::deckB);
    g.setFont (labelFont (16.0f));
    g.drawText (deck == 0 ? "A" : "B", juce::Rectangle<int> (10, 6, 20, 20), juce::Justification::centred, false);
}
} // namespace zuv
