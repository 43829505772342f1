/*
 * Runs a block through six effect stages in a fixed order, each changing the samples the previous
 * one left. process cuts the block into chunks that fit the work buffer, and processChunk tells
 * each stage whether it is the selected one. A stage that is not selected returns at once when it
 * is idle, or else fades or rings out with the settings it last had. The echo and reverb take
 * turns using the same work buffer, and their tail flags, with the stage levels, tell isRunning
 * when processing can be skipped.
 */
#include "engine/LiveFx.h"

#include <algorithm>
#include <cmath>

namespace zuv::dsp
{
namespace
{
// Smoothed levels approach zero only gradually, so a stage counts as off from this value down.
constexpr float kAudible = 0.0001f;
constexpr float kTailFloor = 0.00001f;
constexpr double kTwoPi = 6.283185307179586476925286766559;

// One-pole smoothing factor: after the given time 1/e, about 37 %, of the distance to the target
// remains.
float coefficientFor (double seconds, double rate) noexcept
{
    return (float) std::exp (-1.0 / (seconds * rate));
}

// Rounding down keeps the result in 0..1 for negative beats too: -0.25 gives 0.75.
double fraction (double x) noexcept
{
    return x - std::floor (x);
}

float triangle (double f) noexcept
{
    return (float) (f < 0.5 ? 2.0 * f : 2.0 - 2.0 * f);
}
} // namespace

LiveFx::LiveFx()
{
    prepare (44100.0, 512);
}

void LiveFx::prepare (double rate, int blockSize)
{
    sampleRate = rate;

    // Lines are powers of two so that a mask wraps their indices. At 44100 Hz this asks for 176404
    // samples and gets 262144.
    echoLength = juce::nextPowerOfTwo ((int32_t) (4.0 * rate) + 4);
    echoL.assign ((size_t) echoLength, 0.0f);
    echoR.assign ((size_t) echoLength, 0.0f);
    echoWrite = 0;
    echoToneL = echoToneR = 0.0f;
    // Negative means no delay has been set yet; the first echo then starts at its target instead
    // of gliding there.
    echoDelay = -1.0f;

    reverb.prepare (rate);
    // At least one sample, because process steps through a block by this size and would not
    // advance with zero.
    work.setSize (2, std::max (1, blockSize), false, true, false);
    work.clear();

    const float c5 = coefficientFor (0.005, rate);
    for (auto* level : { &echoSend, &echoWet, &reverbSend, &rollLevel, &gateDepth, &flangerLevel, &crushLevel })
    {
        level->value = 0.0f;
        level->coefficient = c5;
    }
    gateValue = { 1.0f, coefficientFor (0.0015, rate) };
    flangerDepth = { 0.0f, coefficientFor (0.03, rate) };

    echoTail = reverbTail = false;
    echoLengthBeats = 0.5f;
    echoFeedback = 0.5f;
    echoWetTarget = 0.0f;
    reverbRoomSize = 0.7f;

    flangerLength = juce::nextPowerOfTwo ((int32_t) (0.012 * rate) + 4);
    flangerL.assign ((size_t) flangerLength, 0.0f);
    flangerR.assign ((size_t) flangerLength, 0.0f);
    flangerWrite = 0;
    flangerPeriod = flangerBeats[0];
    flangerFeedback = 0.25f;

    // A full phase makes the first crushed sample refresh the held values, which are still zero.
    crushPhase = 1.0f;
    crushIncrement = 1.0f;
    crushSteps = 32768.0f;
    crushHeldL = crushHeldR = 0.0f;

    rollLength = juce::nextPowerOfTwo ((int32_t) (2.5 * rate) + 4);
    rollL.assign ((size_t) rollLength, 0.0f);
    rollR.assign ((size_t) rollLength, 0.0f);
    rollWrite = rollStart = rollCount = rollCounter = 0;
    rollActive = rollCaptured = false;
}

bool LiveFx::isRunning() const noexcept
{
    return echoTail || reverbTail || rollActive || rollLevel.value > kAudible || gateDepth.value > kAudible
           || flangerLevel.value > kAudible || crushLevel.value > kAudible;
}

void LiveFx::process (float* left, float* right, int numSamples, bool on, int type, float param, float amount, double tempo,
                      double beat) noexcept
{
    // An unselected unit must still be processed until its fades and tails are over.
    if (numSamples <= 0 || ! (on || isRunning()))
        return;

    // Clamping would let a NaN through, and it would spread into delays and phases.
    if (! std::isfinite (tempo))
        tempo = 120.0;
    if (! std::isfinite (beat))
        beat = 0.0;

    const double beatsPerSample = std::clamp (tempo, 20.0, 400.0) / 60.0 / sampleRate;
    const int chunk = work.getNumSamples();

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        // The beat moves on with each chunk, so the gate and flanger phases continue across chunk
        // borders.
        processChunk (left + start, right + start, n, on, type, param, amount, tempo, beat + start * beatsPerSample);
    }
}

void LiveFx::processChunk (float* l, float* r, int n, bool on, int type, float param, float amount, double tempo,
                           double beat) noexcept
{
    const double t = std::clamp (tempo, 20.0, 400.0);
    const double samplesPerBeat = 60.0 / t * sampleRate;
    const double beatsPerSample = t / 60.0 / sampleRate;

    auto selected = [on, type] (FxType fx) { return on && type == (int) fx; };

    // Settings are stored only while the echo is selected, so a ringing tail ignores later
    // parameter changes made for another effect.
    if (selected (FxType::echo))
    {
        echoLengthBeats = (float) beatsFor (echoBeats, param);
        echoFeedback = 0.3f + 0.4f * amount;
        echoWetTarget = 0.25f + 0.55f * amount;
    }
    if (selected (FxType::reverb))
        reverbRoomSize = 0.5f + 0.48f * param;

    runRoll (l, r, n, selected (FxType::roll), samplesPerBeat, param);
    runGate (l, r, n, selected (FxType::gate), beat, beatsPerSample, param, amount);
    runFlanger (l, r, n, selected (FxType::flanger), beat, beatsPerSample, param, amount);
    runCrush (l, r, n, selected (FxType::crush), param, amount);
    runEcho (l, r, n, selected (FxType::echo), samplesPerBeat);
    runReverb (l, r, n, selected (FxType::reverb), amount);
}

void LiveFx::runRoll (float* l, float* r, int n, bool selected, double samplesPerBeat, float param) noexcept
{
    // Selecting the roll starts a new capture, even if the previous repeat is still fading out.
    if (selected && ! rollActive)
    {
        rollActive = true;
        rollCaptured = false;
        rollStart = rollWrite;
        rollCount = 0;
        rollCounter = 0;
    }
    else if (! selected)
    {
        rollActive = false;
    }

    if (! selected && rollLevel.value <= kAudible)
    {
        rollCaptured = false;
        return;
    }

    // At 120 bpm and 44100 Hz a beat has 22050 samples, so param 0.5 picks half a beat, 11025
    // samples. The upper limit matters at slow tempos: one beat at 20 bpm is 132300 samples, more
    // than the 131072 of the line.
    const auto length = (int32_t) std::clamp (std::trunc (beatsFor (rollBeats, param) * samplesPerBeat), 64.0,
                                              (double) (rollLength - 1));
    const int32_t mask = rollLength - 1;

    for (int i = 0; i < n; ++i)
    {
        const float level = rollLevel.step (selected ? 1.0f : 0.0f);
        const float xl = l[i], xr = r[i];
        float wl = xl, wr = xr;

        if (rollCaptured)
        {
            // Also while released: the repeat keeps playing under the fade, so letting go of the
            // roll never jumps from the repeat to the live audio.
            const int32_t period = std::max (1, std::min (rollCount, length));
            // The period may have shrunk since the last sample; the remainder brings the position
            // back inside it. It cannot exceed the captured count, so a longer setting never reads
            // beyond the capture.
            const int32_t p = rollCounter % period;
            rollCounter = p + 1;
            // Ramps over 64 samples at both ends hide the seam of the loop; its first and last
            // samples play at 1/64.
            const float fade = std::min ({ 1.0f, (float) (p + 1) / 64.0f, (float) (period - p) / 64.0f });
            const auto index = (size_t) ((rollStart + p) & mask);
            wl = rollL[index] * fade;
            wr = rollR[index] * fade;
        }
        else if (selected)
        {
            rollL[(size_t) rollWrite] = xl;
            rollR[(size_t) rollWrite] = xr;
            rollWrite = (rollWrite + 1) & mask;

            // The live audio fades down over the last 64 captured samples to meet the quiet start
            // of the first repeat. The line stores it without the fade, since playback applies its
            // own.
            const float fade = std::min (1.0f, std::max (0.0f, (float) (length - rollCount) / 64.0f));
            wl = xl * fade;
            wr = xr * fade;

            // At or past the length: a length shortened during the capture ends it at once.
            if (++rollCount >= length)
                rollCaptured = true;
        }

        l[i] = xl + (wl - xl) * level;
        r[i] = xr + (wr - xr) * level;
    }
}

void LiveFx::runGate (float* l, float* r, int n, bool selected, double beat, double beatsPerSample, float param,
                      float amount) noexcept
{
    if (! selected && gateDepth.value <= kAudible)
        return;

    const double length = beatsFor (gateBeats, param);
    const float depthTarget = selected ? 0.2f + 0.8f * amount : 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // Open for the first half of each gate length: with a length of 1 beat, beat 2.25 is open
        // and 2.75 closed.
        const double phase = fraction ((beat + i * beatsPerSample) / length);
        const float gate = gateValue.step (phase < 0.5 ? 1.0f : 0.0f);
        const float depth = gateDepth.step (depthTarget);
        // Depth sets how far a closed gate lowers the signal: at amount 0 to 0.8, at amount 1 to
        // silence.
        const float g = 1.0f - (1.0f - gate) * depth;
        l[i] *= g;
        r[i] *= g;
    }
}

void LiveFx::runFlanger (float* l, float* r, int n, bool selected, double beat, double beatsPerSample, float param,
                         float amount) noexcept
{
    // After release the depth aims at its own value and so stands still while the level fades.
    float depthTarget = flangerDepth.value;
    float levelTarget = 0.0f;

    if (selected)
    {
        flangerPeriod = beatsFor (flangerBeats, param);
        flangerFeedback = 0.25f + 0.6f * amount;
        depthTarget = 0.35f + 0.65f * amount;
        levelTarget = 1.0f;
    }
    else if (flangerLevel.value <= kAudible)
    {
        return;
    }

    // Lowers the sum of dry and delayed signal to make up for the level that feedback adds.
    const float norm = 0.55f / (1.0f + 0.45f * flangerFeedback);
    const auto minDelay = (float) (0.0004 * sampleRate);
    const auto sweep = (float) (0.0075 * sampleRate);
    const int32_t mask = flangerLength - 1;

    auto read = [mask] (const std::vector<float>& line, int32_t write, float delay) noexcept
    {
        // Linear interpolation between two neighbouring samples. The position may be negative:
        // write 5 with delay 17.64 gives -12.64, so index -13, which the mask turns into 1011 in a
        // line of 1024, and a fraction of 0.36.
        const float pos = (float) write - delay;
        const float whole = std::floor (pos);
        const float frac = pos - whole;
        const auto i0 = (int32_t) whole;
        const float a = line[(size_t) (i0 & mask)];
        const float b = line[(size_t) ((i0 + 1) & mask)];
        return a + (b - a) * frac;
    };

    for (int i = 0; i < n; ++i)
    {
        const float level = flangerLevel.step (levelTarget);
        const float depth = flangerDepth.step (depthTarget);
        const double x = (beat + i * beatsPerSample) / flangerPeriod;
        const float lfoL = triangle (fraction (x));
        // A quarter period ahead of the left, which makes the two sides sweep differently.
        const float lfoR = triangle (fraction (x + 0.25));

        const float yl = read (flangerL, flangerWrite, lfoL * depth * sweep + minDelay);
        const float yr = read (flangerR, flangerWrite, lfoR * depth * sweep + minDelay);
        const float xl = l[i], xr = r[i];
        flangerL[(size_t) flangerWrite] = xl + yl * flangerFeedback;
        flangerR[(size_t) flangerWrite] = xr + yr * flangerFeedback;
        flangerWrite = (flangerWrite + 1) & mask;

        l[i] = xl + ((xl + yl) * norm - xl) * level;
        r[i] = xr + ((xr + yr) * norm - xr) * level;
    }
}

void LiveFx::runCrush (float* l, float* r, int n, bool selected, float param, float amount) noexcept
{
    float target = 0.0f;

    if (selected)
    {
        const float p = std::clamp (param, 0.0f, 1.0f);
        // Falls exponentially from 22050 Hz at 0 to 918.75 Hz at 1. At 44100 Hz the increment is
        // then 0.5 to about 0.0208, a new held value every 2 to 48 samples.
        const float frequency = 22050.0f * std::pow (1.0f / 24.0f, p);
        crushIncrement = std::min (1.0f, (float) (frequency / sampleRate));
        // From 32768 steps per unit at amount 0 down to 4 at amount 1, where values are multiples
        // of 0.25.
        crushSteps = std::pow (2.0f, 15.0f - 13.0f * std::clamp (amount, 0.0f, 1.0f));
        target = 1.0f;
    }
    else if (crushLevel.value <= kAudible)
    {
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float level = crushLevel.step (target);
        const float xl = l[i], xr = r[i];

        crushPhase += crushIncrement;
        if (crushPhase >= 1.0f)
        {
            // Keeping the remainder instead of restarting at zero holds the average rate exact
            // when the period is not a whole number of samples.
            crushPhase -= 1.0f;
            crushHeldL = std::round (std::clamp (xl, -1.0f, 1.0f) * crushSteps) / crushSteps;
            crushHeldR = std::round (std::clamp (xr, -1.0f, 1.0f) * crushSteps) / crushSteps;
        }

        // Near full level the held value is output as it is, so no remnant of the dry signal blurs
        // the steps.
        if (level > 0.999f)
        {
            l[i] = crushHeldL;
            r[i] = crushHeldR;
        }
        else
        {
            l[i] = xl + (crushHeldL - xl) * level;
            r[i] = xr + (crushHeldR - xr) * level;
        }
    }
}

void LiveFx::runEcho (float* l, float* r, int n, bool selected, double samplesPerBeat) noexcept
{
    if (! selected && ! echoTail)
        return;

    // The buffer first holds the faded input; the loop below replaces it with the delayed signal
    // sample by sample. n must not exceed its size, which process ensures.
    float* wl = work.getWritePointer (0);
    float* wr = work.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const float send = echoSend.step (selected ? 1.0f : 0.0f);
        wl[i] = l[i] * send;
        wr[i] = r[i] * send;
    }

    // Two beats at 20 bpm are 264600 samples at 44100 Hz, longer than the line, so the delay stops
    // at 262140.
    const auto target = (float) std::clamp ((double) echoLengthBeats * samplesPerBeat, 1.0, (double) (echoLength - 4));
    if (echoDelay < 0.0f)
        echoDelay = target;

    // A changed delay glides with a 50 ms time constant rather than jumping to another place in
    // the line.
    const float glide = coefficientFor (0.05, sampleRate);
    const float feedback = std::clamp (echoFeedback, 0.0f, 0.95f);
    const auto tone = (float) (1.0 - std::exp (-kTwoPi * 5000.0 / sampleRate));
    const int32_t mask = echoLength - 1;

    for (int i = 0; i < n; ++i)
    {
        echoDelay = target + (echoDelay - target) * glide;

        double pos = (double) echoWrite - (double) echoDelay;
        if (pos < 0.0)
            pos += (double) echoLength;
        const auto i0 = (int32_t) pos;
        const auto frac = (float) (pos - (double) i0);
        const auto a = (size_t) (i0 & mask);
        const auto b = (size_t) ((i0 + 1) & mask);
        const float yl = echoL[a] + (echoL[b] - echoL[a]) * frac;
        const float yr = echoR[a] + (echoR[b] - echoR[a]) * frac;

        // The low-pass sits only in the feedback path, so the first repeat keeps its treble and
        // each further one is darker.
        echoToneL += (yl - echoToneL) * tone;
        echoToneR += (yr - echoToneR) * tone;
        echoL[(size_t) echoWrite] = wl[i] + echoToneL * feedback;
        echoR[(size_t) echoWrite] = wr[i] + echoToneR * feedback;
        wl[i] = yl;
        wr[i] = yr;
        echoWrite = (echoWrite + 1) & mask;
    }

    float loudest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // The wet level keeps its last target after release; only the send closes, so the repeats
        // are not faded with it.
        const float wet = echoWet.step (echoWetTarget);
        const float el = wl[i] * wet;
        const float er = wr[i] * wet;
        l[i] += el;
        r[i] += er;
        loudest = std::max ({ loudest, std::abs (el), std::abs (er) });
    }

    // Once released, the echo runs on until a chunk's loudest output is no higher than the floor.
    echoTail = selected || loudest > kTailFloor;
}

void LiveFx::runReverb (float* l, float* r, int n, bool selected, float amount) noexcept
{
    if (! selected && ! reverbTail)
        return;

    float* wl = work.getWritePointer (0);
    float* wr = work.getWritePointer (1);
    // Amount controls what enters the reverb, not what leaves it, so releasing closes the input
    // and leaves the existing tail at its level.
    const float target = selected ? 0.3f + 0.7f * amount : 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const float send = reverbSend.step (target);
        wl[i] = l[i] * send;
        wr[i] = r[i] * send;
    }

    ReverbParams params;
    params.roomSize = reverbRoomSize;
    params.damping = 0.35f;
    params.width = 1.0f;
    params.preDelayMs = 10.0f;
    params.highPassHz = 250.0f;
    params.outputGain = 1.2f;
    reverb.process (wl, wr, n, params);

    float loudest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // The reverb returns only its wet signal, so the dry block stays and the tail is added to
        // it.
        l[i] += wl[i];
        r[i] += wr[i];
        loudest = std::max ({ loudest, std::abs (wl[i]), std::abs (wr[i]) });
    }

    reverbTail = selected || loudest > kTailFloor;
}
} // namespace zuv::dsp
