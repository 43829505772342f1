// Times the whole track analysis. With audio files as arguments: decodes each through the track
// decoder, analyses it and prints one JSON line per file. Without (or with --generate): renders
// three arranged test tracks of three to six minutes as WAV into a temporary folder, analyses
// them and times Debian's aubio ("aubio tempo FILE") on the same files. The last line is the
// summary: ms of analysis per minute of audio.

#include "analysis/Analysis.h"
#include "analysis/Signals.h"
#include "engine/TrackDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Running totals over the files that decoded and were analysed. main divides one sum by the other,
// so a long track weighs more in the summary than a short one.
struct Timing
{
    double audioSec = 0.0, analyseMs = 0.0;
    int files = 0;
};

juce::var sectionsJson (const std::vector<zuv::analysis::Section>& sections)
{
    juce::Array<juce::var> list;
    for (const auto& s : sections)
    {
        // The object is reference counted and the var made from it below takes it over, so nothing
        // here deletes it.
        auto* o = new juce::DynamicObject();
        o->setProperty ("start", s.start);
        o->setProperty ("label", s.label);
        list.add (juce::var (o));
    }
    return list;
}

/** Decodes (through the program's own decoder) and analyses one file; prints its line and
    returns the analysis time, or -1. */
double analyseFile (const juce::File& file, Timing& timing)
{
    auto* line = new juce::DynamicObject();
    // Holding the object in a var from the start frees it on both return paths; the raw pointer
    // stays usable as long as lineVar lives.
    juce::var lineVar (line);
    line->setProperty ("file", file.getFullPathName());

    // Decoding is timed apart from the analysis, so it shows in the file's own line but not in the
    // returned time or the summary.
    const double decodeStart = juce::Time::getMillisecondCounterHiRes();
    const auto track = zuv::loadTrack (file, nullptr);
    const double decodeMs = juce::Time::getMillisecondCounterHiRes() - decodeStart;
    // An empty track or a rate of zero counts as a failed decode too, which keeps the division by
    // sampleRate below valid. The totals stay untouched on this path.
    if (track == nullptr || track->numFrames() <= 0 || track->sampleRate <= 0.0)
    {
        line->setProperty ("error", "can't decode");
        std::cout << juce::JSON::toString (lineVar, true) << std::endl;
        return -1.0;
    }
    const auto& buffer = track->buffer;
    const double sampleRate = track->sampleRate;

    const double analyseStart = juce::Time::getMillisecondCounterHiRes();
    const auto result = zuv::analysis::analyse (buffer, sampleRate, nullptr);
    const double analyseMs = juce::Time::getMillisecondCounterHiRes() - analyseStart;

    const double seconds = buffer.getNumSamples() / sampleRate;
    line->setProperty ("seconds", seconds);
    line->setProperty ("finished", result.finished);
    line->setProperty ("bpm", result.bpm);
    line->setProperty ("firstBeat", result.firstBeat);
    line->setProperty ("phraseStart", result.phraseStart);
    line->setProperty ("kickStart", result.kickStart);
    line->setProperty ("kickEnd", result.kickEnd);
    line->setProperty ("sections", sectionsJson (result.sections));
    line->setProperty ("key", result.key);
    line->setProperty ("energy", result.energy);
    line->setProperty ("gain", result.gain);
    line->setProperty ("keyName", zuv::analysis::keyName (result.key));
    line->setProperty ("openKeyName", zuv::analysis::openKeyName (result.key));
    line->setProperty ("decodeMs", decodeMs);
    line->setProperty ("analyseMs", analyseMs);
    // The true argument puts the whole object on one line, which gives one JSON record per output
    // line.
    std::cout << juce::JSON::toString (lineVar, true) << std::endl;

    timing.audioSec += seconds;
    timing.analyseMs += analyseMs;
    ++timing.files;
    return analyseMs;
}

// Writes the buffer as 16-bit WAV and returns false when the stream, the writer or the write
// fails. The writer finishes the file as it is destroyed, so read the file after this function has
// returned.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // A JUCE file output stream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    if (out == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), sampleRate, (unsigned) buffer.getNumChannels(), 16, {}, 0));
    // When no writer is made the stream still belongs to out, which closes it on return; that is
    // why the release comes after this check.
    if (writer == nullptr)
        return false;
    out.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** Wall time of aubio's tempo tracker on the file, or -1 when it cannot run. */
double timeAubio (const juce::File& file)
{
    // The measured time covers starting the process and aubio's own reading of the file, whereas
    // analyseFile returns the analysis alone. Keep that in mind when reading the ratios.
    juce::ChildProcess aubio;
    const double start = juce::Time::getMillisecondCounterHiRes();
    if (! aubio.start (juce::StringArray { "aubio", "tempo", file.getFullPathName() }))
        return -1.0;
    // Draining the output before waiting keeps the child from blocking on a full pipe.
    aubio.readAllProcessOutput();
    aubio.waitForProcessToFinish (120000);
    const double ms = juce::Time::getMillisecondCounterHiRes() - start;
    return aubio.getExitCode() == 0 ? ms : -1.0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray files;
    // The flag is merely dropped from the list, so file arguments win over it: "--generate a.wav"
    // analyses a.wav and generates nothing.
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) != "--generate")
            files.add (argv[i]);

    Timing timing;
    if (! files.isEmpty())
    {
        // Relative paths resolve against the working directory and absolute ones stay as they are.
        // A file that fails prints its error line and the loop goes on.
        for (const auto& path : files)
            analyseFile (juce::File::getCurrentWorkingDirectory().getChildFile (path), timing);
    }
    else
    {
        using zuv::test::Segment;
        // A name not yet in use means the recursive delete at the end removes nothing but this
        // run's files.
        const auto folder =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quibe-bench-analyse", "");
        folder.createDirectory();

        // A six-minute club track at 128 BPM (192 bars), four minutes at 174 and three at 90 BPM.
        struct Generated
        {
            const char* name;
            double bpm;
            // Segments in playing order, each with its length in bars of four beats. The second
            // plan adds up to 174 bars, 174 x 4 x 60 / 174 = 240 s; the third to 68 bars, 68 x 4 x
            // 60 / 90 = about 181 s.
            std::vector<std::pair<Segment, int>> plan;
        };
        const Generated generated[] = {
            { "arranged-128.wav",
              128.0,
              { { Segment::pre, 2 },
                { Segment::intro, 14 },
                { Segment::main, 48 },
                { Segment::pause, 16 },
                { Segment::build, 8 },
                { Segment::drop, 48 },
                { Segment::pause, 8 },
                { Segment::build, 8 },
                { Segment::drop, 24 },
                { Segment::outro, 16 } } },
            { "arranged-174.wav",
              174.0,
              { { Segment::intro, 16 },
                { Segment::main, 64 },
                { Segment::pause, 16 },
                { Segment::build, 8 },
                { Segment::drop, 48 },
                { Segment::outro, 22 } } },
            { "arranged-90.wav",
              90.0,
              { { Segment::intro, 8 },
                { Segment::main, 24 },
                { Segment::pause, 8 },
                { Segment::drop, 16 },
                { Segment::outro, 12 } } },
        };

        // Both sums grow together, for files where both programs gave a time, so the final ratio
        // compares the same tracks.
        double oursTotal = 0.0, aubioTotal = 0.0;
        for (const auto& g : generated)
        {
            const auto wav = folder.getChildFile (g.name);
            const auto track = zuv::test::arrangedTrack (44100.0, g.bpm, 0.25, 2, g.plan);
            if (! writeWav (wav, track.buffer, track.sampleRate))
            {
                std::cerr << "can't write " << wav.getFullPathName() << std::endl;
                return 1;
            }
            const double ours = analyseFile (wav, timing);
            const double aubioMs = timeAubio (wav);
            // Either time is -1 after a failure, and such a pair must not enter the sums.
            if (aubioMs > 0.0 && ours > 0.0)
            {
                std::cout << g.name << ": analyse " << juce::String (ours, 1) << " ms, aubio tempo " << juce::String (aubioMs, 1)
                          << " ms, ratio " << juce::String (ours / aubioMs, 3) << std::endl;
                oursTotal += ours;
                aubioTotal += aubioMs;
            }
            else
            {
                std::cout << g.name << ": aubio tempo did not run (apt-get install aubio-tools)" << std::endl;
            }
        }
        // Stays silent when no pair was timed, which also avoids dividing by zero.
        if (aubioTotal > 0.0)
            std::cout << "all files: analyse / aubio tempo = " << juce::String (oursTotal / aubioTotal, 3) << std::endl;
        folder.deleteRecursively();
    }

    // For example, 1200 ms spent on 720 s of audio is 1200 / 12 = 100 ms per minute. With nothing
    // analysed the figure is 0.
    const double perMinute = timing.audioSec > 0.0 ? timing.analyseMs / (timing.audioSec / 60.0) : 0.0;
    std::cout << "analysed " << timing.files << " files, " << juce::String (perMinute, 1) << " ms per minute of audio"
              << std::endl;
    return 0;
}
