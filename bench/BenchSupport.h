#pragma once

// What the benchmarks share: a temporary home, the clock, medians, generated tracks loaded
// through the processor's loader, and frames timed as the window would paint them.

#include "app/QuibeProcessor.h"
#include "support/MessagePump.h"
#include "support/RepaintRecorder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zuv::bench
{
inline constexpr double kFrameMs = 1000.0 / 60.0;

/** Points HOME and XDG_CONFIG_HOME at a fresh folder, /tmp/quibe-bench-<topic>.XXXXXX, so no
    benchmark sees the real ones; returns it. Exits when no folder can be made. */
inline juce::File isolateHome (const char* topic)
{
    std::string pattern = std::string ("/tmp/quibe-bench-") + topic + ".XXXXXX";
    const char* folder = mkdtemp (pattern.data());
    if (folder == nullptr)
    {
        std::perror ("mkdtemp");
        std::exit (1);
    }
    const std::string config = std::string (folder) + "/.config";
    juce::File (config).createDirectory();
    setenv ("HOME", folder, 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    return juce::File (folder);
}

inline double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

/** The middle of the values (the upper middle one of an even count); 0 for none. */
inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/** The value below which the fraction q of the others lie (the sorted value at q x (count - 1),
    rounded down); 0 for none. */
inline double percentile (std::vector<double> values, double q)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[(size_t) (q * (double) (values.size() - 1))];
}

/** Milliseconds as a percentage of a 60 Hz frame. */
inline double framePct (double ms)
{
    return 100.0 * ms / kFrameMs;
}

/** The median time of runs calls of f, after warmUp calls that are not measured, in milliseconds. */
inline double medianMs (int runs, const std::function<void()>& f, int warmUp = 0)
{
    std::vector<double> times;
    for (int i = -warmUp; i < runs; ++i)
    {
        const double start = nowMs();
        f();
        if (i >= 0)
            times.push_back (nowMs() - start);
    }
    return median (std::move (times));
}

/** A music-like track as a 16-bit WAV at 44.1 kHz: a kick on every beat, a bass line, a chord and
    some noise. Exits when the file cannot be written. */
inline juce::File writeTrack (const juce::File& file, double seconds, double bpm, unsigned seed)
{
    constexpr double rate = 44100.0;
    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, frames);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double beatFrames = 60.0 / bpm * rate;

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const double sinceBeat = std::fmod ((double) i, beatFrames) / rate;
        const double kick = std::exp (-sinceBeat * 18.0)
                            * std::sin (2.0 * M_PI * 55.0 * sinceBeat * (1.0 + 2.0 * std::exp (-sinceBeat * 40.0)));
        const double bass = 0.25 * std::sin (2.0 * M_PI * 82.4 * t);
        const double chord = 0.1 * (std::sin (2.0 * M_PI * 440.0 * t) + std::sin (2.0 * M_PI * 554.4 * t));
        const float hat = 0.04f * noise (random);
        buffer.setSample (0, i, (float) (0.5 * kick + bass + chord) + hat);
        buffer.setSample (1, i, (float) (0.5 * kick + bass - chord) - hat);
    }

    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    if (writer == nullptr)
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        std::exit (1);
    }
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/** Loads the files onto decks 0, 1 ... through the processor's loader pool and runs the message
    loop until each deck holds its track, analysed; false when that takes over five minutes. */
inline bool loadDecks (QuibeProcessor& p, std::initializer_list<juce::File> files)
{
    int decks = 0;
    for (const auto& file : files)
        p.loadTrack (decks++, file);
    return zuv::test::pumpUntil (
        [&]
        {
            for (int d = 0; d < decks; ++d)
                if (p.deckInfo[(size_t) d].audio == nullptr || p.deckInfo[(size_t) d].loading)
                    return false;
            return true;
        },
        300000);
}

/** The pixels the areas cover. */
inline double areaPx (const juce::RectangleList<int>& areas)
{
    double px = 0.0;
    for (const auto& r : areas)
        px += (double) r.getWidth() * r.getHeight();
    return px;
}

/** Paints a component into an image of its size, as a window would paint all of it. */
inline void paintWhole (juce::Component& c, juce::Image& canvas)
{
    juce::Graphics g (canvas);
    c.paintEntireComponent (g, true);
}

/** Paints what the recorder collected since its last take, clipped to those areas as the window
    would paint them; returns the areas. */
inline juce::RectangleList<int> paintRecorded (juce::Component& c, test::RepaintRecorder& recorder, juce::Image& canvas)
{
    auto areas = recorder.take();
    if (! areas.isEmpty())
    {
        juce::Graphics g (canvas);
        g.reduceClipRegion (areas);
        c.paintEntireComponent (g, true);
    }
    return areas;
}

/** Frames as measured: each one's time, and how many of them painted how much. */
struct FrameTimes
{
    std::vector<double> ms;
    int paintedFrames = 0;
    double paintedPx = 0.0;

    double meanPaintedPx() const { return paintedFrames > 0 ? paintedPx / paintedFrames : 0.0; }
};

/** frames frames after warmUp unmeasured ones. Each runs between() untimed, then times tick()
    together with the painting of what it asked the recorder's root to repaint. */
inline FrameTimes runFrames (int frames, int warmUp, juce::Component& root, test::RepaintRecorder& recorder, juce::Image& canvas,
                             const std::function<void()>& between, const std::function<void()>& tick)
{
    FrameTimes f;
    for (int frame = -warmUp; frame < frames; ++frame)
    {
        between();
        const double start = nowMs();
        tick();
        const auto areas = paintRecorded (root, recorder, canvas);
        const double end = nowMs();

        if (frame >= 0)
        {
            f.ms.push_back (end - start);
            if (! areas.isEmpty())
            {
                ++f.paintedFrames;
                f.paintedPx += areaPx (areas);
            }
        }
    }
    return f;
}
} // namespace zuv::bench
