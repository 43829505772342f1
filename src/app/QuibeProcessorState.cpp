#include "app/QuibeProcessor.h"

void QuibeProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void QuibeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    if (xml->hasTagName ("QuibeState") || xml->hasTagName ("GlimmoraState"))
    {
        xml->setTagName ("QuibeState");
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
    }
}
