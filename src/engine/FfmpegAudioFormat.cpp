/*
 * Decodes compressed audio for JUCE through FFmpeg. Opening a file probes the container through
 * callbacks on the JUCE stream, opens a decoder and loads the audio packets into memory, which
 * also yields the length. Reads then decode those packets in order into a planar float buffer and
 * copy from it, starting over from the first packet when a read goes backwards. The packet index,
 * the decoder's state and the pending buffer together describe one place in the file, so they are
 * reset together.
 */
#include "engine/FfmpegAudioFormat.h"

// FFmpeg's headers are plain C and declare no linkage for C++, so without this block the calls
// would not link.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

namespace zuv
{
namespace
{
/** Only the containers this format claims, so random bytes are never taken for some exotic
    format that happens to probe positively. */
constexpr const char* kContainerWhitelist = "mp3,mov,mp4,m4a,3gp,3g2,mj2,aac,caf,wav,ogg";

/** Readers never report more frames than an AudioBuffer can index. */
constexpr int64_t kMaxFrames = std::numeric_limits<int>::max();
constexpr int kMaxChannels = 64;
constexpr int kMaxSampleRate = 768000;
constexpr int kIoBufferBytes = 1 << 16;

/** FFmpeg reports damaged input loudly on stderr; a decoder inside an app must stay quiet. */
void silenceFfmpegLog()
{
    // The log level is global to the process, so setting it once serves all readers.
    static std::once_flag once;
    std::call_once (once, [] { av_log_set_level (AV_LOG_QUIET); });
}

juce::String dictValue (const AVDictionary* dict, const char* key)
{
    // Returns an empty string when the key is absent. With no flags set, the lookup ignores case.
    if (auto* entry = av_dict_get (dict, key, nullptr, 0))
        return juce::String::fromUTF8 (entry->value).trim();

    return {};
}

// One open file. The JUCE base class owns the input stream and deletes it after this class's
// destructor has run, so the stream outlives the FFmpeg objects that read from it.
class FfmpegReader final : public juce::AudioFormatReader
{
public:
    explicit FfmpegReader (juce::InputStream* stream)
        : juce::AudioFormatReader (stream, "FFmpeg file")
    {
    }

    ~FfmpegReader() override
    {
        // Also runs after an open that stopped halfway; FFmpeg's free functions accept pointers
        // that are still null.
        for (auto* packet : packets)
            av_packet_free (&packet);

        av_frame_free (&frame);
        swr_free (&resampler);
        avcodec_free_context (&codec);
        // Leaves the I/O context alone because it was supplied from outside, so that is freed
        // separately below, after the container that uses it.
        avformat_close_input (&container);

        if (io != nullptr)
        {
            // The buffer is freed through the context, since FFmpeg may have replaced the one
            // passed in, and avio_context_free does not free it.
            av_freep (&io->buffer);
            avio_context_free (&io);
        }
    }

    /** Opens the container, picks its best audio stream and demuxes all of it. */
    bool open()
    {
        silenceFfmpegLog();

        auto* ioBuffer = static_cast<unsigned char*> (av_malloc (kIoBufferBytes));
        if (ioBuffer == nullptr)
            return false;

        io = avio_alloc_context (ioBuffer, kIoBufferBytes, 0, this, &FfmpegReader::readCallback, nullptr,
                                 &FfmpegReader::seekCallback);
        if (io == nullptr)
        {
            // Until the context exists the buffer has no other owner; from then on the destructor
            // frees it.
            av_free (ioBuffer);
            return false;
        }

        container = avformat_alloc_context();
        if (container == nullptr)
            return false;

        container->pb = io;
        // Marks the I/O context as the caller's, so that FFmpeg does not close it with the
        // container.
        container->flags |= AVFMT_FLAG_CUSTOM_IO;

        AVDictionary* options = nullptr;
        av_dict_set (&options, "format_whitelist", kContainerWhitelist, 0);
        const int opened = avformat_open_input (&container, nullptr, nullptr, &options);
        av_dict_free (&options);

        if (opened < 0)
            return false; // avformat_open_input freed the context on failure

        if (avformat_find_stream_info (container, nullptr) < 0)
            return false;

        const AVCodec* decoder = nullptr;
        // Chooses the stream and finds its decoder in one call. A negative index means there is no
        // usable audio stream.
        streamIndex = av_find_best_stream (container, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || decoder == nullptr)
            return false;

        auto* stream = container->streams[streamIndex];
        const auto* params = stream->codecpar;

        // The header's values come from the file, so they are checked before the decoder and
        // buffers are set up from them.
        if (params->sample_rate <= 0 || params->sample_rate > kMaxSampleRate)
            return false;
        if (params->ch_layout.nb_channels <= 0 || params->ch_layout.nb_channels > kMaxChannels)
            return false;

        codec = avcodec_alloc_context3 (decoder);
        if (codec == nullptr || avcodec_parameters_to_context (codec, params) < 0)
            return false;

        // Gives the decoder the unit in which packet timestamps are counted.
        codec->pkt_timebase = stream->time_base;
        codec->thread_count = 0; // as many as FFmpeg finds useful; only some codecs thread at all

        if (avcodec_open2 (codec, decoder, nullptr) < 0)
            return false;

        frame = av_frame_alloc();
        if (frame == nullptr)
            return false;

        sampleRate = params->sample_rate;
        numChannels = (unsigned int) params->ch_layout.nb_channels;
        // With these two fields JUCE treats the int destination buffers as 32-bit floats, which is
        // why readSamples casts them.
        bitsPerSample = 32;
        usesFloatingPointData = true;

        readMetadata (stream);

        // Needs the opened codec and the frame, because finding the length may involve decoding.
        if (! demuxAll (stream))
            return false;

        lengthInSamples = std::min<juce::int64> (lengthInSamples, kMaxFrames);
        return lengthInSamples > 0;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        // Takes numSamples by reference: it zeroes whatever lies past the end and shortens the
        // count to what remains.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples,
                                           lengthInSamples);

        if (numSamples <= 0)
            return true;

        try
        {
            // Decoding only runs forwards, so an earlier start means decoding again from the first
            // packet. Reads in ascending order continue where the last one stopped.
            if (startSampleInFile < position)
                rewind();

            while (position < startSampleInFile)
            {
                if (pendingFrames == 0 && ! decodeNextFrame())
                    break;

                // Discards decoded frames up to the start. To reach 3000 from 0 with frames of
                // 1152, it drops 1152, 1152 and 696, leaving 456 pending for the copy.
                const auto skip = (int) std::min<int64_t> (pendingFrames, startSampleInFile - position);
                pendingOffset += skip;
                pendingFrames -= skip;
                position += skip;
            }

            int written = 0;

            // Not equal when the packets ran out during the skip; nothing is copied then and the
            // whole request becomes silence.
            if (position == startSampleInFile)
            {
                while (written < numSamples)
                {
                    if (pendingFrames == 0 && ! decodeNextFrame())
                        break;

                    const int count = std::min (pendingFrames, numSamples - written);

                    for (int ch = 0; ch < numDestChannels; ++ch)
                        if (auto* dest = destChannels[ch])
                        {
                            auto* out = reinterpret_cast<float*> (dest) + startOffsetInDestBuffer + written;

                            // A frame may carry fewer channels than the destination has; the extra
                            // ones are zeroed so no old data remains in them.
                            if (ch < pendingChannels)
                                std::memcpy (out, pendingData (ch) + pendingOffset, (size_t) count * sizeof (float));
                            else
                                std::fill (out, out + count, 0.0f);
                        }

                    pendingOffset += count;
                    pendingFrames -= count;
                    position += count;
                    written += count;
                }
            }

            // Fills the rest when the decoder delivers fewer frames than the announced length.
            zeroFrom (destChannels, numDestChannels, startOffsetInDestBuffer + written, numSamples - written);
        }
        catch (const std::bad_alloc&)
        {
            // A damaged stream that makes the decoder ask for too much yields silence, not a crash.
            zeroFrom (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
            failed = true;
        }

        return true;
    }

private:
    static int readCallback (void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<FfmpegReader*> (opaque);
        const int got = self->input->read (buffer, size);
        // FFmpeg expects an error code at the end of the data, not 0. A failed read is reported as
        // the end as well.
        return got > 0 ? got : AVERROR_EOF;
    }

    static int64_t seekCallback (void* opaque, int64_t offset, int whence)
    {
        auto* in = static_cast<FfmpegReader*> (opaque)->input;
        const auto total = in->getTotalLength();

        // FFmpeg may add the force flag to the seek mode, so it is masked off before the
        // comparison.
        switch (whence & ~AVSEEK_FORCE)
        {
            case AVSEEK_SIZE:
                // A size query: answers with the length and leaves the stream position alone.
                return total;
            case SEEK_SET:
                break;
            case SEEK_CUR:
                // Relative modes are turned into an absolute offset, so the range check and the
                // setPosition call below serve all three.
                offset += in->getPosition();
                break;
            case SEEK_END:
                if (total < 0)
                    return -1;
                offset += total;
                break;
            default:
                return -1;
        }

        if (offset < 0 || ! in->setPosition (offset))
            return -1;

        return in->getPosition();
    }

    void readMetadata (const AVStream* stream)
    {
        for (auto* key : { "title", "artist", "album", "genre" })
        {
            auto value = dictValue (container->metadata, key);
            // The container's tag wins and the stream's is the fallback. Ogg files, for one, carry
            // their tags on the stream.
            if (value.isEmpty())
                value = dictValue (stream->metadata, key);
            if (value.isNotEmpty())
                metadataValues.set (key, value);
        }
    }

    /** Keeps every packet of the audio stream and counts the frames they decode to, less the
        encoder delay and end padding the container announces. */
    bool demuxAll (const AVStream* stream)
    {
        // One tick of this time base is one audio frame, so rescaling to it turns stream time into
        // frame counts.
        const AVRational frameBase { 1, (int) sampleRate };
        int64_t totalFrames = 0;
        int64_t skipped = 0;
        bool durationsKnown = true;
        bool timestampsRise = true;
        int64_t firstPts = AV_NOPTS_VALUE, lastPts = AV_NOPTS_VALUE;

        for (;;)
        {
            AVPacket* packet = av_packet_alloc();
            if (packet == nullptr)
                return false;

            if (av_read_frame (container, packet) < 0)
            {
                av_packet_free (&packet);
                break;
            }

            // Packets of other streams, such as video or cover art, are freed at once.
            if (packet->stream_index != streamIndex)
            {
                av_packet_free (&packet);
                continue;
            }

            // A duration of 368640 in units of 1/14112000 s is 1152 frames at 44.1 kHz. A single
            // packet without a duration makes the sum unusable, so the length is then found
            // another way.
            if (packet->duration > 0)
                totalFrames += av_rescale_q (packet->duration, stream->time_base, frameBase);
            else
                durationsKnown = false;

            // A missing, repeated or falling timestamp rules out measuring the length from first
            // to last.
            if (packet->pts == AV_NOPTS_VALUE || (lastPts != AV_NOPTS_VALUE && packet->pts <= lastPts))
                timestampsRise = false;
            else
            {
                if (firstPts == AV_NOPTS_VALUE)
                    firstPts = packet->pts;
                lastPts = packet->pts;
            }

            size_t sideSize = 0;
            // The side data begins with two little-endian 32-bit counts: samples to drop at the
            // start and at the end. With 1105 and 0 on one packet and 0 and 500 on another, the
            // total shrinks by 1605.
            if (auto* side = av_packet_get_side_data (packet, AV_PKT_DATA_SKIP_SAMPLES, &sideSize);
                side != nullptr && sideSize >= 8)
                skipped += (int64_t) AV_RL32 (side) + (int64_t) AV_RL32 (side + 4);

            // The list owns the packet from here on, and the destructor frees it.
            packets.push_back (packet);

            // More than any reader can report: the rest of the file is never needed.
            if (totalFrames - skipped > kMaxFrames)
                break;
        }

        if (packets.empty())
            return false;

        // The cheapest case: the length comes from the packet headers alone, with nothing decoded.
        if (durationsKnown)
        {
            lengthInSamples = std::max<int64_t> (0, totalFrames - skipped);
            return true;
        }

        // Packets without a duration (CAF, for one). A codec whose packets stand alone starts
        // each packet where its timestamp says, so only the last one needs decoding.
        if (timestampsRise && isIntraOnly())
        {
            const int64_t lastFrames = framesInPacketAlone (packets.back());
            if (lastFrames > 0)
            {
                // The span reaches only to the start of the last packet, so that packet's frames
                // are added. With timestamps in frames, 0 to 9216 plus a last packet of 1024 gives
                // 10240.
                const auto span = av_rescale_q (lastPts - firstPts, stream->time_base, frameBase);
                lengthInSamples = std::max<int64_t> (0, span + lastFrames - skipped);
                // The trial decode left the decoder drained; flushing makes it accept packets
                // again.
                rewind();
                return true;
            }
        }

        // Otherwise count what the decoder actually produces.
        int64_t counted = 0;
        // The skipped samples are not subtracted here, since FFmpeg's decoding drops them before
        // it hands out a frame. The limit ends the count once it exceeds what a reader can report.
        while (counted <= kMaxFrames && decodeNextFrame())
        {
            counted += pendingFrames;
            pendingFrames = 0;
        }

        lengthInSamples = counted;
        // Counting used up the packets, so the first read has to begin again at frame 0.
        rewind();
        return true;
    }

    bool isIntraOnly() const noexcept
    {
        const auto* descriptor = avcodec_descriptor_get (codec->codec_id);
        // A codec FFmpeg has no descriptor for counts as not standing alone, which leads to the
        // full count.
        return descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
    }

    /** The frames one packet decodes to on a freshly flushed decoder. */
    int64_t framesInPacketAlone (const AVPacket* packet)
    {
        avcodec_flush_buffers (codec);
        int64_t frames = 0;

        if (avcodec_send_packet (codec, packet) < 0)
            return 0;
        // The null packet tells the decoder that no more input follows, so it also hands out
        // frames it was holding back.
        avcodec_send_packet (codec, nullptr);

        while (avcodec_receive_frame (codec, frame) == 0)
        {
            frames += std::max (0, frame->nb_samples);
            av_frame_unref (frame);
        }

        return frames;
    }

    void rewind()
    {
        // The packets stay in memory, so starting over never touches the input stream. The flush
        // removes decoder history from the old place, and the fields below must change with it.
        avcodec_flush_buffers (codec);
        nextPacket = 0;
        draining = false;
        position = 0;
        pendingFrames = 0;
        pendingOffset = 0;
    }

    /** Decodes the next frame into the pending planar buffer; false at the end or on a fatal error. */
    bool decodeNextFrame()
    {
        // Callers arrive with no pending frames, so the buffer can be overwritten. Each turn first
        // asks for a frame and feeds a packet only when the decoder wants one, as a packet may
        // yield several frames or none.
        for (;;)
        {
            const int received = avcodec_receive_frame (codec, frame);

            if (received == 0)
            {
                const bool converted = convertFrame();
                av_frame_unref (frame);
                if (converted)
                    return true;
                // An empty or unconvertible frame is dropped and the search goes on.
                continue;
            }

            // EAGAIN asks for more input; other codes mean the end of the stream or an error.
            if (received != AVERROR (EAGAIN))
                return false;

            if (draining)
                return false;

            if (nextPacket < packets.size())
            {
                // A packet the decoder rejects is skipped; its frames stay silent.
                avcodec_send_packet (codec, packets[nextPacket++]);
            }
            else
            {
                avcodec_send_packet (codec, nullptr);
                // Remembers that the end was signalled, so the null packet is sent once and a
                // further request for input ends the loop.
                draining = true;
            }
        }
    }

    bool convertFrame()
    {
        const int frames = frame->nb_samples;
        const int channels = frame->ch_layout.nb_channels;

        if (frames <= 0 || channels <= 0 || channels > kMaxChannels)
            return false;

        pendingChannels = channels;
        // The channels lie one after the other, a stride apart: in a stereo frame of 1024, the
        // second channel starts at index 1024.
        pendingStride = frames;
        pending.resize ((size_t) channels * (size_t) frames);

        if (frame->format == AV_SAMPLE_FMT_FLTP)
        {
            for (int ch = 0; ch < channels; ++ch)
                std::memcpy (pending.data() + (size_t) ch * (size_t) frames, frame->extended_data[ch],
                             (size_t) frames * sizeof (float));
        }
        else if (frame->format == AV_SAMPLE_FMT_FLT)
        {
            // Interleaved floats need only reordering, so the converter is not used for them.
            const auto* in = reinterpret_cast<const float*> (frame->extended_data[0]);
            for (int i = 0; i < frames; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    pending[(size_t) ch * (size_t) frames + (size_t) i] = in[(size_t) i * (size_t) channels + (size_t) ch];
        }
        else
        {
            if (! prepareResampler())
                return false;

            std::vector<uint8_t*> outPlanes ((size_t) channels);
            for (int ch = 0; ch < channels; ++ch)
                outPlanes[(size_t) ch] = reinterpret_cast<uint8_t*> (pending.data() + (size_t) ch * (size_t) frames);

            const int got = swr_convert (resampler, outPlanes.data(), frames, const_cast<const uint8_t**> (frame->extended_data),
                                         frames);
            if (got <= 0)
                return false;

            pendingStride = frames;
            // The converter may deliver fewer frames than asked for. Only the count shrinks; the
            // stride stays, because the planes were laid out for the full frame.
            pendingFrames = got;
            pendingOffset = 0;
            return true;
        }

        pendingFrames = frames;
        pendingOffset = 0;
        return true;
    }

    /** A format converter from the frame's layout to planar float; never changes the rate. */
    bool prepareResampler()
    {
        // The converter is kept while format, layout and rate stay the same, and rebuilt when a
        // stream changes one of them midway.
        if (resampler != nullptr && resamplerFormat == frame->format
            && av_channel_layout_compare (&resamplerLayout, &frame->ch_layout) == 0 && resamplerRate == frame->sample_rate)
            return true;

        swr_free (&resampler);
        av_channel_layout_uninit (&resamplerLayout);

        // Input and output share this rate, so its value causes no resampling; a frame that names
        // none takes the file's.
        const int rate = frame->sample_rate > 0 ? frame->sample_rate : (int) sampleRate;

        if (swr_alloc_set_opts2 (&resampler, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, rate, &frame->ch_layout,
                                 (AVSampleFormat) frame->format, rate, 0, nullptr)
                < 0
            || swr_init (resampler) < 0)
        {
            // Leaves the pointer null, so the next frame that needs a converter tries to build one
            // again.
            swr_free (&resampler);
            return false;
        }

        resamplerFormat = frame->format;
        resamplerRate = frame->sample_rate;
        // A copy of its own, because the frame is unreferenced after the conversion while the
        // layout is compared with later frames.
        av_channel_layout_copy (&resamplerLayout, &frame->ch_layout);
        return true;
    }

    const float* pendingData (int channel) const noexcept { return pending.data() + (size_t) channel * (size_t) pendingStride; }

    static void zeroFrom (int* const* destChannels, int numDestChannels, int offset, int count)
    {
        // Callers pass the number of samples still missing, which is 0 after a full read.
        if (count <= 0)
            return;

        for (int ch = 0; ch < numDestChannels; ++ch)
            if (auto* dest = destChannels[ch])
                std::fill (reinterpret_cast<float*> (dest) + offset, reinterpret_cast<float*> (dest) + offset + count, 0.0f);
    }

    AVIOContext* io = nullptr;
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resampler = nullptr;
    int resamplerFormat = -1;
    int resamplerRate = 0;
    AVChannelLayout resamplerLayout {};
    int streamIndex = -1;

    // The compressed audio stream, owned here until the destructor runs, so memory use grows with
    // the file's size.
    std::vector<AVPacket*> packets;
    size_t nextPacket = 0;
    bool draining = false;
    bool failed = false;

    int64_t position = 0; ///< the file frame the pending data starts at
    std::vector<float> pending;
    int pendingChannels = 0;
    int pendingStride = 0;
    // The offset counts frames already consumed and pendingFrames those still unread; both move
    // together with position.
    int pendingOffset = 0;
    int pendingFrames = 0;
};
} // namespace

FfmpegAudioFormat::FfmpegAudioFormat()
    : juce::AudioFormat ("FFmpeg", juce::StringArray { ".mp3", ".m4a", ".aac", ".mp4", ".caf", ".wave", ".opus" })
{
}

FfmpegAudioFormat::~FfmpegAudioFormat() = default;

// On success the caller owns the reader, and the reader owns the stream. On failure the flag
// decides whether the stream is deleted or stays with the caller.
juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    std::unique_ptr<FfmpegReader> reader;

    try
    {
        reader = std::make_unique<FfmpegReader> (sourceStream);

        if (reader->open())
            return reader.release();
    }
    catch (const std::bad_alloc&)
    {
    }

    // Detaches the stream before the reader is destroyed at the end of the function; the base
    // class would otherwise delete a stream the caller wants to keep.
    if (reader != nullptr && ! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    else if (reader == nullptr && deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}
} // namespace zuv
