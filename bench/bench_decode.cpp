// Decoding speed: a generated five-minute track in every container, decoded with its waveform
// summary by zuv::loadTrack and, in the same run, by `ffmpeg -i FILE -f null -`. Prints the ratio
// of the two times per format (best of a few runs each); below 1 means faster than ffmpeg.

#include "BenchSupport.h"
#include "engine/TrackDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
// Shared by the generator and the writers, so the files' stated rate matches the synthesized
// signal.
constexpr double kRate = 44100.0;
constexpr int kSeconds = 300;
constexpr int kRuns = 3;

double nowSec()
{
    // A monotonic wall clock, so work on other threads counts, and so does the ffmpeg child
    // process, which this process's CPU time would miss.
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

juce::AudioBuffer<float> makeTrack()
{
    // The cast applies to kRate alone, so this is an integer product: 44100 * 300 = 13,230,000
    // frames, well inside an int.
    const int frames = (int) kRate * kSeconds;
    juce::AudioBuffer<float> buffer (2, frames);
    // The fixed seed gives the same noise on every run, which keeps the encoded files comparable
    // between runs.
    juce::Random random (7);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / kRate;
        const double beat = std::fmod (t, 0.5);
        // The pitch term falls from 130 Hz towards 50 Hz within each half-second beat. By the next
        // beat the envelope is down to exp(-10), about 0.00005, so the restart makes no click.
        const double kick = std::exp (-beat * 20.0) * std::sin (twoPi * (50.0 + 80.0 * std::exp (-beat * 30.0)) * beat);
        const double pad = 0.2 * std::sin (twoPi * 220.0 * t) + 0.1 * std::sin (twoPi * 330.0 * t + std::sin (t));
        // A 30 ms noise burst halfway between kicks, for example from t = 0.25 to 0.28 s.
        const double hat = (std::fmod (t + 0.25, 0.5) < 0.03 ? 0.15 : 0.0) * (random.nextFloat() * 2.0 - 1.0);
        buffer.setSample (0, i, (float) (0.5 * kick + pad + hat));
        // The weaker pad and inverted hat make the channels differ, so a stereo codec can't treat
        // them as one. The peaks add up to at most 0.5 + 0.3 + 0.15 = 0.95, so 16-bit output
        // doesn't clip.
        buffer.setSample (1, i, (float) (0.5 * kick + 0.8 * pad - hat));
    }
    return buffer;
}

// The file must not exist yet, because JUCE opens an output stream at the end of an existing file.
bool writeWithJuce (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer, int bits,
                    int quality)
{
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), kRate, 2, bits, {}, quality));
    if (writer == nullptr)
        return false;
    // A successfully created writer owns the stream and deletes it, so ownership is given up only
    // here. On the failure path above, the unique_ptr still frees it.
    stream.release();
    // The writer is destroyed on return, which completes the file before the caller goes on to
    // read it.
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

bool runFfmpeg (const juce::StringArray& args)
{
    juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y" };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdErr))
        return false;
    // Draining the output before waiting keeps ffmpeg from blocking on a full pipe. It returns
    // once ffmpeg closes its end.
    process.readAllProcessOutput();
    return process.waitForProcessToFinish (600000) && process.getExitCode() == 0;
}
} // namespace

int main (int argc, char** argv)
{
    // With a file argument, only decode that file a few times (for a profiler).
    if (argc > 1)
    {
        // This path needs neither ffmpeg nor the generated files. A file that fails to decode
        // prints frames=0.
        for (int run = 0; run < 5; ++run)
        {
            const double t0 = nowSec();
            const auto decoded = zuv::loadTrack (juce::File (juce::String::fromUTF8 (argv[1])), nullptr);
            std::printf ("%s frames=%d %.3fs\n", argv[1], decoded != nullptr ? decoded->numFrames() : 0, nowSec() - t0);
        }
        return 0;
    }

    // Never touch the real user folders.
    const auto temp = zuv::bench::isolateHome ("decode");

    std::printf ("generating a %d-second track...\n", kSeconds);
    const auto track = makeTrack();
    const auto wav = temp.getChildFile ("track.wav");

    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::FlacAudioFormat flacFormat;
    juce::OggVorbisAudioFormat oggFormat;

    // The chain stops at the first failure, and ok then also keeps the loop below from starting
    // ffmpeg. The WAV comes first because every ffmpeg encode reads it.
    bool ok = writeWithJuce (wavFormat, wav, track, 16, 0)
              && writeWithJuce (aiffFormat, temp.getChildFile ("track.aiff"), track, 16, 0)
              && writeWithJuce (flacFormat, temp.getChildFile ("track.flac"), track, 16, 5)
              && writeWithJuce (oggFormat, temp.getChildFile ("track.ogg"), track, 16, 6);

    struct Encoded
    {
        const char* name;
        juce::StringArray args;
    };
    const Encoded encoded[] = {
        { "track.mp3", { "-c:a", "libmp3lame", "-b:a", "320k" } }, { "track.m4a", { "-c:a", "aac", "-b:a", "256k" } },
        { "track.aac", { "-c:a", "aac", "-b:a", "256k" } },        { "track.caf", { "-c:a", "alac" } },
        { "track.opus", { "-c:a", "libopus", "-b:a", "192k" } },
    };

    for (const auto& e : encoded)
    {
        juce::StringArray args { "-i", wav.getFullPathName() };
        args.addArray (e.args);
        args.add (temp.getChildFile (e.name).getFullPathName());
        ok = ok && runFfmpeg (args);
    }

    if (! ok)
    {
        std::printf ("could not write the test files (is ffmpeg installed?)\n");
        temp.deleteRecursively();
        return 1;
    }

    double worst = 0.0;
    for (auto* name : { "track.wav", "track.aiff", "track.flac", "track.ogg", "track.mp3", "track.m4a", "track.aac", "track.caf",
                        "track.opus" })
    {
        const auto file = temp.getChildFile (name);
        double ours = 1e9, theirs = 1e9, summary = 1e9;
        int frames = 0;

        for (int run = 0; run < kRuns; ++run)
        {
            double t0 = nowSec();
            auto decoded = zuv::loadTrack (file, nullptr);
            ours = std::min (ours, nowSec() - t0);
            frames = decoded != nullptr ? decoded->numFrames() : 0;
            if (decoded != nullptr)
            {
                // loadTrack's time already includes a summary. This second, separate run only
                // shows how large that share is and doesn't enter the ratio.
                t0 = nowSec();
                const auto again = zuv::computeWaveSummary (decoded->buffer, decoded->sampleRate);
                summary = std::min (summary, nowSec() - t0);
            }
            // Lets go of the decoded audio, about 106 MB of float samples, before ffmpeg is timed.
            decoded.reset();

            t0 = nowSec();
            // The null muxer discards the decoded audio, so no output file is written, but the
            // time does include starting the process.
            runFfmpeg ({ "-i", file.getFullPathName(), "-f", "null", "-" });
            theirs = std::min (theirs, nowSec() - t0);
        }

        if (frames == 0)
        {
            std::printf ("%-12s failed to decode\n", name);
            // Later std::max calls can't lower this, so one failed format stays visible in the
            // last line even though the exit code is 0.
            worst = 1e9;
            continue;
        }

        // Best time against best time: 0.3 s against 0.6 s gives 0.5, half of ffmpeg's time.
        const double ratio = ours / theirs;
        worst = std::max (worst, ratio);
        std::printf ("%-12s frames=%d ours=%.3fs (summary %.3fs) ffmpeg=%.3fs ratio=%.3f\n", name, frames, ours, summary, theirs,
                     ratio);
    }

    temp.deleteRecursively();
    std::printf ("decode: worst_ratio_vs_ffmpeg=%.3f\n", worst);
    return 0;
}
