#include "control/MidiMapper.h"

namespace zuv
{
MidiMapper::MidiMapper (juce::AudioProcessorValueTreeState& tree, ActionCallback onAction)
    : parameters (tree), actionCallback (std::move (onAction))
{
    learnBuffer.ensureSize (12296);
    startTimer (5);
}

MidiMapper::~MidiMapper()
{
    stopTimer();
}

void MidiMapper::processMidi (const juce::MidiBuffer&) noexcept
{
}

void MidiMapper::timerCallback()
{
    const auto scope = actionFifo.read (actionFifo.getNumReady());

    auto hand = [this] (int start, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto& e = actionEvents[(size_t) (start + i)];
            if (actionCallback)
                actionCallback (e.action, e.deck, e.pressed);
        }
    };

    hand (scope.startIndex1, scope.blockSize1);
    hand (scope.startIndex2, scope.blockSize2);
}
} // namespace zuv
