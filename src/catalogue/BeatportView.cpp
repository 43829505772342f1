#include "catalogue/BeatportView.h"

#include "ui/Colours.h"

namespace zuv
{
BeatportView::BeatportView (QuibeProcessor& p)
    : processor (p)
{
    juce::ignoreUnused (processor);
    setVisible (false);
}

void BeatportView::activate()
{
    activated = true;
    ++activationCount;
}

void BeatportView::search (const juce::String& query)
{
    activate();
    lastQuery = query.trim();
}

void BeatportView::loadSelected (int deck)
{
    loadRequests.push_back (deck);
}

void BeatportView::paint (juce::Graphics& g)
{
    g.fillAll (colours::background);
}
} // namespace zuv
