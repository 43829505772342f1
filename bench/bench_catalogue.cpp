// Times the reading of a search reply as the client does it (the nesting and number guard, the
// framework's JSON reader, then the tracks out of the parsed value) against the framework's JSON
// reader alone, on a generated reply of about 1 MB (2,000 tracks). The guard and the track
// reading should add at most half of what parsing costs: ratio <= 1.5.
//
// Then the preview cache: a request for a finished clip among 10,000 track folders, from
// fetchPreview until its callback runs on the message thread (median at most 2 ms), against the
// bare round trip of an empty job on a pool to the message thread; and the clip names of 10,000
// tracks against the framework's legal-file-name rule alone.
//
// Last, the catalogue view at the browser's size (1484 x 389) with 50 result rows while a preview
// plays: the whole view painted as the 15 Hz repaint timer has it painted, icons and progress bar
// included (median at most 2 ms), against the same view painted without rows.
#include "BenchSupport.h"
#include "app/QuibeProcessor.h"
#include "catalogue/BeatportClient.h"
#include "catalogue/BeatportView.h"
#include "catalogue/GuardedJson.h"
#include "catalogue/PreviewClips.h"
#include "catalogue/ReplyReading.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace juce
{
// The platform's single step of the message loop (juce_events on Linux), so the bench needs no
// modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using zuv::bench::median;
using zuv::bench::msSince;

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

constexpr int kClipFolders = 10'000;
constexpr int kHitRounds = 301;
constexpr int kNamedTracks = 10'000;

/** Runs the message loop until the flag is set; false after five seconds. */
bool dispatchUntil (const std::atomic<bool>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (! done.load())
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::yield();
        if (std::chrono::steady_clock::now() > end)
            return false;
    }
    return true;
}

zuv::beatport::Track clipTrack (int id)
{
    zuv::beatport::Track t;
    t.id = id;
    t.artists = "Artist " + juce::String (id % 97) + ", Featured " + juce::String (id % 13);
    t.name = "Track Title " + juce::String (id);
    t.mix = id % 3 == 0 ? juce::String::fromUTF8 ("\xe6\xb7\xb1\xe5\xa4\x9c") + " Remix: Part " + juce::String (id % 5)
                        : juce::String ("Extended Mix");
    t.sampleUrl = "https://samples.example/" + juce::String (id) + ".LOFI.mp3?Expires=1700000000&Signature=abc%2Bxyz";
    return t;
}

struct ClipFigures
{
    double hitMs = 0, floorMs = 0, nameUs = 0, legalUs = 0;
    bool ok = false;
};

ClipFigures measureClips (const juce::File& previews)
{
    ClipFigures figures;

    // The cache as a long-used one looks: one folder per track, each with its finished clip.
    for (int id = 1; id <= kClipFolders; ++id)
    {
        const auto clip = zuv::beatport::previewClipFile (previews, clipTrack (id));
        std::filesystem::create_directories (clip.getParentDirectory().getFullPathName().toStdString());
        std::ofstream (clip.getFullPathName().toStdString(), std::ios::binary) << "ID3 clip";
    }

    zuv::beatport::Client::Options options;
    options.previewsDir = previews;
    zuv::beatport::Client client (options);
    juce::ThreadPool floorPool (2);

    std::vector<double> hitMs, floorMs;
    bool ok = true;
    for (int round = 0; round < kHitRounds; ++round)
    {
        std::atomic<bool> done { false };
        bool found = false;
        const auto track = clipTrack (1 + (round * 7919) % kClipFolders);

        auto start = std::chrono::steady_clock::now();
        client.fetchPreview (track,
                             [&] (juce::File clip, juce::String error)
                             {
                                 found = error.isEmpty() && clip.existsAsFile();
                                 done = true;
                             });
        ok = dispatchUntil (done) && found && ok;
        hitMs.push_back (msSince (start));

        done = false;
        start = std::chrono::steady_clock::now();
        floorPool.addJob ([&] { juce::MessageManager::callAsync ([&] { done = true; }); });
        ok = dispatchUntil (done) && ok;
        floorMs.push_back (msSince (start));
    }

    std::vector<zuv::beatport::Track> tracks;
    for (int id = 1; id <= kNamedTracks; ++id)
        tracks.push_back (clipTrack (id));

    std::vector<double> nameUs, legalUs;
    size_t bytes = 0;
    for (int round = 0; round < 9; ++round)
    {
        auto start = std::chrono::steady_clock::now();
        for (const auto& t : tracks)
            bytes += zuv::beatport::clipName (t).getNumBytesAsUTF8();
        nameUs.push_back (msSince (start) * 1000.0 / kNamedTracks);

        start = std::chrono::steady_clock::now();
        for (const auto& t : tracks)
            bytes += juce::File::createLegalFileName (t.artists + " - " + t.title()).getNumBytesAsUTF8();
        legalUs.push_back (msSince (start) * 1000.0 / kNamedTracks);
    }

    figures = { median (hitMs), median (floorMs), median (nameUs), median (legalUs), ok && bytes > 0 };
    return figures;
}
constexpr int kViewRows = 50;
constexpr int kPaintRounds = 201;

struct ViewFigures
{
    double paintMs = 0, emptyMs = 0;
    bool ok = false;
};

/** The median time of painting the whole view into an image. */
double medianPaintMs (zuv::BeatportView& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    std::vector<double> ms;
    for (int round = 0; round < kPaintRounds + 10; ++round)
    {
        juce::Graphics g (image);
        const auto start = std::chrono::steady_clock::now();
        view.paintEntireComponent (g, false);
        if (round >= 10) // the first paints fill the glyph cache
            ms.push_back (msSince (start));
    }
    return median (ms);
}

ViewFigures measureView()
{
    QuibeProcessor processor;
    processor.catalogue.setCredentials ({ {}, {}, "bench-token" }); // usable: no set-up prompt over the rows

    zuv::BeatportView view (processor);
    view.setSize (1484, 389);
    view.setVisible (true);
    view.updateSetupPrompt();
    const double emptyMs = medianPaintMs (view);

    for (int i = 0; i < kViewRows; ++i)
    {
        auto t = clipTrack (17'000'000 + i);
        t.bpm = 118.0 + (i % 20) * 0.5;
        t.key = i % 2 == 0 ? "A Minor" : "F# Major";
        t.genre = "Techno (Peak Time / Driving)";
        t.label = "Some Label Records";
        t.lengthMs = 300'000 + i * 1'000;
        if (i % 9 == 4)
            t.sampleUrl = {}; // some rows have no preview: dim icons
        view.rows.push_back (t);
    }
    view.table.updateContent();
    view.updateSetupPrompt();
    view.table.selectRow (5);

    // Row 2 plays on the headphones, halfway through its clip; row 7's clip is being fetched.
    auto audio = std::make_shared<zuv::TrackAudio>();
    audio->buffer.setSize (2, 44'100 * 30);
    processor.previewAudio = audio;
    processor.previewName = "beatport:" + juce::String (view.rows[2].id);
    auto& engine = processor.engines[QuibeProcessor::kPreviewEngine];
    engine.positionSec = 15.0;
    engine.speed = 1.0;
    engine.isPlaying = true;
    engine.blockTimeMs = juce::Time::getMillisecondCounterHiRes();
    view.loadingPreviewId = view.rows[7].id;

    const double paintMs = medianPaintMs (view);
    return { paintMs, emptyMs, view.getNumRows() == kViewRows && view.prompt.isVisible() == false };
}
} // namespace

int main()
{
    // Nothing here touches files, but no benchmark may see the real user folders.
    const auto home = zuv::bench::isolateHome ("catalogue");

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

    const juce::ScopedJuceInitialiser_GUI juceForTheMessageLoop;
    const auto clips = measureClips (home.getChildFile ("Beatport Previews"));
    std::printf ("cache hit among %d folders: %.3f ms median of %d (target: at most 2 ms; %.0f%% of it); "
                 "an empty pool job's round trip %.3f ms\n",
                 kClipFolders, clips.hitMs, kHitRounds, clips.hitMs / 2.0 * 100.0, clips.floorMs);
    std::printf ("clip names of %d tracks: %.2f us each; the legal-file-name rule alone %.2f us (%.2f times)\n", kNamedTracks,
                 clips.nameUs, clips.legalUs, clips.nameUs / clips.legalUs);

    const auto view = measureView();
    std::printf ("view with %d rows at 1484 x 389 during a preview: %.3f ms a paint, median of %d (target: at most 2 ms; "
                 "%.0f%% of it); without rows %.3f ms (%.2f times)\n",
                 kViewRows, view.paintMs, kPaintRounds, view.paintMs / 2.0 * 100.0, view.emptyMs, view.paintMs / view.emptyMs);

    std::printf ("catalogue: parse_ms=%.2f read_ms=%.2f ratio=%.2f\n", parse, read, read / parse);
    std::printf ("clips: hit_ms=%.3f name_us=%.2f\n", clips.hitMs, clips.nameUs);
    std::printf ("view: paint_ms=%.3f\n", view.paintMs);

    home.deleteRecursively();
    return tracksRead == (size_t) kTracks && clips.ok && view.ok ? 0 : 1;
}
