#include "ui/MixerPanel.h"

#include "app/QuibeProcessor.h"
#include "ui/Colours.h"
#include "ui/LabelFont.h"

namespace zuv
{
MixerPanel::Channel::Channel (QuibeProcessor&, int)
{
}

MixerPanel::MixerPanel (QuibeProcessor& p)
    : processor (p)
{
    for (int d = 0; d < 2; ++d)
    {
        channels[(size_t) d] = std::make_unique<Channel> (processor, d);
        addAndMakeVisible (channels[(size_t) d]->meter);
    }
    addAndMakeVisible (masterMeter);
    addChildComponent (limiterLabel);

    masterMeter.stereo = true;
    limiterLabel.setFont (labelFont (9.5f));
    limiterLabel.setJustificationType (juce::Justification::centred);
    limiterLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFFFB347));
    limiterLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xE0101418));
}

void MixerPanel::resized()
{
    // The full panel's geometry, reduced to the meters: strips at both sides, the master column
    // between them, the crossfader row at the bottom.
    auto inner = getLocalBounds().reduced (6);
    inner.removeFromBottom (juce::jmin (inner.getHeight(), 40));
    inner.removeFromTop (juce::jmin (inner.getHeight(), 20));

    const int stripW = (inner.getWidth() - 84) / 2;
    const int wa = juce::jmin (inner.getWidth(), stripW);
    const int wb = juce::jmin (stripW, inner.getWidth() - wa);
    const int rowH = getHeight() < 436 ? 44 : juce::jmin ((getHeight() - 216) / 5, 50);

    auto stripBody = [&] (juce::Rectangle<int> strip)
    {
        strip.removeFromTop (juce::jmin (strip.getHeight(), 5 * rowH + 4 + 26 + 4));
        return strip.reduced (0, 4);
    };
    const auto stripA = stripBody (inner.withWidth (wa));
    const auto stripB = stripBody (inner.withTrimmedLeft (inner.getWidth() - wb));
    channels[0]->meter.setBounds (stripA.withTrimmedLeft (juce::jmax (0, stripA.getWidth() - 10)));
    channels[1]->meter.setBounds (stripB.withWidth (juce::jmin (10, stripB.getWidth())));

    auto centre = inner.withTrimmedLeft (wa + 4).withWidth (juce::jmax (inner.getWidth() - wa - wb - 8, 0));
    centre.removeFromTop (juce::jmin (centre.getHeight(), 62 + 4 + 58 + 58 + 8 + 26 + 8));
    masterMeter.setBounds (centre.withSizeKeepingCentre (juce::jmin (22, centre.getWidth()), centre.getHeight()));
    limiterLabel.setBounds (centre.withTrimmedTop (juce::jmax (0, centre.getHeight() - 14)));
}

void MixerPanel::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.setColour (colours::panel);
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (W - 1, 0), (float) juce::jmax (H - 1, 0), 3.0f);

    const int letterW = (W - 90) / 2;
    g.setFont (labelFont (16.0f));
    g.setColour (colours::deckA);
    g.drawText ("A", juce::Rectangle<int> (0, 6, letterW, 18), juce::Justification::centred, false);
    g.setColour (colours::deckB);
    g.drawText ("B", juce::Rectangle<int> (W - letterW, 6, letterW, 18), juce::Justification::centred, false);
}
} // namespace zuv
