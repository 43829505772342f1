#include "ui/QuibeEditor.h"

#include "app/QuibeProcessor.h"
#include "ui/Colours.h"

QuibeEditor::QuibeEditor (QuibeProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
{
    setResizable (true, true);
    setResizeLimits (1280, 800, 2560, 1600);
    setSize (1500, 900);
    setWantsKeyboardFocus (true);
}

QuibeEditor::~QuibeEditor() = default;

void QuibeEditor::paint (juce::Graphics& g)
{
    g.fillAll (zuv::colours::background);
}

void QuibeEditor::resized()
{
}
