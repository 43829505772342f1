// Measures the beat grid and bar structure of the whole analysis against songs whose grids are
// known exactly. Arguments: truth files or folders of them (default: $QUIBE_GRID_SET, else
// /var/tmp/quibe-grid-set, which tools/build-grid-set fills). A truth file holds "key = value"
// lines: audio (path, relative to the truth file), bpm, firstBeat (seconds of a bar line, or of a
// beat when the bar lines are not known), beatsPerBar (0: bar lines not known); beats and bar lines
// repeat from firstBeat both ways at that steady tempo.
//
// Per song: the tempo error after folding by octaves, the first beat's distance to the nearest
// true beat, the median distance of the whole grid to the true grid (at the folded tempo, so a
// doubled tempo is measured against the halved beats), and whether the downbeat and the phrase
// start lie on a true bar line. The last line counts the songs with the tempo within 0.5 %, the
// first beat within 20 ms and the downbeat within 30 ms of a bar line (of the songs whose bar lines
// are known), and the analysis cost.

#include "analysis/Analysis.h"
#include "engine/TrackDecoding.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace
{
constexpr double kTempoTolerance = 0.005;
constexpr double kPhaseToleranceSec = 0.020;
constexpr double kBarToleranceSec = 0.030;

struct Truth
{
    juce::File truthFile, audio;
    double bpm = 0.0, firstBeat = 0.0;
    int beatsPerBar = 4; ///< 0 when the bar lines are not known
};

bool readTruth (const juce::File& file, Truth& truth)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    truth.truthFile = file;
    for (const auto& line : lines)
    {
        const auto text = line.trim();
        if (text.isEmpty() || text.startsWithChar ('#') || ! text.containsChar ('='))
            continue;
        const auto key = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = text.fromFirstOccurrenceOf ("=", false, false).trim();
        if (key == "audio")
            truth.audio = file.getParentDirectory().getChildFile (value);
        else if (key == "bpm")
            truth.bpm = value.getDoubleValue();
        else if (key == "firstBeat")
            truth.firstBeat = value.getDoubleValue();
        else if (key == "beatsPerBar")
            truth.beatsPerBar = value.getIntValue();
    }
    return truth.audio.existsAsFile() && truth.bpm > 0.0 && truth.beatsPerBar >= 0;
}

/** Signed distance from t to the nearest point of the grid origin + k * period. */
double gridDistance (double t, double origin, double period)
{
    const double d = std::fmod (t - origin, period);
    const double wrapped = d < 0.0 ? d + period : d;
    return wrapped > 0.5 * period ? wrapped - period : wrapped;
}

struct Score
{
    bool tempoRight = false, phaseRight = false, barsKnown = false, downbeatRight = false;
};

Score measure (const Truth& truth, const zuv::analysis::Result& r, double seconds, double analyseMs)
{
    Score score;
    const double period = 60.0 / truth.bpm;
    score.barsKnown = truth.beatsPerBar > 0;
    const double bar = (score.barsKnown ? truth.beatsPerBar : 1) * period;

    double tempoError = 1.0;
    int octave = 0;
    if (r.bpm > 0.0)
    {
        octave = (int) std::lround (std::log2 (r.bpm / truth.bpm));
        tempoError = r.bpm / (truth.bpm * std::pow (2.0, octave)) - 1.0;
    }
    score.tempoRight = std::abs (tempoError) <= kTempoTolerance;

    const double firstError = gridDistance (r.firstBeat, truth.firstBeat, period);
    score.phaseRight = r.bpm > 0.0 && std::abs (firstError) <= kPhaseToleranceSec;
    const double downbeatError = gridDistance (r.firstBeat, truth.firstBeat, bar);
    score.downbeatRight = score.barsKnown && r.bpm > 0.0 && std::abs (downbeatError) <= kBarToleranceSec;

    juce::String phrase = "-";
    if (r.phraseStart >= 0.0 && score.barsKnown)
        phrase = std::abs (gridDistance (r.phraseStart, truth.firstBeat, bar)) <= kBarToleranceSec ? "yes" : "no";

    // The whole grid as the deck lays it, every found beat inside the track against the true grid at
    // the found octave (a doubled tempo against the halved beats).
    double median = 0.0;
    if (r.bpm > 0.0)
    {
        const double found = 60.0 / r.bpm;
        const double truePeriod = period / std::pow (2.0, std::max (0, octave));
        std::vector<double> errors;
        for (double t = r.firstBeat - std::floor (r.firstBeat / found) * found; t < seconds; t += found)
            errors.push_back (std::abs (gridDistance (t, truth.firstBeat, truePeriod)));
        if (! errors.empty())
        {
            std::nth_element (errors.begin(), errors.begin() + (ptrdiff_t) (errors.size() / 2), errors.end());
            median = errors[errors.size() / 2];
        }
    }

    // Where the downbeat lands in the true bar, in beats: 0 is the bar line.
    const double inBar = (downbeatError < 0.0 ? downbeatError + bar : downbeatError) / period;

    char line[256];
    std::snprintf (line, sizeof (line), "%-34s %7.2f %7.2f %+7.2f%% %+8.1f %7.1f %6.2f  %-4s %-4s %-4s %-4s %6.0f",
                   truth.truthFile.getFileNameWithoutExtension().toRawUTF8(), truth.bpm, r.bpm, 100.0 * tempoError,
                   1000.0 * firstError, 1000.0 * median, inBar, score.tempoRight ? "yes" : "no", score.phaseRight ? "yes" : "no",
                   ! score.barsKnown     ? "-"
                   : score.downbeatRight ? "yes"
                                         : "no",
                   phrase.toRawUTF8(), analyseMs);
    std::cout << line << std::endl;
    return score;
}

juce::Array<juce::File> truthFiles (const juce::StringArray& args)
{
    juce::StringArray places (args);
    if (places.isEmpty())
    {
        const auto env = juce::SystemStats::getEnvironmentVariable ("QUIBE_GRID_SET", "");
        places.add (env.isNotEmpty() ? env : "/var/tmp/quibe-grid-set");
    }
    juce::Array<juce::File> files;
    for (const auto& place : places)
    {
        const auto f = juce::File::getCurrentWorkingDirectory().getChildFile (place);
        if (f.isDirectory())
        {
            auto found = f.findChildFiles (juce::File::findFiles, false, "*.truth");
            found.sort();
            files.addArray (found);
        }
        else if (f.existsAsFile())
        {
            files.add (f);
        }
        else
        {
            std::cout << "no truth files at " << f.getFullPathName() << " (tools/build-grid-set builds the set)" << std::endl;
        }
    }
    return files;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    std::cout << "song                               truebpm   found   tempo  first ms grid ms  inbar  "
                 "bpm? phs? bar? phr?     ms"
              << std::endl;
    int songs = 0, tempoRight = 0, phaseRight = 0, barSongs = 0, downbeatRight = 0;
    double audioSec = 0.0, analyseMs = 0.0;
    for (const auto& file : truthFiles (args))
    {
        Truth truth;
        if (! readTruth (file, truth))
        {
            std::cout << file.getFileName() << ": unreadable truth or missing audio" << std::endl;
            continue;
        }
        const auto track = zuv::loadTrack (truth.audio, nullptr);
        if (track == nullptr || track->numFrames() <= 0 || track->sampleRate <= 0.0)
        {
            std::cout << file.getFileName() << ": can't decode " << truth.audio.getFullPathName() << std::endl;
            continue;
        }
        const double start = juce::Time::getMillisecondCounterHiRes();
        const auto result = zuv::analysis::analyse (track->buffer, track->sampleRate, nullptr);
        const double ms = juce::Time::getMillisecondCounterHiRes() - start;
        const double seconds = track->numFrames() / track->sampleRate;

        const auto score = measure (truth, result, seconds, ms);
        ++songs;
        tempoRight += score.tempoRight ? 1 : 0;
        phaseRight += score.phaseRight ? 1 : 0;
        barSongs += score.barsKnown ? 1 : 0;
        downbeatRight += score.downbeatRight ? 1 : 0;
        audioSec += seconds;
        analyseMs += ms;
    }

    const double perMinute = audioSec > 0.0 ? analyseMs / (audioSec / 60.0) : 0.0;
    std::cout << "grid: tempo=" << tempoRight << "/" << songs << " phase=" << phaseRight << "/" << songs
              << " downbeat=" << downbeatRight << "/" << barSongs << " ms_per_min=" << juce::String (perMinute, 1) << std::endl;
    return 0;
}
