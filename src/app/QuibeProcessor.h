#pragma once

#include "analysis/Analysis.h"
#include "app/DeckRules.h"
#include "app/Parameters.h"
#include "autodj/AutoDj.h"
#include "catalogue/BeatportClient.h"
#include "control/MidiMapper.h"
#include "engine/DeckEngine.h"
#include "engine/DjFilter.h"
#include "engine/Isolator.h"
#include "engine/Limiter.h"
#include "engine/LiveFx.h"
#include "library/Collection.h"
#include "sync/LinkSync.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace zuv
{
struct ProcessorProbe;
}

/** The central object: the audio processor that the standalone holder creates once and destroys
    on quit. It owns the parameters, the collection, the catalogue client, the Auto DJ, the MIDI
    mapper, the three deck engines, the deck records, the sync holder, the loader pool and the
    mixer's processing units.

    Threads: everything but the block callback runs on the message thread. The audio thread reads
    parameters through the raw value pointers and shares only atomics with the rest. */
class QuibeProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    /** The message thread's record of one deck's loaded track. */
    struct DeckInfo
    {
        zuv::TrackAudioPtr audio;
        juce::String path;
        juce::String title;
        juce::String artist;
        double bpm = 0.0;
        double firstBeat = 0.0;
        double phraseStart = -1.0;
        double kickStart = -1.0;
        double kickEnd = -1.0;
        std::vector<zuv::analysis::Section> sections;
        int key = -1;
        float gain = 0.0f;
        std::array<double, 8> hotcues { -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0 };
        bool loading = false;
        juce::String status;
        int changeCounter = 0;
    };

    QuibeProcessor();
    /** With the catalogue client built from these options (tests point it at a local server). */
    explicit QuibeProcessor (zuv::beatport::Client::Options catalogueOptions);
    ~QuibeProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Quibe"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Members, in construction order. Per-deck members hold deck A at 0 and deck B at 1.

    juce::AudioProcessorValueTreeState parameters;
    zuv::Collection collection;
    zuv::beatport::Client catalogue;
    zuv::AutoDj autoDj;
    zuv::MidiMapper midiMap;
    std::function<void (int action, int deck)> onUiAction;

    /** Deck A, deck B and the preview engine. */
    std::array<zuv::DeckEngine, 3> engines;
    static constexpr int kPreviewEngine = 2;

    zuv::TrackAudioPtr previewAudio;
    juce::String previewName;
    juce::String previewError;
    bool previewLoading = false;
    bool previewStarted = false;
    int previewGeneration = 0;
    juce::AudioBuffer<float> previewBuffer;

    std::array<DeckInfo, 2> deckInfo;
    /** An index 0..10, not a length: loops and beat jumps are zuv::loopBeats (index) beats long,
        so 7 is 4 beats [message thread]. */
    std::array<int, 2> loopSize { zuv::kDefaultLoopSizeIndex, zuv::kDefaultLoopSizeIndex };
    /** The speed offset while nudging (speed x (1 + nudge)), 0 otherwise. Written by the message
        thread (the dispatcher, the deck panel), read by the audio thread once per block. */
    std::array<std::atomic<float>, 2> nudge {};
    /** The deck's sync switch. Written by the message thread (setSync, the Auto DJ, the state
        restore), read by the audio thread once per block and by the message thread. */
    std::array<std::atomic<bool>, 2> sync {};
    /** The tempo-master deck, -1 none (not the master volume, which is the "master" parameter).
        Written by the message thread with whole stores or exchanges (setSync, toggleMaster, the
        Auto DJ, the state restore), read by the audio thread once per block. */
    std::atomic<int> master { -1 };

    zuv::LinkSync linkSync;
    /** The device's output latency in seconds. Written by the timer while Link is on, read by the
        audio thread for the session projection. */
    std::atomic<double> outputLatencySec { 0.0 };

    int syncLeaderDeck = -1;
    /** The leader deck's track at the last exchange, as its load generation (never an address,
        which a later load could reuse). */
    int syncLeaderGeneration = 0;
    double syncLeaderRatio = 0.0;
    double syncSessionTempo = 0.0;
    std::array<std::vector<double>, 2> tapTimes;
    std::array<bool, 2> playedMarked { false, false };

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    juce::ThreadPool loaderPool { 2 };
    std::array<int, 2> loadGeneration { 0, 0 };
    std::array<std::shared_ptr<std::atomic<bool>>, 2> loadCancel;
    /** The load generation of the track each deck record holds (0: none yet). The engine
        publishes the generation of the track it plays; state read from it counts for the record
        only while the two agree. [message thread] */
    std::array<int, 2> deckTrackGeneration { 0, 0 };

    double deviceRate = 44100.0;
    juce::AudioBuffer<float> deckBuffer;
    juce::AudioBuffer<float> cueBuffer;
    // Mixer state [audio thread once prepareToPlay has sized it].
    /** The master pair, rendered here and copied to the device channels that exist. */
    juce::AudioBuffer<float> masterBuffer;
    std::array<zuv::dsp::LiveFx, 2> liveFx;
    std::array<zuv::dsp::Isolator, 2> isolator;
    std::array<zuv::dsp::DjFilter, 2> djFilter;

    /** A gain that moves toward its target once per sample [audio thread]. */
    struct Smoother
    {
        float value = 0.0f;
        float coefficient = 0.0f;

        float step (float target) noexcept { return value = target + (value - target) * coefficient; }
    };

    std::array<Smoother, 2> gainSmoother {}, faderSmoother {}, cueSmoother {};
    Smoother masterSmoother, cueMixSmoother, cueVolSmoother;
    zuv::dsp::Limiter limiter;
    std::vector<float> cueDelayL, cueDelayR;
    int32_t cueDelayWrite = 0;

    /** Peak meters, deck A and B, then the master's left and right: held at their maximum.
        Raised by the audio thread (zuv::raisePeak), read and reset to 0 in one exchange by the
        interface (zuv::takePeak). */
    std::array<std::atomic<float>, 2> deckPeak {};
    std::array<std::atomic<float>, 2> masterPeak {};
    /** Whether the device has the cue pair's outputs. Written by the audio thread every block,
        read by the settings panel. */
    std::atomic<bool> hasCueOutputs { false };
    /** The cue pair lies below the master pair, so the headphones take outputs 1-2. Written by the
        message thread (the settings panel, the state restore), read by the audio thread. */
    std::atomic<bool> cueBeforeMain { false };
    /** The loaded track's analysis gain in dB, added to the deck's gain. Written by the message
        thread (load and re-analysis completions), read by the audio thread. */
    std::array<std::atomic<float>, 2> trim {};
    juce::AudioProcessLoadMeasurer loadMeter;

    /** The parameters' raw values, looked up once by the constructor; read through
        zuv::readDeckParam and zuv::readGlobalParam on any thread. */
    std::array<zuv::DeckParamValues, 2> deckParams {};
    zuv::GlobalParamValues globalParams {};

    /** Carries out a MIDI action [message thread]; deck above 0 means deck B. A number outside
        0..28 does nothing. */
    void dispatchAction (int action, int deck, bool pressed);
    void dispatchAction (zuv::Action action, int deck, bool pressed);

    //==============================================================================
    // Deck operations [message thread]; deck is 0 or 1.

    /** Starts loading a file onto a deck; a missing file or a folder is ignored. */
    void loadTrack (int deck, const juce::File& file);
    /** Hot cue n (0..7): sets it when empty, jumps to it when set. */
    void hotcue (int deck, int n);
    /** Sets the loop size index, clamped to 0..10. */
    void setLoopSizeIndex (int deck, int index);
    /** Jumps one loop size, backwards for a negative direction. */
    void beatJump (int deck, int direction);
    /** Switches a deck's sync. */
    void setSync (int deck, bool on);
    /** Makes the deck the tempo master, or no deck when it already is. */
    void toggleMaster (int deck);
    /** Starts or stops the tempo sync session; false only when it fails to start. */
    bool setLinkEnabled (bool on);
    /** Records one tap; from four taps on, sets the deck's grid tempo. */
    void tapTempo (int deck);
    /** The tempo of a series of tap times in seconds, folded into 88..176 bpm; 0 when fewer than
        four taps or taps without a time between them give none. */
    static double tappedTempo (const std::vector<double>& tapTimesSec);
    /** Runs the analysis of the deck's loaded track again on the loader pool. */
    void reanalyse (int deck);

    /** Starts loading a file into the preview engine; name identifies the preview for the caller. */
    void previewFile (const juce::File& file, const juce::String& name);
    /** Stops the preview; a preview load still in flight is then dropped. */
    void stopPreview();

private:
    /** Tests step the timer themselves: it stops the timer and runs one tick. */
    friend struct zuv::ProcessorProbe;

    struct MixSettings;
    void renderChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, const MixSettings& settings) noexcept;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuibeProcessor)
};
