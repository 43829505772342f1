// The program's entry point: JUCE's standalone plugin holder with our own application class, so
// the holder's settings file "Quibe.settings" lives in the user's support folder like the rest of
// our files. It installs the device host over the holder for the rest of the program, and, for
// tests of the real app only, a MIDI input read from the named pipe in QUIBE_TEST_MIDI_FIFO.
#include "app/LegacyMigration.h"
#include "app/QuibeProcessor.h"
#include "app/SettingsFile.h"
#include "app/StandaloneDeviceHost.h"
#include "app/TestMidiFifo.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuibeProcessor();
}

namespace
{
class QuibeApplication : public juce::JUCEApplication
{
public:
    QuibeApplication()
    {
        // Reading the flag keeps the load-time migration linked in; it has already run.
        juce::ignoreUnused (zuv::legacyMigrationRan());

        appProperties.setStorageParameters (zuv::settingsFileOptions());
    }

    const juce::String getApplicationName() override { return "Quibe"; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        zuv::installDeviceHost (&deviceHost);

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);

        mainWindow->setVisible (true);

        // Messages from the pipe reach the processor with the next block, as a device's would.
        const auto fifo = juce::SystemStats::getEnvironmentVariable ("QUIBE_TEST_MIDI_FIFO", {});
        if (zuv::TestMidiFifo::isFifo (fifo))
            testMidi = std::make_unique<zuv::TestMidiFifo> (fifo,
                                                            [] (const juce::MidiMessage& message)
                                                            {
                                                                if (auto* holder = juce::StandalonePluginHolder::getInstance())
                                                                    holder->player.getMidiMessageCollector().addMessageToQueue (
                                                                        message);
                                                            });
    }

    void shutdown() override
    {
        testMidi = nullptr;
        mainWindow = nullptr;
        zuv::installDeviceHost (nullptr);
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // Saves the processor's state into the settings file before the window goes.
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        quit();
    }

private:
    juce::ApplicationProperties appProperties;
    zuv::StandaloneDeviceHost deviceHost;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<zuv::TestMidiFifo> testMidi;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new QuibeApplication();
}
