#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuibeProcessor;

/** The processor's editor: the one component that fills the main window. [message thread] */
class QuibeEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuibeEditor (QuibeProcessor& processor);
    ~QuibeEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    QuibeProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuibeEditor)
};
