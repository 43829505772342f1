#include "engine/TrackDecoding.h"

#include "engine/FfmpegAudioFormat.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace zuv
{
namespace
{
constexpr int kChunkFrames = 65536;

/** Rates beyond any real audio file: a header claiming one is damaged, and 30 minutes of it
    would not fit in memory. */
constexpr double kMaxSampleRate = 768000.0;

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file.getFullPathName().isNotEmpty()
           && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISREG (info.st_mode);
}

bool storesPlainSamples (const juce::AudioFormatReader& reader)
{
    const auto& name = reader.getFormatName();
    return name == "WAV file" || name == "AIFF file";
}

/** The most frames the file's bytes can stand for. Plain samples need bytesPerFrame each; no
    codec packs more than a few thousand silent frames into one byte, so a header that claims
    more than that is damaged and must not decide how much memory is taken. */
juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    if (storesPlainSamples (reader))
        return fileBytes / std::max<juce::int64> (1, (juce::int64) reader.numChannels * reader.bitsPerSample / 8);

    constexpr juce::int64 kMostFramesPerByte = 16384;
    return fileBytes * kMostFramesPerByte + kChunkFrames;
}

bool cancelled (const std::atomic<bool>* cancel) noexcept
{
    return cancel != nullptr && cancel->load (std::memory_order_relaxed);
}

void silenceNonFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, data + i, sizeof bits);
            if ((bits & 0x7f800000u) == 0x7f800000u)
                data[i] = 0.0f;
        }
    }
}

/** Trapezoidal state-variable filter with Butterworth damping, low-pass and high-pass outputs. */
struct Svf
{
    static constexpr float k = 1.4142271f;

    Svf (float cutoffHz, float rate)
    {
        const float g = (float) std::tan (juce::MathConstants<double>::pi * cutoffHz / rate);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    float a1, a2, a3;
    float s1 = 0.0f, s2 = 0.0f;
    float lp = 0.0f, bp = 0.0f;

    inline void tick (float x) noexcept
    {
        const float d = x - s2;
        bp = a1 * s1 + a2 * d;
        lp = s2 + a2 * s1 + a3 * d;
        s1 = 2.0f * bp - s1;
        s2 = 2.0f * lp - s2;
    }

    inline float highPass (float x) const noexcept { return x - k * bp - lp; }
};

uint8_t peakToByte (float peak) noexcept
{
    const float v = std::nearbyint (std::sqrt (std::min (peak, 1.0f)) * 255.0f);
    return (uint8_t) std::clamp (v, 0.0f, 255.0f);
}
/** MPEG audio frame header fields that matter for finding the next frame. */
struct MpegHeader
{
    int version = 0; ///< 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;   ///< 3 layer I, 2 layer II, 1 layer III
    int sampleRate = 0;
    int frameBytes = 0;
};

bool parseMpegHeader (const uint8_t* b, MpegHeader& h)
{
    const uint32_t word = (uint32_t) b[0] << 24 | (uint32_t) b[1] << 16 | (uint32_t) b[2] << 8 | b[3];
    if ((word >> 21) != 0x7ff)
        return false;

    h.version = (int) (word >> 19) & 3;
    h.layer = (int) (word >> 17) & 3;
    const int bitrateIndex = (int) (word >> 12) & 15;
    const int rateIndex = (int) (word >> 10) & 3;
    const int padding = (int) (word >> 9) & 1;

    if (h.version == 1 || h.layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;

    static constexpr int kBitrates[2][3][15] = {
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },    // MPEG-2/2.5 layer I
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },         // layer II
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } },       // layer III
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 }, // MPEG-1 layer I
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },    // layer II
          { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },   // layer III
    };
    static constexpr int kRates[3] = { 44100, 48000, 32000 };

    const bool mpeg1 = h.version == 3;
    const int bitrate = kBitrates[mpeg1 ? 1 : 0][3 - h.layer][bitrateIndex] * 1000;
    h.sampleRate = kRates[rateIndex] >> (mpeg1 ? 0 : (h.version == 2 ? 1 : 2));

    if (h.layer == 3)
        h.frameBytes = (12 * bitrate / h.sampleRate + padding) * 4;
    else if (h.layer == 1 && ! mpeg1)
        h.frameBytes = 72 * bitrate / h.sampleRate + padding;
    else
        h.frameBytes = 144 * bitrate / h.sampleRate + padding;

    return h.frameBytes >= 4;
}

/** True when the stream starts, after an optional ID3v2 tag, with two consistent MPEG frames. */
bool startsWithMpegFrames (juce::InputStream& in)
{
    uint8_t head[10] {};
    if (in.read (head, 10) != 10)
        return false;

    juce::int64 start = 0;
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3')
    {
        const juce::int64 size = (head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f);
        start = 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
    }

    uint8_t bytes[4] {};
    MpegHeader first, second;
    if (! in.setPosition (start) || in.read (bytes, 4) != 4 || ! parseMpegHeader (bytes, first))
        return false;

    if (! in.setPosition (start + first.frameBytes) || in.read (bytes, 4) != 4 || ! parseMpegHeader (bytes, second))
        return false;

    return second.version == first.version && second.layer == first.layer && second.sampleRate == first.sampleRate;
}

/** The framework's MP3 reader as the last resort. It finds "frames" in any noise, so a stream
    that does not open with real MPEG frames is refused before it gets there. */
class CheckedMp3AudioFormat final : public juce::MP3AudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        if (stream == nullptr)
            return nullptr;

        const auto start = stream->getPosition();
        const bool plausible = startsWithMpegFrames (*stream);
        stream->setPosition (start);

        if (! plausible)
        {
            if (deleteStreamIfOpeningFails)
                delete stream;
            return nullptr;
        }

        return juce::MP3AudioFormat::createReaderFor (stream, deleteStreamIfOpeningFails);
    }
};
} // namespace

juce::AudioFormatManager& audioFormats()
{
    // A function-local static is initialised once even when threads race to the first call.
    static juce::AudioFormatManager* const manager = []
    {
        auto* m = new juce::AudioFormatManager();
        m->registerFormat (new juce::WavAudioFormat(), true);
        m->registerFormat (new juce::AiffAudioFormat(), false);
        m->registerFormat (new juce::FlacAudioFormat(), false);
        m->registerFormat (new juce::OggVorbisAudioFormat(), false);
        m->registerFormat (new FfmpegAudioFormat(), false);
        m->registerFormat (new CheckedMp3AudioFormat(), false);
        return m;
    }();

    return *manager;
}

const juce::StringArray& audioExtensions()
{
    static const juce::StringArray extensions { ".wav", ".wave", ".aif", ".aiff", ".flac", ".ogg",
                                                ".mp3", ".m4a", ".aac", ".mp4", ".caf" };
    return extensions;
}

bool isAudioFile (const juce::File& file)
{
    if (! isRegularFile (file))
        return false;

    return audioExtensions().contains (file.getFileExtension().toLowerCase(), false);
}

WaveSummary computeWaveSummary (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    WaveSummary summary;
    summary.hop = std::max (1, (int) std::nearbyint (sampleRate / 150.0));

    const int n = buffer.getNumSamples();
    const int hop = summary.hop;
    const size_t points = (size_t) ((n + (juce::int64) hop - 1) / hop);

    summary.overall.resize (points);
    summary.low.resize (points);
    summary.mid.resize (points);
    summary.high.resize (points);

    if (n == 0 || buffer.getNumChannels() < 1)
        return summary;

    const float rate = (float) sampleRate;
    Svf lowFilter (std::min (200.0f, 0.45f * rate), rate);
    Svf highFilter (std::min (2500.0f, 0.45f * rate), rate);

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (std::min (1, buffer.getNumChannels() - 1));

    for (size_t p = 0; p < points; ++p)
    {
        const int start = (int) p * hop;
        const int end = std::min (start + hop, n);
        float overall = 0.0f, low = 0.0f, mid = 0.0f, high = 0.0f;

        for (int i = start; i < end; ++i)
        {
            const float l = left[i], r = right[i];
            overall = std::max (overall, std::max (std::abs (l), std::abs (r)));

            const float x = (l + r) * 0.5f;
            lowFilter.tick (x);
            highFilter.tick (x);

            const float lowBand = lowFilter.lp;
            const float highBand = highFilter.highPass (x);
            const float midBand = x - lowBand - highBand;

            low = std::max (low, std::abs (lowBand));
            mid = std::max (mid, std::abs (midBand));
            high = std::max (high, std::abs (highBand));
        }

        summary.overall[p] = peakToByte (overall);
        summary.low[p] = peakToByte (low);
        summary.mid[p] = peakToByte (mid);
        summary.high[p] = peakToByte (1.6f * high);
    }

    return summary;
}

TrackAudioPtr loadTrack (const juce::File& file, const std::atomic<bool>* cancel)
{
    // A FIFO or a device would block the open or never end; only plain files are audio.
    if (! isRegularFile (file))
        return nullptr;

    try
    {
        std::unique_ptr<juce::AudioFormatReader> reader (audioFormats().createReaderFor (file));
        if (reader == nullptr)
            return nullptr;

        const double rate = reader->sampleRate;
        if (! (rate > 0.0) || rate > kMaxSampleRate || reader->lengthInSamples < 1)
            return nullptr;

        // Uncompressed data shorter than its header claims is a truncated or crafted file.
        const auto fileBytes = file.getSize();
        if (storesPlainSamples (*reader) && reader->lengthInSamples > framesTheFileCanHold (*reader, fileBytes))
            return nullptr;

        juce::int64 n = std::min (reader->lengthInSamples, (juce::int64) (rate * kMaxTrackSec));
        n = std::min (n, framesTheFileCanHold (*reader, fileBytes));
        n = std::min<juce::int64> (n, std::numeric_limits<int>::max());

        if (n < 1)
            return nullptr;

        auto track = std::make_shared<TrackAudio>();
        track->path = file.getFullPathName();
        track->sampleRate = rate;
        track->buffer.setSize (2, (int) n);

        for (juce::int64 offset = 0; offset < n; offset += kChunkFrames)
        {
            if (cancelled (cancel))
                return nullptr;

            const int count = (int) std::min<juce::int64> (kChunkFrames, n - offset);
            reader->read (&track->buffer, (int) offset, count, offset, true, true);
        }

        if (reader->numChannels == 1)
            track->buffer.copyFrom (1, 0, track->buffer, 0, 0, (int) n);

        silenceNonFinite (track->buffer);
        track->summary = computeWaveSummary (track->buffer, rate);
        return track;
    }
    catch (const std::bad_alloc&)
    {
        // A header that asks for more memory than there is fails this one file.
        return nullptr;
    }
}
} // namespace zuv
