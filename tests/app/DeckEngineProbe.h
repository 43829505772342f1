#pragma once

#include "engine/DeckEngine.h"

#include <vector>

namespace zuv
{
/** Takes the commands waiting in an engine's queue, in order, as the audio thread would. For
    tests only, and only while no audio thread runs the engine. */
struct DeckEngineProbe
{
    static std::vector<DeckEngine::Command> drain (DeckEngine& engine)
    {
        std::vector<DeckEngine::Command> out;
        const auto scope = engine.commandFifo.read (engine.commandFifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            out.push_back (engine.commands[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            out.push_back (engine.commands[(size_t) (scope.startIndex2 + i)]);
        return out;
    }
};
} // namespace zuv
