// The saved processor state: the parameter tree's own state, then a "Decks" element and a
// "MidiMap" element, stored in the framework's binary XML form.
#include "app/QuibeProcessor.h"
#include "common/Utf8.h"

#include <cfloat>
#include <cstring>
#include <limits>
#include <cmath>
#include <optional>

namespace
{
constexpr juce::uint32 kMagic = 0x21324356;

/** A finite number written as plain decimal text; anything else (junk, "nan", "inf", a value
    that overflows a double) counts as absent, so the caller falls back to its default. */
std::optional<double> readNumber (const juce::ValueTree& tree, const juce::Identifier& name)
{
    if (! tree.hasProperty (name))
        return std::nullopt;

    const auto& v = tree.getProperty (name);
    if (v.isInt() || v.isInt64() || v.isBool())
        return (double) static_cast<juce::int64> (v);
    if (v.isDouble())
        return std::isfinite ((double) v) ? std::optional<double> ((double) v) : std::nullopt;

    const auto text = v.toString().trim();
    auto p = text.getCharPointer();
    bool digits = false;

    if (*p == '+' || *p == '-')
        ++p;
    while (p.isDigit())
    {
        ++p;
        digits = true;
    }
    if (*p == '.')
    {
        ++p;
        while (p.isDigit())
        {
            ++p;
            digits = true;
        }
    }
    if (digits && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! p.isDigit())
            return std::nullopt;
        while (p.isDigit())
            ++p;
    }
    if (! digits || ! p.isEmpty())
        return std::nullopt;

    const double value = text.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

int readInt (const juce::ValueTree& tree, const juce::Identifier& name, int fallback, int lo, int hi)
{
    const auto n = readNumber (tree, name);
    if (! n)
        return fallback;

    // Clamp as a double first: casting an out-of-range double to int is undefined.
    return (int) juce::jlimit ((double) lo, (double) hi, *n);
}

double readDouble (const juce::ValueTree& tree, const juce::Identifier& name, double fallback, double lo, double hi)
{
    const auto n = readNumber (tree, name);
    return n ? juce::jlimit (lo, hi, *n) : fallback;
}

/** A number that must fit its type: one that does not (a mode of 1e300, a value beyond the
    float range) is as good as absent and takes the fallback. */
template <typename T> T readWithin (const juce::ValueTree& tree, const juce::Identifier& name, T fallback, T lo, T hi)
{
    const auto n = readNumber (tree, name);
    if (! n || *n < (double) lo || *n > (double) hi)
        return fallback;
    return (T) *n;
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback)
{
    if (const auto n = readNumber (tree, name))
        return *n != 0.0;

    const auto text = tree.getProperty (name).toString().trim();
    if (text.equalsIgnoreCase ("true"))
        return true;
    if (text.equalsIgnoreCase ("false"))
        return false;
    return fallback;
}

/** A parameter value that is not a finite number inside the parameter's range goes back to the
    parameter's default: the framework would take a NaN as it is and fold far-off values onto
    the wrong end of a shaped range. */
void sanitiseParameterValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier valueId ("value");

    // The framework takes a parameter's value from any child carrying its id, whatever the
    // child's type, so every such child is checked, not only the "PARAM" ones.
    for (auto child : state)
    {
        if (! child.hasProperty (valueId))
            continue;

        auto* param = parameters.getParameter (child.getProperty ("id").toString());
        if (param == nullptr)
            continue;

        const auto& range = param->getNormalisableRange();
        const auto value = readNumber (child, valueId);
        const bool inRange = value && *value >= (double) range.start && *value <= (double) range.end;

        if (! inRange)
            child.setProperty (valueId, param->convertFrom0to1 (param->getDefaultValue()), nullptr);
    }
}
} // namespace

void QuibeProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState flushes every parameter into its PARAM child under the tree's lock first.
    auto state = parameters.copyState();

    juce::ValueTree decks ("Decks");
    decks.setProperty ("master", master.load(), nullptr);
    decks.setProperty ("cueBeforeMain", cueBeforeMain.load(), nullptr);
    decks.setProperty ("link", linkSync.enabled.load(), nullptr);
    decks.setProperty ("linkOffsetMs", linkSync.offsetMs.load(), nullptr);

    for (size_t d = 0; d < 2; ++d)
    {
        juce::ValueTree deck ("Deck");
        deck.setProperty ("path", deckInfo[d].path, nullptr);
        deck.setProperty ("sync", sync[d].load(), nullptr);
        deck.setProperty ("loopSize", loopSize[d], nullptr);
        decks.appendChild (deck, nullptr);
    }

    state.appendChild (decks, nullptr);

    juce::ValueTree map ("MidiMap");
    for (const auto& m : midiMap.mappings)
    {
        juce::ValueTree entry ("Map");
        entry.setProperty ("note", m.note, nullptr);
        entry.setProperty ("ch", m.ch, nullptr);
        entry.setProperty ("num", m.num, nullptr);
        entry.setProperty ("target", m.target, nullptr);
        entry.setProperty ("mode", m.mode, nullptr);
        entry.setProperty ("value", (double) m.value, nullptr);
        map.appendChild (entry, nullptr);
    }

    state.appendChild (map, nullptr);

    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuibeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kMagic)
        return;

    const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0 || length > 0x7fffffff)
        return;

    // A block shorter than its own length field was cut off: what is left of it may still
    // parse (the framework's reader takes "</" as any closing tag), so none of it is trusted.
    if ((juce::int64) sizeInBytes - 8 < length)
        return;

    // The text ends at the length or at a zero byte, whichever comes first, and must be strict
    // UTF-8: the framework's string copy sizes its buffer by re-encoding the decoded characters
    // but copies the raw bytes, and its readers step over a sequence by the length its first
    // byte announces, so a broken or overlong sequence would run past the end.
    const auto textBytes = (size_t) length;
    juce::HeapBlock<char> text (textBytes + 1);
    std::memcpy (text.get(), bytes + 8, textBytes);
    text[textBytes] = 0;

    if (! zuv::utf8::isValid (reinterpret_cast<const uint8_t*> (text.get()), std::strlen (text.get())))
        return;

    auto xml = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text.get())));
    if (xml == nullptr)
        return;

    const auto stateType = parameters.state.getType().toString();
    if (xml->getTagName().equalsIgnoreCase ("GlimmoraState"))
        xml->setTagName (stateType);
    if (! xml->getTagName().equalsIgnoreCase (stateType))
        return;
    xml->setTagName (stateType);

    auto state = juce::ValueTree::fromXml (*xml);
    if (! state.isValid())
        return;

    const auto decks = state.getChildWithName ("Decks");
    const auto map = state.getChildWithName ("MidiMap");
    state.removeChild (decks, nullptr);
    state.removeChild (map, nullptr);

    // MIDI mappings: the list is replaced, also by nothing when the state holds none.
    midiMap.mappings.clear();
    for (const auto entry : map)
    {
        zuv::MidiMapper::Mapping m;
        m.note = readBool (entry, "note", false);
        m.ch = readInt (entry, "ch", 1, 1, 16);
        m.num = readInt (entry, "num", 0, 0, 127);
        m.target = entry.getProperty ("target").toString();
        m.mode = readWithin (entry, "mode", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        m.value = readWithin (entry, "value", 0.0f, -FLT_MAX, FLT_MAX);

        if (m.target.isNotEmpty())
            midiMap.mappings.push_back (m);
    }
    midiMap.rebuild();

    sanitiseParameterValues (state, parameters);
    parameters.replaceState (state);

    if (! decks.isValid())
        return;

    master.exchange (readInt (decks, "master", -1, -1, 1));
    cueBeforeMain.store (readBool (decks, "cueBeforeMain", false));

    for (int d = 0; d < std::min (2, decks.getNumChildren()); ++d)
    {
        const auto deck = decks.getChild (d);
        sync[(size_t) d].store (readBool (deck, "sync", false));
        loopSize[(size_t) d] = readInt (deck, "loopSize", zuv::kDefaultLoopSizeIndex, 0, zuv::kMaxLoopSizeIndex);

        // Only an absolute path: the framework would resolve a relative one against the
        // working folder, which is nothing the user saved.
        const auto path = deck.getProperty ("path").toString();
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        {
            const juce::File file (path);
            if (file.existsAsFile())
                loadTrack (d, file);
        }
    }

    // "nan" and "inf" take the default before the sync holder's clamp bounds the rest.
    linkSync.offsetMs.store (zuv::LinkSync::clampOffsetMs (readDouble (decks, "linkOffsetMs", 0.0, -DBL_MAX, DBL_MAX)));

    if (readBool (decks, "link", false))
        setLinkEnabled (true);
}
