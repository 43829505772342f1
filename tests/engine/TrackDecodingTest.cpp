/*
 * Checks the path from an audio file on disk to a decoded stereo track with its waveform summary.
 * Fixtures are made at run time in a temporary folder, either with JUCE's writers or by running
 * ffmpeg, and are then read back through zuv::loadTrack. The decoded samples are compared with the
 * generated signal by length, correlation and lag, and the summary with one computed separately
 * from the same samples. Further tests cover damaged input, cancelling, the order of the
 * registered formats and several loads at once. Cases that need ffmpeg are skipped or left out
 * where it is not installed.
 */
#include "common/AudioFiles.h"
#include "engine/TrackDecoding.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
// Three seconds, 144000 frames. The correlation window in the middle then lies well past the quiet
// first half second.
constexpr int kFrames = 48000 * 3;

/** A stereo test signal with a distinct chirp on the left and a modulated tone on the right, so
    a cross-correlation has one clear peak. The first half second is quiet, which makes a VBR
    encoder vary its frame sizes. */
juce::AudioBuffer<float> makeSignal (int numChannels, int frames, double rate)
{
    juce::AudioBuffer<float> buffer (numChannels, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        // The envelope swings between 0.3 and 0.9 once the quiet part is over, so the left channel
        // peaks at 0.45 at most and integer formats never clip it.
        const double env = (t < 0.5 ? 0.02 : 1.0) * (0.6 + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.7 * t));
        // The phase 200t + 600t² gives a frequency of 200 + 1200t Hz: 3800 Hz after three seconds,
        // and 12200 Hz in the ten-second fixture, still below half of 48 kHz. A steadily rising
        // pitch does not line up with a shifted copy of itself.
        const double left = 0.5 * env * std::sin (2.0 * juce::MathConstants<double>::pi * (200.0 * t + 600.0 * t * t));
        const double right = 0.4 * env
                             * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t
                                         + 3.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 1.3 * t));
        buffer.setSample (0, i, (float) left);
        if (numChannels > 1)
            buffer.setSample (1, i, (float) right);
    }
    return buffer;
}

bool writeWithJuce (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate,
                    int bits, int quality = 0)
{
    // A JUCE output stream opens an existing file at its end, so an old file has to go first or
    // the new one would be appended to it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    // The writer takes over the stream only when it is created. Until then the unique_ptr keeps
    // it, so a format that refuses these settings leaks nothing.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) buffer.getNumChannels(), bits, {}, quality));
    if (writer == nullptr)
        return false;

    // The writer owns the stream from here on; without the release it would be deleted twice. The
    // writer is destroyed on return, which completes the header, so callers can read the file
    // straight away.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Returns the first match along PATH, or an empty string, which callers take as the sign to skip
// or shorten their test.
juce::String findFfmpeg()
{
    for (auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        const juce::File candidate (juce::File (dir).getChildFile ("ffmpeg"));
        if (dir.isNotEmpty() && candidate.existsAsFile())
            return candidate.getFullPathName();
    }
    return {};
}

/** Runs ffmpeg with an argument vector (never through a shell). */
bool runFfmpeg (const juce::String& ffmpeg, const juce::StringArray& args)
{
    // -nostdin keeps ffmpeg from waiting on the terminal and -y lets it replace an existing output
    // without asking.
    juce::StringArray command { ffmpeg, "-nostdin", "-v", "error", "-y" };
    command.addArray (args);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdErr))
        return false;

    // The output is drained before waiting, since a child that fills its pipe would block and
    // never exit.
    const auto output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (120000) && process.getExitCode() == 0;
}

/** The best normalised correlation of a decoded channel against the reference over one second
    from the middle, for lags up to maxLag, and the lag where it is found. */
std::pair<double, int> bestCorrelation (const float* reference, int referenceFrames, const float* decoded, int decodedFrames,
                                        int maxLag)
{
    // For 144000 reference frames the window runs from 60000 to 83999, which is half a second at
    // 48 kHz.
    const int start = referenceFrames / 2 - 12000;
    const int length = 24000;
    double best = -1.0;
    int bestLag = 0;

    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        // Lags whose window would leave the decoded audio are passed over. If none fits, the
        // result stays at -1 and fails any minimum the caller sets.
        if (start + lag < 0 || start + lag + length > decodedFrames)
            continue;

        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double x = reference[start + i];
            const double y = decoded[start + lag + i];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }

        // Dividing by both energies makes the result independent of level, so a codec that changes
        // the volume slightly still scores near 1. Silence on either side counts as 0 instead of
        // dividing by zero.
        const double c = (xx > 0.0 && yy > 0.0) ? xy / std::sqrt (xx * yy) : 0.0;
        if (c > best)
        {
            best = c;
            // A positive lag means the decoded music sits later than in the reference.
            bestLag = lag;
        }
    }
    return { best, bestLag };
}

/** A fresh folder of its own (mkdtemp), so test processes running side by side never share one. */
class DecodeFolder
{
public:
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Must be declared before folder, whose initialiser reads its path; members are initialised in
    // the order of declaration.
    zuv::test::TempFolder temp;
    juce::File folder { juce::String (temp.path().string()) };
};

void writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.deleteFile();
    file.appendData (data, size);
}
} // namespace

//==============================================================================
// The same signal in every container decodes to the same audio.

struct FormatCase
{
    // Becomes part of the file name and the name of the test, so it must be unique and hold only
    // letters, digits or underscores.
    const char* name;
    const char* extension;
    std::vector<const char*> ffmpegArgs; ///< empty: written with the framework's own writer
    int lengthTolerance;                 ///< frames the codec may add or drop
    int maxLag;                          ///< how far the music may sit from where it belongs
    // Lossless cases ask for 0.999 and lossy ones for 0.98.
    double minCorrelation;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes. It has to stay in the namespace of FormatCase.
void PrintTo (const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

// The folder and the reference signal are built once and shared by all format cases. Each case
// only adds a file of its own name, so the cases do not depend on their order.
class DecodeFormats : public ::testing::TestWithParam<FormatCase>
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<DecodeFolder>();
        reference = std::make_unique<juce::AudioBuffer<float>> (makeSignal (2, kFrames, kRate));
        // This 24-bit copy is the input for the cases that ffmpeg encodes. The comparison itself
        // uses the float buffer in memory.
        ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), folder->file ("ref.wav"), *reference, kRate, 24));
    }

    static void TearDownTestSuite()
    {
        reference.reset();
        folder.reset();
    }

    static inline std::unique_ptr<DecodeFolder> folder;
    static inline std::unique_ptr<juce::AudioBuffer<float>> reference;
};

TEST_P (DecodeFormats, DecodesToTheReferenceLengthAndContent)
{
    const auto& c = GetParam();
    const auto file = folder->file (juce::String ("signal-") + c.name + c.extension);

    if (c.ffmpegArgs.empty())
    {
        const juce::String ext (c.extension);
        std::unique_ptr<juce::AudioFormat> format;
        // FLAC is raised to 24 bits below. For Ogg Vorbis the quality is an index into the
        // format's list of quality options, not a bitrate.
        int bits = 16, quality = 0;
        if (ext == ".aiff")
            format = std::make_unique<juce::AiffAudioFormat>();
        else if (ext == ".flac")
            format = std::make_unique<juce::FlacAudioFormat>(), bits = 24;
        else if (ext == ".ogg")
            format = std::make_unique<juce::OggVorbisAudioFormat>(), quality = 8;
        else
            format = std::make_unique<juce::WavAudioFormat>();
        ASSERT_TRUE (writeWithJuce (*format, file, *reference, kRate, bits, quality));
    }
    else
    {
        const auto ffmpeg = findFfmpeg();
        if (ffmpeg.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";

        juce::StringArray args { "-i", folder->file ("ref.wav").getFullPathName() };
        for (auto* arg : c.ffmpegArgs)
            args.add (arg);
        args.add (file.getFullPathName());
        ASSERT_TRUE (runFfmpeg (ffmpeg, args));
    }

    const auto track = zuv::loadTrack (file, nullptr);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->path, file.getFullPathName());
    EXPECT_EQ (track->sampleRate, kRate);
    // An assertion that stops the test, because the loop below reads channel 1.
    ASSERT_EQ (track->buffer.getNumChannels(), 2);
    EXPECT_NEAR (track->numFrames(), kFrames, c.lengthTolerance);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The search goes 32 frames past the permitted lag. A track that is slightly out of place
        // is then found at its real offset and fails the lag check with a useful number, instead
        // of only showing a poor correlation.
        const auto [correlation, lag] = bestCorrelation (reference->getReadPointer (ch), kFrames,
                                                         track->buffer.getReadPointer (ch), track->numFrames(), c.maxLag + 32);
        EXPECT_GT (correlation, c.minCorrelation) << "channel " << ch;
        EXPECT_LE (std::abs (lag), c.maxLag) << "channel " << ch;
    }

    // One point per started hop: 144000 frames give 450 points, and a single frame more would give
    // 451. The hop of 320 is 48000 / 150.
    const auto points = (size_t) ((track->numFrames() + 319) / 320);
    EXPECT_EQ (track->summary.hop, 320);
    EXPECT_EQ (track->summary.overall.size(), points);

    // The summary built alongside the decoding equals one built afterwards from the samples.
    const auto summary = zuv::computeWaveSummary (track->buffer, track->sampleRate);
    EXPECT_EQ (track->summary.overall, summary.overall);
    EXPECT_EQ (track->summary.low, summary.low);
    EXPECT_EQ (track->summary.mid, summary.mid);
    EXPECT_EQ (track->summary.high, summary.high);
}

// The length tolerances are whole codec frames: 1152 for MP3, 1024 for AAC, and 960 for Opus,
// which is 20 ms at 48 kHz. PCM and lossless files must match to the frame, and Vorbis is held to
// the same.
INSTANTIATE_TEST_SUITE_P (
    Containers, DecodeFormats,
    ::testing::Values (FormatCase { "wav", ".wav", {}, 0, 0, 0.999 }, FormatCase { "aiff", ".aiff", {}, 0, 0, 0.999 },
                       FormatCase { "flac", ".flac", {}, 0, 0, 0.999 }, FormatCase { "ogg", ".ogg", {}, 0, 0, 0.98 },
                       FormatCase { "wave", ".wave", { "-c:a", "pcm_s16le", "-f", "wav" }, 0, 0, 0.999 },
                       FormatCase { "mp3", ".mp3", { "-c:a", "libmp3lame", "-b:a", "192k" }, 1152, 0, 0.98 },
                       FormatCase { "m4a", ".m4a", { "-c:a", "aac", "-b:a", "192k" }, 1024, 0, 0.98 },
                       FormatCase { "mp4", ".mp4", { "-c:a", "aac", "-b:a", "192k" }, 1024, 0, 0.98 },
                       // Raw ADTS carries no priming information, so one AAC frame of delay stays.
                       FormatCase { "adts", ".aac", { "-c:a", "aac", "-b:a", "192k" }, 2048, 1024, 0.98 },
                       FormatCase { "caf", ".caf", { "-c:a", "alac" }, 0, 0, 0.999 },
                       FormatCase { "opus", ".opus", { "-c:a", "libopus", "-b:a", "192k" }, 960, 0, 0.98 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================

class DecodeFiles : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // folder and may reuse file names such as long.wav.
    DecodeFolder temp;
    juce::String ffmpeg = findFfmpeg();
};

TEST_F (DecodeFiles, VbrMp3WithoutSeekHeaderDecodesToItsFullLength)
{
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";

    // Ten seconds, quiet at first, so the first frame's bitrate says little about the rest.
    const int frames = (int) kRate * 10;
    const auto wav = temp.file ("long.wav");
    ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), wav, makeSignal (2, frames, kRate), kRate, 16));

    const auto mp3 = temp.file ("vbr.mp3");
    // -q:a 2 selects a variable bitrate and -write_xing 0 drops the header that stores the frame
    // count and encoder delay. A length guessed from the file size and first bitrate would be
    // wrong here.
    ASSERT_TRUE (runFfmpeg (
        ffmpeg, { "-i", wav.getFullPathName(), "-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0", mp3.getFullPathName() }));

    const auto track = zuv::loadTrack (mp3, nullptr);
    ASSERT_NE (track, nullptr);
    // Without the header the encoder delay stays in, so up to two frames more, never fewer.
    EXPECT_GE (track->numFrames(), frames);
    // For 480000 frames the upper bound is 480000 + 3456 = 483456.
    EXPECT_LE (track->numFrames(), frames + 2 * 1152 + 1152);
}

TEST_F (DecodeFiles, MonoFilesFillBothChannels)
{
    const auto mono = makeSignal (1, 20000, kRate);
    const auto wav = temp.file ("mono.wav");
    ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), wav, mono, kRate, 16));

    // The WAV is checked in any case and the MP3 only when ffmpeg is there, so the test still
    // covers something without it.
    std::vector<juce::File> files { wav };
    if (ffmpeg.isNotEmpty())
    {
        files.push_back (temp.file ("mono.mp3"));
        ASSERT_TRUE (runFfmpeg (ffmpeg, { "-i", wav.getFullPathName(), "-c:a", "libmp3lame", files.back().getFullPathName() }));
    }

    for (const auto& file : files)
    {
        const auto track = zuv::loadTrack (file, nullptr);
        ASSERT_NE (track, nullptr) << file.getFileName();
        ASSERT_EQ (track->buffer.getNumChannels(), 2);

        // Two silent channels would also be equal, so the sum proves there is audio. All 20000
        // frames lie in the quiet half second, yet they still add up to roughly 100.
        float energy = 0.0f;
        for (int i = 0; i < track->numFrames(); ++i)
        {
            ASSERT_EQ (track->buffer.getSample (0, i), track->buffer.getSample (1, i)) << file.getFileName() << " frame " << i;
            energy += std::abs (track->buffer.getSample (0, i));
        }
        EXPECT_GT (energy, 10.0f) << file.getFileName();
    }
}

TEST_F (DecodeFiles, MoreThanTwoChannelsGiveTheFirstTwo)
{
    juce::AudioBuffer<float> four (4, 1000);
    // The channels hold 0.1, 0.2, 0.3 and 0.4. Mixing all four down would give different values,
    // so 0.1 and 0.2 show that the first two were taken as they are.
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 1000; ++i)
            four.setSample (ch, i, 0.1f * (float) (ch + 1));

    const auto wav = temp.file ("four.wav");
    ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), wav, four, kRate, 24));

    const auto track = zuv::loadTrack (wav, nullptr);
    ASSERT_NE (track, nullptr);
    EXPECT_NEAR (track->buffer.getSample (0, 500), 0.1f, 1e-5f);
    EXPECT_NEAR (track->buffer.getSample (1, 500), 0.2f, 1e-5f);
}

TEST_F (DecodeFiles, DecodesAtMostThirtyMinutes)
{
    // 45 minutes at 1 kHz keeps the fixture small; the cap is 30 minutes at any rate.
    const double rate = 1000.0;
    // 2.7 million mono frames at 8 bits, about 2.7 MB. The expected result is cut to 1.8 million
    // frames.
    juce::AudioBuffer<float> quiet (1, (int) (rate * 45 * 60));
    quiet.clear();
    const auto wav = temp.file ("long.wav");
    ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), wav, quiet, rate, 8));

    const auto track = zuv::loadTrack (wav, nullptr);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->numFrames(), (int) (rate * 30 * 60));
}

TEST_F (DecodeFiles, ASetCancelFlagYieldsNothing)
{
    const auto wav = temp.file ("cancel.wav");
    ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), wav, makeSignal (2, 1000, kRate), kRate, 16));

    std::atomic<bool> cancel { true };
    EXPECT_EQ (zuv::loadTrack (wav, &cancel), nullptr);
    // The same file loads once the flag is cleared, so the null above came from the flag and not
    // from the file.
    cancel = false;
    EXPECT_NE (zuv::loadTrack (wav, &cancel), nullptr);
}

TEST_F (DecodeFiles, NonFiniteSamplesBecomeSilence)
{
    juce::AudioBuffer<float> bad (2, 600);
    bad.clear();
    bad.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    bad.setSample (1, 20, std::numeric_limits<float>::infinity());
    bad.setSample (0, 400, 0.25f);
    const auto wav = temp.file ("nan.wav");
    // At 32 bits JUCE writes floating-point samples, which is what lets the NaN and the infinity
    // reach the file; integer samples cannot hold them.
    ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), wav, bad, kRate, 32));

    const auto track = zuv::loadTrack (wav, nullptr);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->buffer.getSample (0, 10), 0.0f);
    EXPECT_EQ (track->buffer.getSample (1, 20), 0.0f);
    EXPECT_EQ (track->buffer.getSample (0, 400), 0.25f);
    // The hop is 320, so frames 10 and 20 fall into point 0 and frame 400 into point 1. A zero
    // here shows that the bad samples did not reach the summary.
    EXPECT_EQ (track->summary.overall[0], 0);
    EXPECT_EQ (track->summary.overall[1], 128); // sqrt (0.25) x 255 = 127.5, to even
}

TEST_F (DecodeFiles, FfmpegReaderCarriesTags)
{
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";

    const auto wav = temp.file ("tags.wav");
    ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), wav, makeSignal (2, 48000, kRate), kRate, 16));

    for (auto* ext : { ".mp3", ".m4a" })
    {
        const auto out = temp.file (juce::String ("tags") + ext);
        ASSERT_TRUE (
            runFfmpeg (ffmpeg, { "-i", wav.getFullPathName(), "-metadata", "title=Night Drive", "-metadata", "artist=Ana Ruiz",
                                 "-metadata", "album=Coastline", "-metadata", "genre=House", out.getFullPathName() }));

        std::unique_ptr<juce::AudioFormatReader> reader (zuv::audioFormats().createReaderFor (out));
        ASSERT_NE (reader, nullptr) << ext;
        // Makes sure the tags come from the FFmpeg reader, since JUCE's own MP3 reader is
        // registered as well and could have opened the .mp3.
        EXPECT_EQ (reader->getFormatName(), "FFmpeg file") << ext;
        EXPECT_EQ (reader->metadataValues["title"], "Night Drive") << ext;
        EXPECT_EQ (reader->metadataValues["artist"], "Ana Ruiz") << ext;
        EXPECT_EQ (reader->metadataValues["album"], "Coastline") << ext;
        EXPECT_EQ (reader->metadataValues["genre"], "House") << ext;
    }
}

//==============================================================================
// Damaged and hostile inputs fail that one file and nothing else.

namespace
{
void put32le (juce::MemoryOutputStream& out, uint32_t v)
{
    // JUCE's writeInt stores the low byte first on every platform, and the cast keeps the bit
    // pattern.
    out.writeInt ((int) v);
}
void put64le (juce::MemoryOutputStream& out, uint64_t v)
{
    out.writeInt64 ((juce::int64) v);
}

/** A WAV whose header claims far more frames than the few it holds. */
juce::MemoryBlock hugeWav (bool rf64)
{
    juce::MemoryOutputStream out;
    // A frame is 4 bytes, two 16-bit channels. The RF64 variant claims 2^40 frames, beyond any
    // 32-bit count; the plain one claims 1073741820, close to the most its 32-bit size field can
    // express.
    const uint64_t claimedFrames = rf64 ? (uint64_t (1) << 40) : (uint64_t) 0xfffffff0u / 4;
    out.write (rf64 ? "RF64" : "RIFF", 4);
    put32le (out, 0xffffffffu);
    out.write ("WAVE", 4);
    if (rf64)
    {
        out.write ("ds64", 4);
        // 28 bytes: three 64-bit values for the RIFF size, data size and frame count, then a
        // 32-bit table length of zero. RF64 readers take the sizes from here when the 32-bit
        // fields hold 0xffffffff.
        put32le (out, 28);
        put64le (out, claimedFrames * 4 + 36);
        put64le (out, claimedFrames * 4);
        put64le (out, claimedFrames);
        put32le (out, 0);
    }
    out.write ("fmt ", 4);
    put32le (out, 16);
    out.writeShort (1);
    out.writeShort (2);
    put32le (out, 44100);
    put32le (out, 44100 * 4);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    put32le (out, rf64 ? 0xffffffffu : 0xfffffff0u);
    // 400 values make just 200 stereo frames. The largest, 399 x 50 = 19950, fits in 16 bits.
    for (int i = 0; i < 400; ++i)
        out.writeShort ((short) (i * 50));
    return out.getMemoryBlock();
}
} // namespace

TEST_F (DecodeFiles, DamagedFilesFailCleanly)
{
    // The intact file supplies the bytes for the cut-off variants and is loaded again at the end.
    const auto goodWav = temp.file ("good.wav");
    ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), goodWav, makeSignal (2, kFrames, kRate), kRate, 16));
    juce::MemoryBlock goodBytes;
    ASSERT_TRUE (goodWav.loadFileAsData (goodBytes));

    std::vector<juce::File> bad;

    // A header cut off in the middle.
    bad.push_back (temp.file ("truncated.wav"));
    // Even the shortest WAV header takes 44 bytes, so 30 bytes end before any sample data.
    writeBytes (bad.back(), goodBytes.getData(), 30);

    // Sample data cut short of what the header says.
    bad.push_back (temp.file ("short.wav"));
    // The header still announces all 144000 frames. The expected result is no track at all, not
    // the half that could be read.
    writeBytes (bad.back(), goodBytes.getData(), goodBytes.getSize() / 2);

    for (auto* name : { "empty.wav", "empty.mp3", "empty.m4a" })
    {
        bad.push_back (temp.file (name));
        writeBytes (bad.back(), "", 0);
    }

    // The fixed seed produces the same noise on every run, so a failure can be repeated.
    juce::Random random (1234);
    for (auto* name : { "noise.mp3", "noise.m4a", "noise.aac", "noise.caf" })
    {
        juce::MemoryBlock noise (65536);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        bad.push_back (temp.file (name));
        writeBytes (bad.back(), noise.getData(), noise.getSize());
    }

    for (bool rf64 : { false, true })
    {
        const auto block = hugeWav (rf64);
        bad.push_back (temp.file (rf64 ? "huge64.wav" : "huge.wav"));
        writeBytes (bad.back(), block.getData(), block.getSize());
    }

    if (ffmpeg.isNotEmpty())
    {
        // An M4A keeps its index at the end; without it nothing can be decoded.
        const auto m4a = temp.file ("whole.m4a");
        ASSERT_TRUE (runFfmpeg (ffmpeg, { "-i", goodWav.getFullPathName(), "-c:a", "aac", m4a.getFullPathName() }));
        juce::MemoryBlock m4aBytes;
        ASSERT_TRUE (m4a.loadFileAsData (m4aBytes));
        bad.push_back (temp.file ("truncated.m4a"));
        writeBytes (bad.back(), m4aBytes.getData(), m4aBytes.getSize() / 2);
    }

    // A FIFO would block the first read forever if it were ever opened.
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    bad.push_back (fifo);

    for (const auto& file : bad)
    {
        // Comparing the size before and after shows that a failed load did not write to the file
        // or truncate it.
        const auto sizeBefore = file.getSize();
        EXPECT_EQ (zuv::loadTrack (file, nullptr), nullptr) << file.getFileName();
        EXPECT_EQ (file.getSize(), sizeBefore) << file.getFileName();
    }

    EXPECT_FALSE (zuv::isAudioFile (fifo));

    // The good file still decodes after all of that.
    const auto track = zuv::loadTrack (goodWav, nullptr);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->numFrames(), kFrames);
}

//==============================================================================

TEST (AudioFormats, OrderSendsCompressedFilesToTheSystemDecoderFirst)
{
    auto& formats = zuv::audioFormats();
    // Stops the test on a wrong count, because the lines below use fixed positions.
    // FallbackMp3ReaderStillOpensRealMp3 also relies on the MP3 format being at index 5.
    ASSERT_EQ (formats.getNumKnownFormats(), 6);
    EXPECT_NE (dynamic_cast<juce::WavAudioFormat*> (formats.getKnownFormat (0)), nullptr);
    EXPECT_NE (dynamic_cast<juce::AiffAudioFormat*> (formats.getKnownFormat (1)), nullptr);
    EXPECT_NE (dynamic_cast<juce::FlacAudioFormat*> (formats.getKnownFormat (2)), nullptr);
    EXPECT_NE (dynamic_cast<juce::OggVorbisAudioFormat*> (formats.getKnownFormat (3)), nullptr);
    EXPECT_EQ (formats.getKnownFormat (4)->getFormatName(), "FFmpeg");
    EXPECT_NE (dynamic_cast<juce::MP3AudioFormat*> (formats.getKnownFormat (5)), nullptr);

    for (auto* ext : { ".mp3", ".m4a", ".aac", ".mp4", ".caf", ".wave", ".opus" })
        EXPECT_TRUE (formats.getKnownFormat (4)->canHandleFile (juce::File ("/x/a" + juce::String (ext)))) << ext;
}

//==============================================================================

TEST (WaveSummary, HopAndPointCount)
{
    struct Case
    {
        double rate;
        int frames;
        int hop;
        size_t points;
    };
    // The hop is the rate divided by 150, with halves going to the even number and a minimum of 1:
    // 11025 / 150 = 73.5 gives 74. Points are frames divided by hop, rounded up, so 295 frames at
    // a hop of 294 need two and an empty buffer has none.
    const Case cases[] = {
        { 44100.0, 100, 294, 1 }, { 44100.0, 294, 294, 1 }, { 44100.0, 295, 294, 2 }, { 48000.0, 3200, 320, 10 },
        { 96000.0, 641, 640, 2 }, { 11025.0, 74, 74, 1 },   { 225.0, 5, 2, 3 }, // 1.5 rounds to the even 2
        { 100.0, 3, 1, 3 },       { 44100.0, 0, 294, 0 },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> buffer (2, c.frames);
        buffer.clear();
        const auto summary = zuv::computeWaveSummary (buffer, c.rate);
        EXPECT_EQ (summary.hop, c.hop) << c.rate;
        EXPECT_EQ (summary.overall.size(), c.points) << c.rate << " " << c.frames;
        EXPECT_EQ (summary.low.size(), c.points);
        EXPECT_EQ (summary.mid.size(), c.points);
        EXPECT_EQ (summary.high.size(), c.points);
    }
}

TEST (WaveSummary, BandsFollowTheSignal)
{
    const double rate = 44100.0;
    const int frames = 44100;

    auto summarise = [&] (auto sample)
    {
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
            buffer.setSample (0, i, sample (i)), buffer.setSample (1, i, sample (i));
        return zuv::computeWaveSummary (buffer, rate);
    };

    const auto silent = summarise ([] (int) { return 0.0f; });
    // The sign flips every 50 samples, so each hop of 294 holds full-scale samples and every
    // overall value must reach 255.
    const auto square = summarise ([] (int i) { return (i / 50) % 2 == 0 ? 1.0f : -1.0f; });
    const auto bass = summarise ([&] (int i)
                                 { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * i / rate); });
    const auto hiss = summarise ([&] (int i)
                                 { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 9000.0 * i / rate); });

    // One second gives 150 points, so this is point 75, far from the start where the band filters
    // are still settling.
    const size_t mid = silent.overall.size() / 2;
    for (size_t p = 0; p < silent.overall.size(); ++p)
    {
        EXPECT_EQ (silent.overall[p] + silent.low[p] + silent.mid[p] + silent.high[p], 0);
        EXPECT_EQ (square.overall[p], 255);
    }

    EXPECT_GT (bass.low[mid], 150);
    EXPECT_LT (bass.high[mid], 40);
    EXPECT_GT (hiss.high[mid], 150);
    EXPECT_LT (hiss.low[mid], 40);
    // The overall value follows the peak of 0.5. The RMS of the same sine, about 0.354, would give
    // 152.
    EXPECT_EQ (hiss.overall[mid], 180); // sqrt (0.5) x 255 = 180.3
}

TEST_F (DecodeFiles, FallbackMp3ReaderStillOpensRealMp3)
{
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";

    const auto wav = temp.file ("fallback.wav");
    ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), wav, makeSignal (2, 48000, kRate), kRate, 16));

    // With and without an ID3v2 tag in front of the first frame.
    for (auto* tagged : { "1", "0" })
    {
        const auto mp3 = temp.file (juce::String ("fallback") + tagged + ".mp3");
        ASSERT_TRUE (runFfmpeg (ffmpeg, { "-i", wav.getFullPathName(), "-c:a", "libmp3lame", "-write_id3v2", tagged, "-metadata",
                                          "title=x", mp3.getFullPathName() }));

        // Taken by index, because going through the format list would hand the file to the FFmpeg
        // format ahead of it.
        auto* fallback = zuv::audioFormats().getKnownFormat (5);
        // The released stream belongs to the reader from here, and the true argument has it
        // deleted if opening fails.
        std::unique_ptr<juce::AudioFormatReader> reader (fallback->createReaderFor (mp3.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << tagged;
        EXPECT_EQ (reader->sampleRate, kRate);
    }
}

//==============================================================================

TEST (TrackDecodingStress, ConcurrentLoadsEachBuildTheWholeSummary)
{
    // Several decodes at once, each with its summary built alongside on a thread of its own, as
    // the two loader threads and the collection worker do.
    DecodeFolder temp;
    const auto wav = temp.file ("stress.wav");
    ASSERT_TRUE (writeWithJuce (*std::make_unique<juce::WavAudioFormat>(), wav, makeSignal (2, 48000 * 2, kRate), kRate, 16));

    const auto expected = zuv::loadTrack (wav, nullptr);
    ASSERT_NE (expected, nullptr);
    // Computed on this thread from the finished samples, as the fixed answer for the nine loads
    // below.
    const auto summary = zuv::computeWaveSummary (expected->buffer, expected->sampleRate);

    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back (
            [&]
            {
                for (int i = 0; i < 3; ++i)
                {
                    const auto track = zuv::loadTrack (wav, nullptr);
                    // The null test comes first, so a failed load counts as a mismatch instead of
                    // being dereferenced.
                    if (track == nullptr || track->summary.overall != summary.overall || track->summary.low != summary.low
                        || track->summary.mid != summary.mid || track->summary.high != summary.high)
                        ++mismatches;
                }
            });
    // The threads capture locals by reference, so they must all be joined before the count is read
    // and those locals go away.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (mismatches.load(), 0);
}
