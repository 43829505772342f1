/*
 * Saves a processor's state to a binary blob, restores blobs into other processors and checks what
 * changed. Good blobs come from getStateInformation or, through blobFromXml, from XML text written
 * by hand; bad ones are built by cutting or overwriting bytes. Where a refused restore has to
 * show, the target is made by freshWithMarker, and untouched() then tells whether its marker
 * mapping and gain are still there. The effects of setStateInformation are read as soon as it
 * returns, without pumping messages.
 */
#include "app/QuibeProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using Mapping = zuv::MidiMapper::Mapping;

/** A state written the way the framework writes one, from a hand-made XML text. */
juce::MemoryBlock blobFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    EXPECT_NE (xml, nullptr);
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// Writes the low byte first whatever the host's byte order, so 0x21324356 lands as 56 43 32 21.
// dest must have room for four bytes.
void putLittleEndian (char* dest, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        dest[i] = (char) (juce::uint8) (value >> (8 * i));
}

// Reads the value in the parameter's own units, such as -6.5 for gain_a, not the 0 to 1 form the
// host sees. The pointer is used unchecked, so id has to name an existing parameter.
float raw (QuibeProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

void setRaw (QuibeProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Gives the tests a temporary folder holding one file that exists but is not audio. That is enough
// here, since they check whether a load is started, not what it decodes.
class SavedStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("state");
        folder.createDirectory();
        // The letters outside ASCII make the path travel through the XML as multi-byte UTF-8. The
        // literal is split because c is a hex digit and would otherwise be read as part of the
        // \xa2 escape.
        track = folder.getChildFile (juce::CharPointer_UTF8 ("tr\xc3\xa2"
                                                             "ck \xe2\x99\xab.wav"));
        track.replaceWithText ("not really audio");
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** A processor with one marker mapping, so that a restore which does nothing shows. */
    std::unique_ptr<QuibeProcessor> freshWithMarker()
    {
        auto p = std::make_unique<QuibeProcessor>();
        // Controller 33 and a gain of 3 differ from the defaults and from the values the tests
        // restore, so a change in either gives a restore away.
        p->midiMap.mappings = { { false, 3, 33, "xfader", 0, 0.0f } };
        p->midiMap.rebuild();
        setRaw (*p, "gain_a", 3.0f);
        return p;
    }

    // The gain is compared with a tolerance because setRaw sends it through the 0 to 1 range and
    // back.
    bool untouched (QuibeProcessor& p)
    {
        return p.midiMap.mappings.size() == 1 && p.midiMap.mappings[0].num == 33 && std::abs (raw (p, "gain_a") - 3.0f) < 1.0e-4f;
    }

    juce::File folder, track;
};

// Order counts, and values are compared exactly: 0.0 and 4.25 have exact binary forms, so writing
// them as text must lose nothing.
bool sameMappings (const std::vector<Mapping>& a, const std::vector<Mapping>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].note != b[i].note || a[i].ch != b[i].ch || a[i].num != b[i].num || a[i].target != b[i].target
            || a[i].mode != b[i].mode || a[i].value != b[i].value)
            return false;
    return true;
}
} // namespace

TEST_F (SavedStateTest, RoundTripKeepsEverything)
{
    auto saved = std::make_unique<QuibeProcessor>();
    setRaw (*saved, "gain_a", -6.5f);
    setRaw (*saved, "eqLow_b", -40.0f);
    setRaw (*saved, "killMid_a", 1.0f);
    setRaw (*saved, "tempoRange_b", 3.0f);
    setRaw (*saved, "xfader", 0.25f);
    setRaw (*saved, "quantize", 0.0f);
    // From here on the deck and Link fields are moved off their starting values, so one that is
    // not restored shows up. The parameter fader_b is left alone and compared as well.
    saved->master.store (1);
    saved->cueBeforeMain.store (true);
    saved->linkSync.offsetMs.store (-12.5);
    saved->sync[0].store (true);
    saved->loopSize = { 3, 9 };
    saved->deckInfo[0].path = track.getFullPathName();
    saved->deckInfo[1].path = folder.getChildFile ("gone.wav").getFullPathName();
    saved->midiMap.mappings = { { true, 10, 60, "action:play_b", 4, 0.0f },
                                { false, 1, 7, "gain_a", 2, 4.25f },
                                { false, 16, 127, "no such target", 0, 0.0f } };
    saved->midiMap.rebuild();

    juce::MemoryBlock block;
    saved->getStateInformation (block);

    auto restored = std::make_unique<QuibeProcessor>();
    restored->setStateInformation (block.getData(), (int) block.getSize());

    for (const auto* id : { "gain_a", "eqLow_b", "killMid_a", "tempoRange_b", "xfader", "quantize", "fader_b" })
        EXPECT_FLOAT_EQ (raw (*restored, id), raw (*saved, id)) << id;

    EXPECT_EQ (restored->master.load(), 1);
    EXPECT_TRUE (restored->cueBeforeMain.load());
    EXPECT_DOUBLE_EQ (restored->linkSync.offsetMs.load(), -12.5);
    EXPECT_FALSE (restored->linkSync.enabled.load());
    EXPECT_TRUE (restored->sync[0].load());
    EXPECT_FALSE (restored->sync[1].load());
    EXPECT_EQ (restored->loopSize[0], 3);
    EXPECT_EQ (restored->loopSize[1], 9);
    EXPECT_TRUE (sameMappings (restored->midiMap.mappings, saved->midiMap.mappings));

    // The deck whose file still exists is loaded again; the other is left as it was.
    EXPECT_EQ (restored->loadGeneration[0], 1);
    EXPECT_EQ (restored->loadGeneration[1], 0);

    // The restored mappings are live.
    juce::MidiBuffer midi;
    // Channel 1, controller 7 matches the second mapping. In mode 2 the parameter ends at the
    // mapping's stored 4.25, not at a position scaled from 127; it stood at -6.5 before, so the
    // change comes from this event.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
    restored->midiMap.processMidi (midi);
    EXPECT_NEAR (raw (*restored, "gain_a"), 4.25f, 0.01f);
}

// Fixes the bytes and the XML that saved states depend on: a 4-byte magic, a 4-byte text length,
// the text and a closing zero. Attributes are looked up by index, so their order counts too.
TEST_F (SavedStateTest, BinaryLayout)
{
    auto p = std::make_unique<QuibeProcessor>();
    p->midiMap.mappings = { { true, 2, 61, "action:cue_a", 3, 0.5f } };
    p->deckInfo[1].path = "/x/y.wav";

    juce::MemoryBlock block;
    p->getStateInformation (block);
    const auto* bytes = static_cast<const char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // With n bytes of text the block is 4 + 4 + n + 1 long, so the stored length is the size less
    // 9 and leaves out the final zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (bytes + 8), juce::CharPointer_UTF8 (bytes + block.getSize() - 1));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QuibeState");
    const int n = xml->getNumChildElements();
    // 40 parameters, then Decks at index 40 and MidiMap at 41. Adding a parameter moves both
    // indexes and this count.
    ASSERT_EQ (n, 42);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), "PARAM");

    const auto* decks = xml->getChildElement (40);
    EXPECT_EQ (decks->getTagName(), "Decks");
    EXPECT_EQ (decks->getAttributeName (0), "master");
    EXPECT_EQ (decks->getAttributeValue (0), "-1");
    EXPECT_EQ (decks->getAttributeName (1), "cueBeforeMain");
    EXPECT_EQ (decks->getAttributeValue (1), "0");
    EXPECT_EQ (decks->getAttributeName (2), "link");
    EXPECT_EQ (decks->getAttributeName (3), "linkOffsetMs");
    ASSERT_EQ (decks->getNumChildElements(), 2);
    const auto* deckB = decks->getChildElement (1);
    EXPECT_EQ (deckB->getAttributeName (0), "path");
    EXPECT_EQ (deckB->getAttributeValue (0), "/x/y.wav");
    EXPECT_EQ (deckB->getAttributeName (1), "sync");
    EXPECT_EQ (deckB->getAttributeName (2), "loopSize");
    EXPECT_EQ (deckB->getAttributeValue (2), "7");

    const auto* map = xml->getChildElement (41);
    EXPECT_EQ (map->getTagName(), "MidiMap");
    ASSERT_EQ (map->getNumChildElements(), 1);
    const auto* entry = map->getChildElement (0);
    EXPECT_EQ (entry->getTagName(), "Map");
    const char* names[] = { "note", "ch", "num", "target", "mode", "value" };
    const char* values[] = { "1", "2", "61", "action:cue_a", "3", "0.5" };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (entry->getAttributeName (i), names[i]);
        EXPECT_EQ (entry->getAttributeValue (i), values[i]);
    }
}

TEST_F (SavedStateTest, EarlierRootNameInAnyCaseIsReadAndOthersAreNot)
{
    // Two names are accepted, compared without regard to case but as a whole: the last row is the
    // start of an accepted name and is refused.
    const struct
    {
        const char* root;
        bool restores;
    } cases[] = { { "QuibeState", true }, { "GlimmoraState", true }, { "glimmorastate", true }, { "GLIMMORAstate", true },
                  { "quibeSTATE", true }, { "OtherState", false },   { "Glimmora", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.root);
        auto p = freshWithMarker();
        const auto block = blobFromXml (juce::String ("<") + c.root + "><PARAM id=\"gain_a\" value=\"-2\"/>"
                                        + "<Decks master=\"0\"/><MidiMap><Map ch=\"2\" num=\"5\" target=\"fader_a\"/></MidiMap></"
                                        + c.root + ">");
        p->setStateInformation (block.getData(), (int) block.getSize());

        if (c.restores)
        {
            EXPECT_FLOAT_EQ (raw (*p, "gain_a"), -2.0f);
            EXPECT_EQ (p->master.load(), 0);
            ASSERT_EQ (p->midiMap.mappings.size(), 1u);
            EXPECT_EQ (p->midiMap.mappings[0].target, "fader_a");
            // The tree takes this name even when the blob used the other one, so the next save
            // writes QuibeState.
            EXPECT_EQ (p->parameters.state.getType().toString(), "QuibeState");
        }
        else
        {
            EXPECT_TRUE (untouched (*p));
            EXPECT_EQ (p->master.load(), -1);
        }
    }
}

TEST_F (SavedStateTest, OutOfRangeAndNonFiniteValues)
{
    struct Case
    {
        const char* name;
        const char* decks; // attributes of Decks
        const char* deck;  // attributes of the first Deck
        const char* entry; // attributes of the one Map
        const char* param; // value of gain_a's PARAM
        int master, loopSize, channel, number, mode;
        double offsetMs;
        float mapValue, gainA;
    };

    // Offset, loop size, channel and number are clamped: offset 250 becomes 100, loop size 12
    // becomes 10, channel 99 becomes 16. Text that is no number, nan and infinities give the
    // default instead, so loop size inf becomes 7, not 10. gain_a differs: even a finite -1000
    // falls back to 0. 1e39 fits a double but overflows the float it is stored in, and 1e999
    // overflows a double too, so both end at the default.
    const Case cases[] = {
        { "in range", "master=\"1\" linkOffsetMs=\"-40.5\"", "loopSize=\"4\"", "ch=\"9\" num=\"100\" mode=\"3\" value=\"2.5\"",
          "-3", 1, 4, 9, 100, 3, -40.5, 2.5f, -3.0f },
        { "clamped", "master=\"5\" linkOffsetMs=\"250\"", "loopSize=\"12\"", "ch=\"0\" num=\"200\"", "-3", 1, 10, 1, 127, 0,
          100.0, 0.0f, -3.0f },
        { "clamped low", "master=\"-3\" linkOffsetMs=\"-1e6\"", "loopSize=\"-2\"", "ch=\"99\" num=\"-5\"", "-3", -1, 0, 16, 0, 0,
          -100.0, 0.0f, -3.0f },
        { "not numbers", "master=\"nan\" linkOffsetMs=\"inf\"", "loopSize=\"nan\"",
          "ch=\"x\" num=\"nan\" mode=\"abc\" value=\"nan\"", "nan", -1, 7, 1, 0, 0, 0.0, 0.0f, 0.0f },
        { "infinities", "master=\"-inf\" linkOffsetMs=\"1e999\"", "loopSize=\"inf\"",
          "ch=\"inf\" num=\"-inf\" mode=\"1e300\" value=\"-inf\"", "1e999", -1, 7, 1, 0, 0, 0.0, 0.0f, 0.0f },
        { "parameter outside its range", "", "", "value=\"1e39\"", "-1000", -1, 7, 1, 0, 0, 0.0, 0.0f, 0.0f },
        { "missing attributes", "", "", "", "", -1, 7, 1, 0, 0, 0.0, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = freshWithMarker();
        // None of the expected results equals these starting values, so a pass means the value was
        // written. A missing attribute therefore resets to the default: loop size 2 becomes 7 and
        // offset 50 becomes 0.
        p->master.store (0);
        p->loopSize = { 2, 2 };
        p->linkSync.offsetMs.store (50.0);

        const juce::String param = juce::String (c.param).isEmpty()
                                       ? juce::String ("<PARAM id=\"gain_a\"/>")
                                       : "<PARAM id=\"gain_a\" value=\"" + juce::String (c.param) + "\"/>";
        const auto block = blobFromXml ("<QuibeState>" + param
                                        + "<PARAM id=\"eqLow_a\" value=\"-1000\"/><Other id=\"eqMid_b\" value=\"nan\"/>"
                                        + "<Decks " + c.decks + "><Deck " + c.deck + "/></Decks><MidiMap><Map target=\"xfader\" "
                                        + c.entry + "/></MidiMap></QuibeState>");
        p->setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (p->master.load(), c.master);
        EXPECT_EQ (p->loopSize[0], c.loopSize);
        EXPECT_EQ (p->loopSize[1], 2); // no second Deck: deck B keeps its value
        EXPECT_DOUBLE_EQ (p->linkSync.offsetMs.load(), c.offsetMs);
        ASSERT_EQ (p->midiMap.mappings.size(), 1u);
        const auto& m = p->midiMap.mappings[0];
        EXPECT_EQ (m.ch, c.channel);
        EXPECT_EQ (m.num, c.number);
        EXPECT_EQ (m.mode, c.mode);
        EXPECT_FLOAT_EQ (m.value, c.mapValue);
        EXPECT_TRUE (std::isfinite (raw (*p, "gain_a")));
        EXPECT_FLOAT_EQ (raw (*p, "gain_a"), c.gainA);
        EXPECT_FLOAT_EQ (raw (*p, "eqLow_a"), 0.0f); // far below the range: the default, not +6 dB
        EXPECT_FLOAT_EQ (raw (*p, "eqMid_b"), 0.0f); // the framework reads any child with the id
    }
}

TEST_F (SavedStateTest, MapChildrenAndMissingSections)
{
    auto p = freshWithMarker();
    p->master.store (1);
    p->sync[1].store (true);
    p->loopSize = { 5, 5 };

    // Any element name inside MidiMap is a mapping; an empty target is dropped.
    auto block = blobFromXml (
        "<QuibeState><MidiMap><Map note=\"1\" ch=\"4\" num=\"9\" target=\"action:tap_a\" mode=\"4\"/>"
        "<Other num=\"10\" target=\"fader_b\"/><Map num=\"11\" target=\"\"/><Map num=\"12\"/></MidiMap></QuibeState>");
    p->setStateInformation (block.getData(), (int) block.getSize());
    // Two of the four children survive: a target attribute that is absent counts the same as an
    // empty one.
    ASSERT_EQ (p->midiMap.mappings.size(), 2u);
    EXPECT_TRUE (p->midiMap.mappings[0].note);
    EXPECT_EQ (p->midiMap.mappings[0].ch, 4);
    EXPECT_EQ (p->midiMap.mappings[1].target, "fader_b");

    // Without Decks, master, sync, loop sizes and Link stay as they were.
    EXPECT_EQ (p->master.load(), 1);
    EXPECT_TRUE (p->sync[1].load());
    EXPECT_EQ (p->loopSize[0], 5);

    // Without MidiMap, no mappings are left.
    block = blobFromXml ("<QuibeState><Decks master=\"-1\"/></QuibeState>");
    p->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (p->midiMap.mappings.empty());
    EXPECT_EQ (p->master.load(), -1);
}

TEST_F (SavedStateTest, OnlyExistingFilesAreLoaded)
{
    // This file does exist, so the last row is refused for its relative path and not because
    // nothing is there.
    const auto cwdFile = juce::File::getCurrentWorkingDirectory().getChildFile ("state-relative.wav");
    cwdFile.replaceWithText ("x");

    const struct
    {
        juce::String path;
        bool loads;
    } cases[] = { { track.getFullPathName(), true },
                  { folder.getFullPathName(), false },
                  { folder.getChildFile ("missing.wav").getFullPathName(), false },
                  { "", false },
                  { "state-relative.wav", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        auto p = std::make_unique<QuibeProcessor>();
        // Deck elements are matched by position: the empty first one stands for deck A and must
        // not start a load.
        const auto block = blobFromXml ("<QuibeState><Decks><Deck/><Deck path=\"" + c.path + "\"/></Decks></QuibeState>");
        p->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p->loadGeneration[1], c.loads ? 1 : 0);
        EXPECT_EQ (p->deckInfo[1].loading, c.loads);
        EXPECT_EQ (p->loadGeneration[0], 0);
    }

    // Lies outside the fixture's folder, so TearDown does not remove it.
    cwdFile.deleteFile();
}

TEST_F (SavedStateTest, LinkIsSwitchedOnOnlyWhenItWasOn)
{
    for (const bool on : { false, true })
    {
        auto p = std::make_unique<QuibeProcessor>();
        const auto before = p->deckInfo[0].changeCounter;
        const auto block = blobFromXml (juce::String ("<QuibeState><Decks link=\"") + (on ? "1" : "0") + "\"/></QuibeState>");
        p->setStateInformation (block.getData(), (int) block.getSize());

        // Switching on always touches the decks' counters and tries the session.
        EXPECT_EQ (p->deckInfo[0].changeCounter, before + (on ? 1 : 0));
        // Joining can fail on a machine without a usable network, so a recorded error counts as an
        // attempt just as a running session does.
        const bool tried = p->linkSync.session->isRunning() || ! p->linkSync.session->lastError().empty();
        EXPECT_EQ (tried, on);
        // enabled follows the outcome: if the session could not start, it stays false although the
        // state asked for Link.
        EXPECT_EQ (p->linkSync.enabled.load(), p->linkSync.session->isRunning());
    }
}

TEST_F (SavedStateTest, MalformedBlobsRestoreNothing)
{
    auto source = std::make_unique<QuibeProcessor>();
    source->midiMap.mappings = { { true, 2, 61, "action:cue_a", 3, 0.5f } };
    source->master.store (1);
    setRaw (*source, "gain_a", -9.0f);
    juce::MemoryBlock good;
    source->getStateInformation (good);
    auto p = freshWithMarker();

    // Too short, a wrong magic, a length of 0 or a negative one.
    juce::MemoryBlock edited (good);
    p->setStateInformation (good.getData(), 8);
    p->setStateInformation (nullptr, 100);
    edited[0] = 'X';
    p->setStateInformation (edited.getData(), (int) edited.getSize());
    for (const juce::uint32 length : { 0u, 0x80000000u, 0xFFFFFFFFu })
    {
        // 0x80000000 and 0xFFFFFFFF turn negative when read as signed 32-bit values, the second
        // being -1. Starting from the good copy also undoes the X above, so the length is the one
        // thing wrong.
        edited = good;
        putLittleEndian (static_cast<char*> (edited.getData()) + 4, length);
        p->setStateInformation (edited.getData(), (int) edited.getSize());
    }
    EXPECT_TRUE (untouched (*p));

    // Every cut that loses text, including the ones inside the closing tag that the XML
    // reader alone would still accept.
    for (int size = 0; size < (int) good.getSize() - 1; ++size)
        p->setStateInformation (good.getData(), size);
    // p is not rebuilt between cuts, so one check covers them all. The longest cut is two bytes
    // short of the block and loses the closing >, the last character of the text.
    EXPECT_TRUE (untouched (*p));
    EXPECT_EQ (p->master.load(), -1);

    // Text that is not well-formed UTF-8: sequences whose announced length runs over the end,
    // a stray byte, an overlong form and a surrogate.
    for (const char* broken : { "<QuibeState><Decks master=\"1\"/>\xf0", "<QuibeState><Decks master=\"1\"/>\xe2\x99",
                                "<QuibeState><Decks master=\"1\" x=\"\xff\"/></QuibeState>",
                                "<QuibeState><Decks master=\"1\" x=\"\xc0\xae\"/></QuibeState>",
                                "<QuibeState><Decks master=\"1\" x=\"\xed\xa0\x80\"/></QuibeState>" })
    {
        // Magic and length are right, so the text alone can be the reason for refusing. \xf0
        // announces four bytes and \xe2 three, so a reader that trusts the lead byte would step
        // over the final zero.
        const auto n = (juce::uint32) std::strlen (broken);
        std::vector<char> blob (8 + n + 1, 0);
        putLittleEndian (blob.data(), 0x21324356u);
        putLittleEndian (blob.data() + 4, n);
        std::memcpy (blob.data() + 8, broken, n);
        p->setStateInformation (blob.data(), (int) blob.size());
    }
    EXPECT_TRUE (untouched (*p));
    EXPECT_EQ (p->master.load(), -1);

    // Only the final zero missing: the text is whole.
    auto whole = freshWithMarker();
    // The counterpart of the cuts above: the stored length is still covered by the bytes that are
    // there, so the state must be accepted.
    whole->setStateInformation (good.getData(), (int) good.getSize() - 1);
    EXPECT_EQ (whole->master.load(), 1);

    // Random blobs, some behind a valid header; and a good state with bytes flipped.
    juce::Random random (1234);
    std::vector<char> blob;
    for (int round = 0; round < 3000; ++round)
    {
        blob.resize ((size_t) random.nextInt (400));
        for (auto& b : blob)
            b = (char) random.nextInt (256);

        if (blob.size() >= 8 && round % 2 == 0)
        {
            // The claimed length runs up to 499 while at most 391 bytes follow the header, so it
            // can promise more text than there is.
            putLittleEndian (blob.data(), 0x21324356u);
            putLittleEndian (blob.data() + 4, (juce::uint32) random.nextInt (500));
        }
        p->setStateInformation (blob.data(), (int) blob.size());

        // Copied afresh so that damage does not pile up; at most four bytes change per round.
        edited = good;
        auto* e = static_cast<juce::uint8*> (edited.getData());
        for (int flips = 0; flips < 4; ++flips)
            e[(size_t) random.nextInt ((int) edited.getSize())] = (juce::uint8) random.nextInt (256);
        // A flip inside a value can leave a readable state, so a restore is allowed here and
        // untouched() is not checked. What counts is that the processor keeps working and its
        // parameters stay finite.
        p->setStateInformation (edited.getData(), (int) edited.getSize());
    }

    // Still a working processor whose parameters are all finite.
    for (auto* param : p->getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));
    p->setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_EQ (p->master.load(), 1);
    EXPECT_FLOAT_EQ (raw (*p, "gain_a"), -9.0f);
}
