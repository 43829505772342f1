#include "ui/DeckPanel.h"

#include "app/QuibeProcessor.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"

namespace zuv
{
DeckPanel::DeckPanel (QuibeProcessor& p, int d)
    : processor (p)
    , deck (d)
{
    juce::ignoreUnused (processor);
}

void DeckPanel::refresh()
{
    ++refreshCount;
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
