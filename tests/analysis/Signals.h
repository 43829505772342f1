#pragma once

// Synthetic music for the analysis tests: drum hits, pads and swells rendered at any rate, so
// every expectation (tempo, first beat, sections, key, level) is known exactly.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace zuv::test
{
enum class Hit
{
    kick,  ///< pitched-down sine thump, sharp attack
    click, ///< 3 ms broadband burst
    hat    ///< short high-passed noise
};

inline juce::AudioBuffer<float> silence (double sampleRate, double seconds, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, (int) std::lround (seconds * sampleRate));
    buffer.clear();
    return buffer;
}

/** Adds one hit starting at timeSec to every channel. */
inline void addHit (juce::AudioBuffer<float>& buffer, double sampleRate, double timeSec, Hit hit, float gain = 1.0f)
{
    const int start = (int) std::lround (timeSec * sampleRate);
    const double lengthSec = hit == Hit::kick ? 0.3 : hit == Hit::click ? 0.003 : 0.04;
    const int length = (int) (lengthSec * sampleRate);
    std::minstd_rand noise ((unsigned) start + 17u);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    double phase = 0.0;
    float previous = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const int index = start + i;
        const double t = i / sampleRate;
        float v = 0.0f;
        switch (hit)
        {
            case Hit::kick:
            {
                const double freq = 50.0 + 100.0 * std::exp (-t / 0.03);
                phase += 2.0 * juce::MathConstants<double>::pi * freq / sampleRate;
                v = (float) (0.9 * std::exp (-t / 0.15) * std::sin (phase));
                break;
            }
            case Hit::click:
                v = 0.8f * uniform (noise) * (float) std::exp (-t / 0.001);
                break;
            case Hit::hat:
            {
                const float n = uniform (noise);
                v = 0.5f * (n - previous) * (float) std::exp (-t / 0.01);
                previous = n;
                break;
            }
        }
        if (index < 0 || index >= buffer.getNumSamples())
            continue;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.addSample (c, index, gain * v);
    }
}

/** Hits at every beat of a steady tempo from firstBeatSec until the end. */
inline void addBeats (juce::AudioBuffer<float>& buffer, double sampleRate, double bpm, double firstBeatSec, Hit hit,
                      float gain = 1.0f, double untilSec = 1.0e9)
{
    const double endSec = std::min (untilSec, buffer.getNumSamples() / sampleRate);
    for (double t = firstBeatSec; t < endSec; t += 60.0 / bpm)
        addHit (buffer, sampleRate, t, hit, gain);
}

/** A steady beat track: one hit per beat, the first at firstBeatSec. */
inline juce::AudioBuffer<float> beatTrack (double sampleRate, double seconds, double bpm, double firstBeatSec, Hit hit,
                                           int channels = 2)
{
    auto buffer = silence (sampleRate, seconds, channels);
    addBeats (buffer, sampleRate, bpm, firstBeatSec, hit);
    return buffer;
}

/** Adds one low note: a sine at frequencyHz that swells in over attackSec (raised cosine) and
    decays with a 0.12 s time constant over lengthSec; a bass note or, with a slow attack, the body
    of a soft kick. */
inline void addLowNote (juce::AudioBuffer<float>& buffer, double sampleRate, double timeSec, double frequencyHz, double lengthSec,
                        double attackSec, float gain)
{
    const int start = (int) std::lround (timeSec * sampleRate);
    const int length = (int) (lengthSec * sampleRate);
    for (int i = 0; i < length; ++i)
    {
        const int index = start + i;
        if (index < 0 || index >= buffer.getNumSamples())
            continue;
        const double t = i / sampleRate;
        const double swell = t < attackSec ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / attackSec) : 1.0;
        const double fade = std::min (1.0, (lengthSec - t) / 0.005);
        const auto v = (float) (gain * swell * fade * std::exp (-t / 0.12)
                                * std::sin (2.0 * juce::MathConstants<double>::pi * frequencyHz * t));
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.addSample (c, index, v);
    }
}

/** Adds a sum of sines (each with a weak octave) at the given frequencies between the two times,
    with 10 ms fades so the edges do not click. */
inline void addTones (juce::AudioBuffer<float>& buffer, double sampleRate, const std::vector<double>& frequenciesHz,
                      double fromSec, double toSec, float gain)
{
    const int from = std::max (0, (int) std::lround (fromSec * sampleRate));
    const int to = std::min (buffer.getNumSamples(), (int) std::lround (toSec * sampleRate));
    const int fade = (int) (0.01 * sampleRate);
    for (int i = from; i < to; ++i)
    {
        const double t = i / sampleRate;
        double v = 0.0;
        for (auto f : frequenciesHz)
            v += std::sin (2.0 * juce::MathConstants<double>::pi * f * t)
                 + 0.3 * std::sin (4.0 * juce::MathConstants<double>::pi * f * t);
        const double edge = std::min ({ 1.0, (i - from) / (double) fade, (to - 1 - i) / (double) fade });
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.addSample (c, i, (float) (gain * edge * v / (double) frequenciesHz.size()));
    }
}

/** The analysis stages' mono rate, for signals generated straight at it. */
constexpr double kMonoRate = 11025.0;

/** The first channel of a buffer as the mono signal the stages take. */
inline std::vector<float> channel0 (const juce::AudioBuffer<float>& b)
{
    return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
}

/** Frequency of a MIDI note. */
inline double noteHz (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

/** Beat error folded into [-period / 2, period / 2). */
inline double phaseError (double detectedSec, double truthSec, double bpm)
{
    const double period = 60.0 / bpm;
    double d = std::fmod (detectedSec - truthSec, period);
    if (d < -0.5 * period)
        d += period;
    if (d >= 0.5 * period)
        d -= period;
    return d;
}
/** A groove of bars from bar1Sec to the end: per beat a kick (Hit::kick, or a soft one: a 60 Hz
    thump swelling in over softKickAttackSec when that is above 0) and a hat, a snare (Hit::click)
    on beats 2 and 4, a chord struck on every downbeat that fades through the bar, and, when
    bassGain is above 0, a bass
    note (below 100 Hz) on every off-beat at that gain. */
inline juce::AudioBuffer<float> grooveTrack (double sampleRate, double seconds, double bpm, double bar1Sec, float bassGain,
                                             double softKickAttackSec)
{
    auto buffer = silence (sampleRate, seconds);
    const double beat = 60.0 / bpm;
    const std::vector<double> bassNotes { 55.0, 55.0, 65.4, 49.0 };
    int index = 0;
    for (double t = bar1Sec; t + beat < seconds; t += beat, ++index)
    {
        if (softKickAttackSec > 0.0)
            addLowNote (buffer, sampleRate, t, 60.0, 0.3, softKickAttackSec, 0.9f);
        else
            addHit (buffer, sampleRate, t, Hit::kick);
        addHit (buffer, sampleRate, t, Hit::hat, 0.6f);
        if (index % 2 == 1)
            addHit (buffer, sampleRate, t, Hit::click, 0.7f);
        if (index % 4 == 0)
            for (const int note : { 57, 60, 64 })
                addLowNote (buffer, sampleRate, t, noteHz (note), 4.0 * beat - 0.01, 0.005, 0.05f);
        if (bassGain > 0.0f)
            addLowNote (buffer, sampleRate, t + 0.5 * beat, bassNotes[(size_t) (index / 4) % 4], 0.45 * beat, 0.002, bassGain);
    }
    return buffer;
}

/** Parts of an arranged track, by what plays. */
enum class Segment
{
    pre,   ///< pad only, before the first phrase
    intro, ///< pad and hats
    main,  ///< kick, pad and hats
    pause, ///< the break: pad only
    build, ///< pad and a noise swell that rises by about 30 dB
    drop,  ///< kick, pad and hats
    outro  ///< pad and hats
};

/** A track arranged from parts at a steady tempo, with the truth about its structure. */
struct ArrangedTrack
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    double bpm = 0.0;
    double firstBeatSec = 0.0; ///< the first hit (a pickup hat before the first downbeat)
    double downbeatSec = 0.0;  ///< the first downbeat
    double phraseStartSec = 0.0;
    double kickStartSec = -1.0, kickEndSec = -1.0;
    std::vector<std::pair<double, int>> sections; ///< start in seconds and label, as the analysis labels them
    double barSec() const { return 4.0 * 60.0 / bpm; }
};

/** Renders the plan bar by bar after pickupBeats beats of hats. A minor pad chord is struck on every
    downbeat and decays through the bar, which marks the bars; the first part other than pre starts
    the first phrase. Section labels follow the parts: pre and intro INTRO, main MAIN, pause BREAK,
    build BUILD, drop DROP, outro OUTRO. */
inline ArrangedTrack arrangedTrack (double sampleRate, double bpm, double firstBeatSec, int pickupBeats,
                                    const std::vector<std::pair<Segment, int>>& plan, float level = 1.0f)
{
    ArrangedTrack track;
    track.sampleRate = sampleRate;
    track.bpm = bpm;
    track.firstBeatSec = firstBeatSec;
    const double beat = 60.0 / bpm, bar = 4.0 * beat;
    track.downbeatSec = firstBeatSec + pickupBeats * beat;

    int totalBars = 0;
    for (const auto& [part, bars] : plan)
        totalBars += bars;
    track.buffer = silence (sampleRate, track.downbeatSec + totalBars * bar + 0.3);
    auto& buffer = track.buffer;

    for (int b = 0; b < pickupBeats; ++b)
        addHit (buffer, sampleRate, firstBeatSec + b * beat, Hit::hat, level);

    const std::vector<double> chord { noteHz (57), noteHz (60), noteHz (64) };
    std::minstd_rand noise (99u);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    int barIndex = 0;
    bool phraseFound = false;
    int lastLabel = -1;
    for (const auto& [part, bars] : plan)
    {
        const double partStart = track.downbeatSec + barIndex * bar;
        if (part != Segment::pre && ! phraseFound)
        {
            track.phraseStartSec = partStart;
            phraseFound = true;
        }
        const bool kick = part == Segment::main || part == Segment::drop;
        if (kick && track.kickStartSec < 0.0)
            track.kickStartSec = partStart;
        if (kick)
            track.kickEndSec = partStart + bars * bar;

        const int label = part == Segment::pre || part == Segment::intro ? 0
                          : part == Segment::main                        ? 1
                          : part == Segment::pause                       ? 2
                          : part == Segment::build                       ? 3
                          : part == Segment::drop                        ? 4
                                                                         : 5;
        if (label != lastLabel)
            track.sections.emplace_back (track.sections.empty() ? 0.0 : partStart, label);
        lastLabel = label;

        for (int k = 0; k < bars; ++k)
        {
            const double barStart = partStart + k * bar;
            // The pad chord, struck on the downbeat and fading through the bar.
            const int from = (int) std::lround (barStart * sampleRate);
            const int to = std::min (buffer.getNumSamples(), (int) std::lround ((barStart + bar) * sampleRate));
            for (int i = from; i < to; ++i)
            {
                const double t = i / sampleRate, u = t - barStart;
                double v = 0.0;
                for (auto f : chord)
                    v += std::sin (2.0 * juce::MathConstants<double>::pi * f * t);
                const double attack = std::min (1.0, u / 0.005);
                const double fade = std::min (1.0, (bar - u) / 0.005);
                const auto sample = (float) (level * 0.1 * v * attack * fade * std::exp (-u / (0.6 * bar)));
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    buffer.addSample (c, i, sample);
            }

            for (int q = 0; q < 4; ++q)
            {
                const double t = barStart + q * beat;
                if (kick)
                    addHit (buffer, sampleRate, t, Hit::kick, level);
                if (part == Segment::intro || kick || part == Segment::outro)
                {
                    addHit (buffer, sampleRate, t + 0.5 * beat, Hit::hat, level);
                    addHit (buffer, sampleRate, t, Hit::hat, 0.5f * level);
                }
            }

            if (part == Segment::build)
            {
                float previous = 0.0f;
                for (int i = from; i < to; ++i)
                {
                    const double progress = ((k * bar) + (i / sampleRate - barStart)) / (bars * bar);
                    const float n = uniform (noise);
                    const auto sample = (float) (level * 0.5 * std::pow (10.0, -1.5 * (1.0 - progress))) * (n - previous);
                    previous = n;
                    for (int c = 0; c < buffer.getNumChannels(); ++c)
                        buffer.addSample (c, i, sample);
                }
            }
        }
        barIndex += bars;
    }
    return track;
}

/** The arrangement the structure tests use: 2 bars of pad, then intro 8, main 16, break 8, build 8,
    drop 16 and outro 8 bars. */
inline std::vector<std::pair<Segment, int>> standardPlan()
{
    return { { Segment::pre, 2 },   { Segment::intro, 8 }, { Segment::main, 16 }, { Segment::pause, 8 },
             { Segment::build, 8 }, { Segment::drop, 16 }, { Segment::outro, 8 } };
}
} // namespace zuv::test
