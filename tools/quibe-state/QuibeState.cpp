// quibe-state: prepares and reads the app's saved state in its settings file, so a check of the
// real app can start with tracks on the decks and look at what the app saved.
//
//   quibe-state write [--deck-a FILE] [--deck-b FILE] [--settings FILE]
//   quibe-state print [--settings FILE]
//
// write: stores a processor state that names the deck files (made absolute; the app loads them
// at start-up) under "filterState" in the settings file, keeping the file's other keys.
// Parameters, sync, loop sizes and MIDI mappings start at their defaults.
// print: prints the processor state held under "filterState" as XML; fails when there is none.
// The file is the app's own Quibe.settings (in $XDG_CONFIG_HOME, else ~/.config) unless
// --settings names another.

#include "app/SettingsFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace
{
int usage()
{
    std::fprintf (stderr, "usage: quibe-state write [--deck-a FILE] [--deck-b FILE] [--settings FILE]\n"
                          "       quibe-state print [--settings FILE]\n");
    return 2;
}

/** The saved processor state with one Deck element per deck: the framework's XML in binary, as
    the holder hands it to the processor, in Base64 as the holder stores it. */
juce::String deckState (const juce::String& pathA, const juce::String& pathB)
{
    juce::XmlElement state ("QuibeState");
    auto* decks = state.createNewChildElement ("Decks");
    decks->setAttribute ("master", -1);
    decks->setAttribute ("cueBeforeMain", 0);
    decks->setAttribute ("link", 0);
    decks->setAttribute ("linkOffsetMs", 0.0);
    for (const auto& path : { pathA, pathB })
    {
        auto* deck = decks->createNewChildElement ("Deck");
        deck->setAttribute ("path", path);
        deck->setAttribute ("sync", 0);
        deck->setAttribute ("loopSize", 7);
    }
    state.createNewChildElement ("MidiMap");

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block.toBase64Encoding();
}

juce::String absolutePath (const char* arg)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (arg)).getFullPathName();
}

int writeState (int argc, char** argv)
{
    juce::String pathA, pathB;
    juce::File settings = zuv::settingsFileOptions().getDefaultFile();

    for (int i = 0; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        if (arg == "--deck-a")
            pathA = absolutePath (value);
        else if (arg == "--deck-b")
            pathB = absolutePath (value);
        else if (arg == "--settings")
            settings = juce::File (absolutePath (value));
        else
            return usage();
    }

    if (! settings.getParentDirectory().createDirectory())
    {
        std::fprintf (stderr, "quibe-state: cannot make %s\n", settings.getParentDirectory().getFullPathName().toRawUTF8());
        return 1;
    }

    auto options = zuv::settingsFileOptions();
    options.millisecondsBeforeSaving = -1; // saved below, once
    juce::PropertiesFile file (settings, options);
    file.setValue ("filterState", deckState (pathA, pathB));
    if (! file.save())
    {
        std::fprintf (stderr, "quibe-state: cannot write %s\n", settings.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf ("%s\n", settings.getFullPathName().toRawUTF8());
    return 0;
}
int printState (int argc, char** argv)
{
    juce::File settings = zuv::settingsFileOptions().getDefaultFile();
    if (argc == 2 && std::string (argv[0]) == "--settings")
        settings = juce::File (absolutePath (argv[1]));
    else if (argc != 0)
        return usage();

    if (! settings.existsAsFile())
    {
        std::fprintf (stderr, "quibe-state: no settings file at %s\n", settings.getFullPathName().toRawUTF8());
        return 1;
    }

    auto options = zuv::settingsFileOptions();
    options.millisecondsBeforeSaving = -1; // read only
    juce::PropertiesFile file (settings, options);

    juce::MemoryBlock block;
    const auto text = file.getValue ("filterState");
    std::unique_ptr<juce::XmlElement> state;
    if (text.isNotEmpty() && block.fromBase64Encoding (text) && block.getSize() > 0)
        state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (state == nullptr)
    {
        std::fprintf (stderr, "quibe-state: no processor state in %s\n", settings.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("%s", state->toString().toRawUTF8());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::map<std::string, std::function<int (int, char**)>> commands { { "write", writeState }, { "print", printState } };

    if (argc < 2)
        return usage();
    const auto command = commands.find (argv[1]);
    if (command == commands.end())
        return usage();
    return command->second (argc - 2, argv + 2);
}
