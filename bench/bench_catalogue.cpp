// Times the reading of a search reply as the client does it (the nesting and number guard, the
// framework's JSON reader, then the tracks out of the parsed value) against the framework's JSON
// reader alone, on a generated reply of about 1 MB (2,000 tracks). The guard and the track
// reading should add at most half of what parsing costs: ratio <= 1.5.
#include "catalogue/GuardedJson.h"
#include "catalogue/ReplyReading.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int kTracks = 2000;
constexpr int kRounds = 25;

juce::String generateReply()
{
    juce::String json;
    json.preallocateBytes (1'200'000);
    json << "{\"count\":" << kTracks << ",\"page\":\"1/40\",\"per_page\":50,\"results\":[";

    for (int i = 0; i < kTracks; ++i)
    {
        if (i > 0)
            json << ",";

        const auto n = juce::String (i);
        json << "{\"id\":" << (17'000'000 + i) << ",\"name\":\"Track Title " << n << "\",\"mix_name\":\"Extended Mix\","
             << "\"artists\":[{\"id\":" << (1000 + i % 97) << ",\"name\":\"Artist " << juce::String (i % 97)
             << "\"},{\"id\":" << (2000 + i % 13) << ",\"name\":\"Featured " << juce::String (i % 13) << "\"}],"
             << "\"remixers\":[{\"id\":" << (3000 + i % 7) << ",\"name\":\"Remixer " << juce::String (i % 7) << "\"}],"
             << "\"bpm\":" << (118 + i % 20) << ",\"key\":{\"id\":" << (i % 24) << ",\"name\":\"A Minor\"},"
             << "\"genre\":{\"id\":6,\"name\":\"Techno\"},"
             << "\"release\":{\"id\":" << (400'000 + i) << ",\"name\":\"Release " << n << " EP\","
             << "\"label\":{\"id\":77,\"name\":\"Some Label\"},"
             << "\"image\":{\"uri\":\"https://img.example/1400/" << n << ".jpg\"}},"
             << "\"sample_url\":\"https://samples.example/" << n
             << ".LOFI.mp3?Expires=1700000000&Signature=abc%2Bxyz&Key-Pair-Id=K1\","
             << "\"sample_start_ms\":" << (60'000 + i) << ",\"sample_end_ms\":" << (180'000 + i)
             << ",\"length_ms\":" << (300'000 + i) << "}";
    }

    return json << "]}";
}

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main()
{
    // Nothing here touches files, but no benchmark may see the real user folders.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quibe-bench-catalogue-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    const auto reply = generateReply();
    std::vector<double> parseMs, readMs;
    size_t tracksRead = 0;

    // Alternate the two so that both see the same state of caches and clock.
    for (int round = 0; round < kRounds; ++round)
    {
        auto start = std::chrono::steady_clock::now();
        const auto parsed = juce::JSON::parse (reply);
        parseMs.push_back (msSince (start));
        if (! parsed.isObject())
            std::fprintf (stderr, "the generated reply did not parse\n");

        start = std::chrono::steady_clock::now();
        const auto tracks = zuv::beatport::readTracks (zuv::beatport::parseJson (reply));
        readMs.push_back (msSince (start));
        tracksRead = tracks.size();
    }

    const auto parse = median (parseMs);
    const auto read = median (readMs);
    std::printf ("reply: %d bytes, %zu of %d tracks read; median of %d rounds\n", reply.getNumBytesAsUTF8(), tracksRead, kTracks,
                 kRounds);
    std::printf ("JSON::parse alone %.2f ms; guard + parse + tracks %.2f ms (target: at most 1.5 times)\n", parse, read);
    std::printf ("catalogue: parse_ms=%.2f read_ms=%.2f ratio=%.2f\n", parse, read, read / parse);

    home.deleteRecursively();
    return tracksRead == (size_t) kTracks ? 0 : 1;
}
