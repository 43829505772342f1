#include "sync/LinkSync.h"

#include <juce_core/juce_core.h>

namespace zuv
{
LinkSync::LinkSync() : LinkSync (juce::SystemStats::getComputerName().toStdString()) {}

LinkSync::LinkSync (const std::string& computerName)
{
    brq::Session::Config config;
    config.name = nodeName (computerName);
    config.tempo = 120.0;
    config.port = 20850;
    config.group = "239.255.66.82";
    session = std::make_unique<brq::Session> (std::move (config));
}

LinkSync::~LinkSync()
{
    enabled.store (false);
    if (session != nullptr)
        session->stop();
    session.reset();
}

std::string LinkSync::nodeName (const std::string& computerName)
{
    std::string name = "Quibe (" + computerName + ")";
    if (name.size() <= (size_t) kMaxNameBytes)
        return name;

    // Back up over UTF-8 continuation bytes (10xxxxxx) so no character is split.
    size_t cut = (size_t) kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char> (name[cut]) & 0xC0u) == 0x80u)
        --cut;

    name.resize (cut);
    return name;
}
} // namespace zuv
