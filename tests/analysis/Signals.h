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
} // namespace zuv::test
