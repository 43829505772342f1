#include "engine/TrackDecoding.h"

#include "analysis/Filters.h"
#include "common/AudioFiles.h"
#include "engine/FfmpegAudioFormat.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

namespace zuv
{
namespace
{
constexpr int kChunkFrames = 65536;

/** Rates beyond any real audio file: a header claiming one is damaged, and 30 minutes of it
    would not fit in memory. */
constexpr double kMaxSampleRate = 768000.0;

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

void silenceNonFinite (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch, start);
        for (int i = 0; i < count; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, data + i, sizeof bits);
            bits = (bits & 0x7f800000u) == 0x7f800000u ? 0u : bits;
            std::memcpy (data + i, &bits, sizeof bits);
        }
    }
}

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
    // A function-local static is initialised once even when threads race to the first call, and
    // it goes only at exit, after every pool that decodes has been stopped.
    struct Formats
    {
        Formats()
        {
            manager.registerFormat (new juce::WavAudioFormat(), true);
            manager.registerFormat (new juce::AiffAudioFormat(), false);
            manager.registerFormat (new juce::FlacAudioFormat(), false);
            manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
            manager.registerFormat (new FfmpegAudioFormat(), false);
            manager.registerFormat (new CheckedMp3AudioFormat(), false);
        }

        juce::AudioFormatManager manager;
    };

    static Formats formats;
    return formats.manager;
}

namespace
{
/** Builds a waveform summary point by point as frames become available, carrying the filter
    states across calls, so it can run behind the decoder. */
class WaveSummaryBuilder
{
public:
    WaveSummaryBuilder (double sampleRate, int numFrames)
        : n (numFrames)
        , lowFilter ((float) sampleRate, 200.0f)
        , highFilter ((float) sampleRate, 2500.0f)
    {
        summary.hop = std::max (1, (int) std::nearbyint (sampleRate / 150.0));
        const auto points = (size_t) ((n + (juce::int64) summary.hop - 1) / summary.hop);
        summary.overall.resize (points);
        summary.low.resize (points);
        summary.mid.resize (points);
        summary.high.resize (points);
    }

    /** Summarises every point whose frames all lie below availableFrames. */
    void process (const float* left, const float* right, int availableFrames) noexcept
    {
        const int hop = summary.hop;
        const size_t points = summary.overall.size();

        while (nextPoint < points)
        {
            const int start = (int) nextPoint * hop;
            const int end = std::min (start + hop, n);
            if (end > availableFrames)
                return;

            float overall = 0.0f, low = 0.0f, mid = 0.0f, high = 0.0f;

            for (int i = start; i < end; ++i)
            {
                const float l = left[i], r = right[i];
                overall = std::max (overall, std::max (std::abs (l), std::abs (r)));

                const float x = (l + r) * 0.5f;
                const float lowBand = lowFilter.lowPass (x);
                const float highBand = highFilter.highPass (x);
                const float midBand = x - lowBand - highBand;

                low = std::max (low, std::abs (lowBand));
                mid = std::max (mid, std::abs (midBand));
                high = std::max (high, std::abs (highBand));
            }

            summary.overall[nextPoint] = peakToByte (overall);
            summary.low[nextPoint] = peakToByte (low);
            summary.mid[nextPoint] = peakToByte (mid);
            summary.high[nextPoint] = peakToByte (1.6f * high);
            ++nextPoint;
        }
    }

    WaveSummary take() noexcept { return std::move (summary); }

private:
    const int n;
    analysis::Svf lowFilter, highFilter;
    WaveSummary summary;
    size_t nextPoint = 0;
};

/** Runs the summary on a thread of its own, a few chunks behind the decoder, so that a load
    costs about as long as the decoding alone. Falls back to summarising at the end when no
    thread can be started. */
class ConcurrentSummary
{
public:
    ConcurrentSummary (const juce::AudioBuffer<float>& source, double sampleRate)
        : buffer (source)
        , builder (sampleRate, source.getNumSamples())
    {
        try
        {
            worker = std::thread ([this] { run(); });
        }
        catch (const std::system_error&)
        {
        }
    }

    ~ConcurrentSummary() { stop(); }

    /** [decoding thread] Frames below this count are final. */
    void framesReady (int frames) noexcept
    {
        ready.store (frames, std::memory_order_release);
        ready.notify_one();
    }

    /** [decoding thread] Waits for the whole summary. */
    WaveSummary finish()
    {
        framesReady (buffer.getNumSamples());
        if (worker.joinable())
            worker.join();
        else
            builder.process (buffer.getReadPointer (0), buffer.getReadPointer (1), buffer.getNumSamples());

        return builder.take();
    }

private:
    void run() noexcept
    {
        const int n = buffer.getNumSamples();
        int seen = 0;

        while (seen < n && ! abandoned.load (std::memory_order_acquire))
        {
            ready.wait (seen, std::memory_order_acquire);
            seen = ready.load (std::memory_order_acquire);
            builder.process (buffer.getReadPointer (0), buffer.getReadPointer (1), seen);
        }
    }

    void stop() noexcept
    {
        if (! worker.joinable())
            return;

        abandoned.store (true, std::memory_order_release);
        ready.store (-1, std::memory_order_release); // wakes the wait; -1 is never a real count
        ready.notify_one();
        worker.join();
    }

    const juce::AudioBuffer<float>& buffer;
    WaveSummaryBuilder builder;
    std::atomic<int> ready { 0 };          ///< written by the decoder, read by the worker
    std::atomic<bool> abandoned { false }; ///< written by the decoder when it gives up
    std::thread worker;
};

/** Asks the kernel to back a large track with huge pages: a five-minute track is about a
    hundred megabytes, and faulting it in 4 KB at a time costs a noticeable part of a load. */
void adviseLargePages (juce::AudioBuffer<float>& buffer) noexcept
{
#if JUCE_LINUX
    constexpr uintptr_t kHuge = 2u << 20;
    const auto begin = reinterpret_cast<uintptr_t> (buffer.getWritePointer (0));
    const auto end = reinterpret_cast<uintptr_t> (buffer.getWritePointer (1) + buffer.getNumSamples());
    const auto alignedBegin = (begin + kHuge - 1) & ~(kHuge - 1);
    const auto alignedEnd = end & ~(kHuge - 1);
    if (alignedEnd > alignedBegin)
        ::madvise (reinterpret_cast<void*> (alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
#else
    juce::ignoreUnused (buffer);
#endif
}
} // namespace

WaveSummary computeWaveSummary (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    WaveSummaryBuilder builder (sampleRate, buffer.getNumSamples());

    if (buffer.getNumSamples() > 0 && buffer.getNumChannels() >= 1)
        builder.process (buffer.getReadPointer (0), buffer.getReadPointer (std::min (1, buffer.getNumChannels() - 1)),
                         buffer.getNumSamples());

    return builder.take();
}

TrackAudioPtr loadTrack (const juce::File& file, const std::atomic<bool>* cancel)
{
    // A FIFO or a device would block the open or never end; only plain files are audio.
    if (! isRegularFile (file.getFullPathName()))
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
        adviseLargePages (track->buffer);

        const bool mono = reader->numChannels == 1;
        ConcurrentSummary summary (track->buffer, rate);

        for (juce::int64 offset = 0; offset < n; offset += kChunkFrames)
        {
            if (cancelled (cancel))
                return nullptr;

            const int start = (int) offset;
            const int count = (int) std::min<juce::int64> (kChunkFrames, n - offset);
            reader->read (&track->buffer, start, count, offset, true, true);

            // While the chunk is still in the cache: both channels of a mono file hold the same
            // signal, and corrupt samples become silence.
            if (mono)
                track->buffer.copyFrom (1, start, track->buffer, 0, start, count);

            silenceNonFinite (track->buffer, start, count);
            summary.framesReady (start + count);
        }

        track->summary = summary.finish();
        return track;
    }
    catch (const std::bad_alloc&)
    {
        // A header that asks for more memory than there is fails this one file.
        return nullptr;
    }
}
} // namespace zuv
