// Feeds arbitrary saved-state blobs to the processor's restore. An input whose first byte is
// 'X' is taken as XML text and wrapped in a well-formed header first, so the fuzzer can also
// reach the element handling without having to find the magic and the length field itself.
#include "app/QuibeProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Both live until the process ends and are never destroyed: libFuzzer leaves through exit(),
// after the framework's own statics may already be gone.
juce::ScopedJuceInitialiser_GUI* juceRuntime = nullptr;
QuibeProcessor* processor = nullptr;

/** The processor reads and writes its support folder under HOME: keep it away from the user's. */
void isolateHome()
{
    char pattern[] = "/tmp/quibe-fuzz-home.XXXXXX";
    if (const char* folder = ::mkdtemp (pattern))
    {
        const std::string home (folder);
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    }
    else
    {
        std::abort();
    }
}

std::vector<uint8_t> wrapXml (const uint8_t* text, size_t size)
{
    std::vector<uint8_t> block (8 + size + 1, 0);
    const uint32_t magic = 0x21324356u, length = (uint32_t) size;
    for (int i = 0; i < 4; ++i)
    {
        block[(size_t) i] = (uint8_t) (magic >> (8 * i));
        block[(size_t) (4 + i)] = (uint8_t) (length >> (8 * i));
    }
    std::copy (text, text + size, block.begin() + 8);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    isolateHome();
    juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    processor = new QuibeProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    if (size > 0 && data[0] == 'X')
    {
        const auto block = wrapXml (data + 1, size - 1);
        processor->setStateInformation (block.data(), (int) block.size());
    }
    else
    {
        processor->setStateInformation (data, (int) size);
    }

    // What was restored must save again and every parameter must hold a usable value.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    if (saved.getSize() < 9)
        std::abort();

    for (auto* param : processor->getParameters())
        if (! std::isfinite (param->getValue()))
            std::abort();

    // A restored "link" starts the sync session; stop it so inputs do not pile up sessions.
    if (processor->linkSync.enabled.load())
        processor->setLinkEnabled (false);

    return 0;
}
