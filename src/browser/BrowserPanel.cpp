#include "browser/BrowserPanel.h"

#include "app/QuibeProcessor.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"

namespace zuv
{
BrowserPanel::BrowserPanel (QuibeProcessor& p)
    : processor (p)
{
    juce::ignoreUnused (processor);
}

void BrowserPanel::refresh()
{
    ++refreshCount;
}

void BrowserPanel::loadSelected (int deck)
{
    note ("loadSelected " + juce::String (deck));
}

void BrowserPanel::moveSelection (int delta)
{
    note ("moveSelection " + juce::String (delta));
}

void BrowserPanel::note (const juce::String& request)
{
    requests.add (request);
    if (requests.size() > 32)
        requests.remove (0);
}

void BrowserPanel::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.setColour (colours::panel);
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (W - 1, 0), (float) juce::jmax (H - 1, 0), 3.0f);

    g.setColour (colours::textDim);
    g.setFont (labelFont (11.0f));
    g.drawText ("TRACK COLLECTION", juce::Rectangle<int> (12, 8, juce::jmax (W - 24, 0), 18), juce::Justification::centredLeft,
                true);
}
} // namespace zuv
