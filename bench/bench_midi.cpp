// Cost of matching one MIDI message on the audio thread, for three kinds of message: unmapped
// ones, ones mapped to an action (queued for the message thread) and ones mapped to a
// parameter (set through the host-notifying setter, with no editor attached). For scale it
// also times a bare walk over the same buffer, which is the floor any matching has to pay.
// Target: under 1 microsecond per parameter message.
#include "BenchSupport.h"
#include "app/QuibeProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace
{
constexpr int kMessagesPerBlock = 128;
constexpr int kBlocksPerRun = 2000;
constexpr int kRuns = 7;

juce::MidiBuffer makeBlock (int status, int firstNumber, int numbers)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < kMessagesPerBlock; ++i)
    {
        const auto n = (juce::uint8) (firstNumber + i % numbers);
        const auto v = (juce::uint8) ((i * 37) % 128);
        const juce::uint8 bytes[3] { (juce::uint8) status, n, v };
        midi.addEvent (bytes, 3, i);
    }
    return midi;
}

/** Best of several runs, in nanoseconds per message; between blocks runs the untimed step. */
double timePerMessage (const std::function<void()>& block, const std::function<void()>& between)
{
    double best = 1.0e30;
    for (int run = 0; run < kRuns; ++run)
    {
        std::chrono::nanoseconds total { 0 };
        for (int b = 0; b < kBlocksPerRun; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            block();
            total += std::chrono::steady_clock::now() - start;
            between();
        }
        best = std::min (best, (double) total.count() / (double) (kBlocksPerRun * kMessagesPerBlock));
    }
    return best;
}
} // namespace

int main()
{
    zuv::bench::isolateHome ("midi");
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    auto processor = std::make_unique<QuibeProcessor>();
    auto& mapper = processor->midiMap;

    // A realistic controller layout: faders and knobs on channel 1 controllers, transport and
    // loop buttons as notes on channel 2. Channel 5 carries nothing.
    const char* params[] = { "xfader",   "fader_a", "fader_b", "gain_a",   "gain_b",   "eqHigh_a", "eqMid_a", "eqLow_a",
                             "eqHigh_b", "eqMid_b", "eqLow_b", "filter_a", "filter_b", "tempo_a",  "tempo_b", "fxAmount_a" };
    for (int i = 0; i < 16; ++i)
        mapper.mappings.push_back ({ false, 1, i, params[i], zuv::MidiMapper::Direct, 0.0f });
    for (int i = 0; i < 16; ++i)
        mapper.mappings.push_back (
            { true, 2, 36 + i, zuv::MidiMapper::actionTarget (12 + i % 8, i / 8), zuv::MidiMapper::Trigger, 0.0f });
    mapper.rebuild();

    auto unmapped = makeBlock (0xB4, 0, 16);
    auto actions = makeBlock (0x91, 36, 16);
    auto paramsBlock = makeBlock (0xB0, 0, 16);

    int sink = 0;
    const double walkNs = timePerMessage (
        [&]
        {
            for (const auto m : paramsBlock)
                sink += m.data[1];
        },
        [] {});

    const double unmappedNs = timePerMessage ([&] { mapper.matchMidi (unmapped); }, [] {});
    // The timer's step, untimed: hands the queued actions to the dispatcher so the queue never fills.
    const double actionNs = timePerMessage ([&] { mapper.matchMidi (actions); }, [&] { mapper.service(); });
    const double paramNs = timePerMessage ([&] { mapper.matchMidi (paramsBlock); }, [] {});

    std::printf ("messages per block: %d, blocks per run: %d, best of %d runs\n", kMessagesPerBlock, kBlocksPerRun, kRuns);
    std::printf ("buffer walk only: %.1f ns/message (sink %d)\n", walkNs, sink & 1);
    std::printf ("unmapped:  %.1f ns/message (%.1fx the walk)\n", unmappedNs, unmappedNs / walkNs);
    std::printf ("action:    %.1f ns/message (%.1fx the walk)\n", actionNs, actionNs / walkNs);
    std::printf ("parameter: %.1f ns/message (%.1fx the walk), target < 1000 ns: %s\n", paramNs, paramNs / walkNs,
                 paramNs < 1000.0 ? "met" : "missed");
    std::printf ("midi: unmapped_ns=%.1f action_ns=%.1f param_ns=%.1f\n", unmappedNs, actionNs, paramNs);
    return 0;
}
