/*
 * Checks the collection file first as text and then on disk. sampleContents builds a small
 * collection with awkward values, which toXml turns into bytes and fromXml reads back, while
 * hand-written fragments from document probe how single attributes are parsed. Reading is lenient
 * about values and strict about form: a bad number falls back to a default, but a document that
 * does not parse is refused and yields no tracks. The disk tests write with af::replace and read
 * with cf::load, covering a leftover temporary file and a damaged main file.
 */
#include "library/CollectionFile.h"

#include "analysis/SectionList.h"
#include "common/AtomicFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace af = zuv::atomicfile;
namespace cf = zuv::collectionfile;

namespace
{
template <typename... T> juce::StringArray paths (const T&... p)
{
    juce::StringArray a;
    (a.add (juce::String (p)), ...);
    return a;
}

/** A record with every field away from its fresh value, and text that needs escaping. */
zuv::TrackEntry oddTrack (const juce::String& path)
{
    zuv::TrackEntry t;
    t.path = path;
    // The tab and the line break must reach the file as character references: a conforming XML
    // reader turns raw whitespace in an attribute value into plain spaces, and the exact
    // comparison of titles would then fail.
    t.title = juce::String::fromUTF8 ("T\xc3\xadtulo \"quoted\" & <tagged> 'single'\ttab\r\nline");
    t.artist = juce::String::fromUTF8 ("\xe5\xa4\xa7\xe5\xa5\xbd \xf0\x9f\x8e\xb5 Bj\xc3\xb6rk");
    t.album = "  padded  ";
    t.genre = "Drum & Bass; 100% =/\\?";
    // Compared exactly after the round trip, so the writer has to give enough digits to restore
    // the same double; three fixed decimals would turn it into 301.123.
    t.duration = 301.123456789;
    t.analyzed = true;
    t.bpm = 123.456789012345;
    t.firstBeat = 0.0123456789;
    t.phraseStart = 12.75;
    t.kickStart = 1.0e-7;
    t.kickEnd = 287.5;
    t.sections = { { 0.0, 0 }, { 16.125, 1 }, { 64.25, 4 }, { 250.5, 5 } };
    t.key = 23;
    t.energy = 7;
    t.gain = -3.25f;
    t.cue = 0.5;
    // -1 marks an empty slot. The last slot holds 0.0, a real cue at the very start of the track,
    // which must not come back as empty.
    t.hotcues = { 1.5, -1.0, 12.5, -1.0, -1.0, 200.0, -1.0, 0.0 };
    t.playCount = 42;
    t.added = 1690000000123LL;
    return t;
}

// Most fields must match exactly. Section starts and hot cues get a tolerance because the file
// keeps only three and four decimals of them: rounding moves a value by at most half of the last
// digit, which is 0.0005 and 0.00005.
void expectSameTrack (const zuv::TrackEntry& a, const zuv::TrackEntry& b)
{
    EXPECT_EQ (a.path, b.path);
    EXPECT_EQ (a.title, b.title);
    EXPECT_EQ (a.artist, b.artist);
    EXPECT_EQ (a.album, b.album);
    EXPECT_EQ (a.genre, b.genre);
    EXPECT_EQ (a.duration, b.duration);
    EXPECT_EQ (a.analyzed, b.analyzed);
    EXPECT_EQ (a.bpm, b.bpm);
    EXPECT_EQ (a.firstBeat, b.firstBeat);
    EXPECT_EQ (a.phraseStart, b.phraseStart);
    EXPECT_EQ (a.kickStart, b.kickStart);
    EXPECT_EQ (a.kickEnd, b.kickEnd);
    ASSERT_EQ (a.sections.size(), b.sections.size());
    for (size_t i = 0; i < a.sections.size(); ++i)
    {
        EXPECT_NEAR (a.sections[i].start, b.sections[i].start, 5.0e-4);
        EXPECT_EQ (a.sections[i].label, b.sections[i].label);
    }
    EXPECT_EQ (a.key, b.key);
    EXPECT_EQ (a.energy, b.energy);
    EXPECT_EQ (a.gain, b.gain);
    EXPECT_EQ (a.cue, b.cue);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (a.hotcues[i], b.hotcues[i], 5.0e-5) << "hot cue " << i;
    EXPECT_EQ (a.playCount, b.playCount);
    EXPECT_EQ (a.added, b.added);
}

cf::Contents sampleContents()
{
    cf::Contents c;
    c.folders.add ("/Music/Tech & House");
    c.folders.add (juce::String::fromUTF8 ("/M\xc3\xbasica/\"Odd\" <Folder>"));
    c.tracks.push_back (oddTrack (juce::String::fromUTF8 ("/M\xc3\xbasica/a & b <c> \"d\" 'e'.mp3")));
    auto plain = zuv::TrackEntry {};
    plain.path = "/Music/plain.wav";
    plain.title = "plain";
    c.tracks.push_back (plain);
    // Playlists refer to tracks by path, so the tracks must already be in place here. The order
    // differs from the track list and one path appears twice; both must survive.
    c.playlists.push_back ({ "Warm-up & <peak>", { c.tracks[1].path, c.tracks[0].path, c.tracks[1].path } });
    c.playlists.push_back ({ "Empty", {} });
    return c;
}

cf::Contents parse (const juce::String& xml)
{
    // EXPECT instead of ASSERT, since gtest's fatal checks work only in functions returning void.
    // After a failure the caller gets c as the reader left it.
    cf::Contents c;
    EXPECT_TRUE (cf::fromXml (xml, c)) << xml;
    return c;
}

juce::String document (const juce::String& trackAttributes, const juce::String& root = "QuibeCollection")
{
    // The attribute text goes in unescaped, so a caller writes it just as it would stand in the
    // file. Passing key="24" gives one track with the path /m/a.mp3 and that key, with the other
    // attributes absent.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " version=\"1\"><Folders/><Tracks>"
           + "<Track path=\"/m/a.mp3\" " + trackAttributes + "/></Tracks><Playlists/></" + root + ">";
}

juce::String readFile (const juce::File& f)
{
    return f.loadFileAsString();
}
} // namespace

TEST (CollectionFile, RoundTripKeepsEveryFieldAndOddText)
{
    const auto original = sampleContents();
    const auto text = cf::toXml (original.folders, original.tracks, original.playlists);
    const auto back = parse (juce::String::fromUTF8 (text.data(), (int) text.size()));

    EXPECT_EQ (back.folders, original.folders);
    ASSERT_EQ (back.tracks.size(), original.tracks.size());
    for (size_t i = 0; i < back.tracks.size(); ++i)
        expectSameTrack (back.tracks[i], original.tracks[i]);
    ASSERT_EQ (back.playlists.size(), 2u);
    EXPECT_EQ (back.playlists[0].name, original.playlists[0].name);
    EXPECT_EQ (back.playlists[0].paths, original.playlists[0].paths);
    EXPECT_EQ (back.playlists[1].name, "Empty");
    EXPECT_TRUE (back.playlists[1].paths.isEmpty());
}

TEST (CollectionFile, WritesTheFrameworksTextFormat)
{
    // The document built in one pass must be byte for byte what the framework's XmlElement
    // writes for the same tree (the slow way), so other tools see a familiar file.
    const auto c = sampleContents();
    const auto ours = cf::toXml (c.folders, c.tracks, c.playlists);

    juce::XmlElement root ("QuibeCollection");
    root.setAttribute ("version", "1");
    auto* folders = root.createNewChildElement ("Folders");
    for (auto& f : c.folders)
        folders->createNewChildElement ("Folder")->setAttribute ("path", f);
    auto* tracks = root.createNewChildElement ("Tracks");
    for (auto& t : c.tracks)
    {
        // XmlElement writes attributes in the order they were first set, so the sequence below is
        // the order toXml must keep; swapping two of them breaks the final comparison.
        auto* e = tracks->createNewChildElement ("Track");
        e->setAttribute ("path", t.path);
        e->setAttribute ("title", t.title);
        e->setAttribute ("artist", t.artist);
        e->setAttribute ("album", t.album);
        e->setAttribute ("genre", t.genre);
        // Only the position of these attributes matters: the text set here is replaced further
        // down by the text from our own document.
        const auto number = [&] (const char* name, double v)
        {
            // Shortest round-tripping text; compared as numbers below via the parsed tree.
            e->setAttribute (name, juce::String (v, 17));
        };
        number ("duration", t.duration);
        e->setAttribute ("analyzed", t.analyzed ? "1" : "0");
        e->setAttribute ("analysisVersion", zuv::analysis::kVersion);
        number ("bpm", t.bpm);
        number ("firstBeat", t.firstBeat);
        number ("phraseStart", t.phraseStart);
        number ("kickStart", t.kickStart);
        number ("kickEnd", t.kickEnd);
        if (! t.sections.empty())
        {
            // The label indexes the letters directly, so it must lie in 0 to 5 here. The odd track
            // gives I:0.000,M:16.125,D:64.250,O:250.500.
            juce::StringArray tokens;
            for (auto& s : t.sections)
                tokens.add (juce::String::charToString ("IMBUDO"[s.label]) + ":" + juce::String (s.start, 3));
            e->setAttribute ("sections", tokens.joinIntoString (","));
        }
        e->setAttribute ("key", t.key);
        number ("gain", t.gain);
        if (t.energy > 0)
            e->setAttribute ("energy", t.energy);
        number ("cue", t.cue);
        // An empty slot is written as a bare -1 and a set one with four decimals, so the odd track
        // gives 1.5000,-1,12.5000,-1,-1,200.0000,-1,0.0000.
        juce::StringArray cues;
        for (auto h : t.hotcues)
            cues.add (h < 0 ? juce::String ("-1") : juce::String (h, 4));
        e->setAttribute ("hotcues", cues.joinIntoString (","));
        e->setAttribute ("playCount", t.playCount);
        // Goes through a String because a time in milliseconds does not fit the int overload of
        // setAttribute.
        e->setAttribute ("added", juce::String (t.added));
    }
    auto* lists = root.createNewChildElement ("Playlists");
    for (auto& p : c.playlists)
    {
        auto* pe = lists->createNewChildElement ("Playlist");
        pe->setAttribute ("name", p.name);
        for (auto& path : p.paths)
            pe->createNewChildElement ("Entry")->setAttribute ("path", path);
    }

    // Number texts may differ in their digits, so the numbers are made equal on both sides
    // before comparing the layout: every numeric attribute of ours is copied into the tree.
    auto parsed = juce::parseXML (juce::String::fromUTF8 (ours.data(), (int) ours.size()));
    ASSERT_NE (parsed, nullptr);
    auto* theirTracks = root.getChildByName ("Tracks");
    auto* ourTracks = parsed->getChildByName ("Tracks");
    // Setting an attribute that exists changes its value in place, so the tree keeps its own
    // attribute order. One missing from our document would be copied as an empty string and still
    // show up as a difference below.
    for (int i = 0; i < theirTracks->getNumChildElements(); ++i)
        for (auto name : { "duration", "bpm", "firstBeat", "phraseStart", "kickStart", "kickEnd", "gain", "cue" })
            theirTracks->getChildElement (i)->setAttribute (name, ourTracks->getChildElement (i)->getStringAttribute (name));

    EXPECT_EQ (juce::String::fromUTF8 (ours.data(), (int) ours.size()), root.toString());
}

TEST (CollectionFile, WrittenValuesFollowTheFileRules)
{
    auto t = oddTrack ("/m/a.mp3");
    t.energy = 0;
    t.sections.clear();
    t.key = -1;
    t.hotcues = { -1, -1, 12.5, -1, -1, -1, -1, -1 };
    t.added = 1690000000123LL;
    const auto text = cf::toXml ({}, { t }, {});

    EXPECT_EQ (text.find ("energy="), std::string::npos);
    EXPECT_EQ (text.find ("sections="), std::string::npos);
    EXPECT_NE (text.find ("key=\"-1\""), std::string::npos);
    EXPECT_NE (text.find ("hotcues=\"-1,-1,12.5000,-1,-1,-1,-1,-1\""), std::string::npos);
    EXPECT_NE (text.find ("added=\"1690000000123\""), std::string::npos);
    // A literal rather than kVersion, so a change of the version shows up here; the table of
    // analysed flags further down depends on 8 as well.
    EXPECT_NE (text.find ("analysisVersion=\"8\""), std::string::npos);
    EXPECT_NE (text.find ("<Folders/>"), std::string::npos);
    EXPECT_NE (text.find ("<Playlists/>"), std::string::npos);

    // Labels outside 0 to 5 are clamped to the nearest end, so 9 becomes O and -2 becomes I. The
    // writer keeps the given order, with 3.0 after 64.25; sorting happens when the file is read.
    t.sections = { { 0.0, 0 }, { 64.25, 4 }, { 3.0, 9 }, { 4.0, -2 } };
    const auto withSections = cf::toXml ({}, { t }, {});
    EXPECT_NE (withSections.find ("sections=\"I:0.000,D:64.250,O:3.000,I:4.000\""), std::string::npos);
}

TEST (CollectionFile, EarlierRootNameIsReadFully)
{
    const auto c = sampleContents();
    auto text = juce::String::fromUTF8 (cf::toXml (c.folders, c.tracks, c.playlists).c_str());
    text = text.replace ("QuibeCollection", "GlimmoraCollection");

    const auto back = parse (text);
    EXPECT_EQ (back.folders, c.folders);
    EXPECT_EQ (back.tracks.size(), 2u);
    EXPECT_EQ (back.playlists.size(), 2u);

    cf::Contents other;
    EXPECT_FALSE (cf::fromXml (document ("", "SomethingElse"), other));
    EXPECT_TRUE (cf::fromXml (document ("", "quibecollection"), other));
}

TEST (CollectionFile, MalformedNumbersReadAsDefaults)
{
    struct Case
    {
        const char* attributes;
        std::function<void (const zuv::TrackEntry&)> check;
    };
    const Case cases[] = {
        { "duration=\"nan\" bpm=\"NaN\" firstBeat=\"inf\" cue=\"-inf\"",
          [] (auto& t)
          {
              EXPECT_EQ (t.duration, 0.0);
              EXPECT_EQ (t.bpm, 0.0);
              EXPECT_EQ (t.firstBeat, 0.0);
              EXPECT_EQ (t.cue, 0.0);
          } },
        { "phraseStart=\"nan\" kickStart=\"1e400\" kickEnd=\"-5\"",
          [] (auto& t)
          {
              // These three fall back to -1 rather than 0, because 0 is a possible time in the
              // track. 1e400 is beyond the range of a double, and -5 shows that a negative time
              // becomes exactly -1.
              EXPECT_EQ (t.phraseStart, -1.0);
              EXPECT_EQ (t.kickStart, -1.0);
              EXPECT_EQ (t.kickEnd, -1.0);
          } },
        { "key=\"24\" energy=\"11\" playCount=\"-3\" gain=\"1e30\"",
          [] (auto& t)
          {
              // Out-of-range values give the default instead of being clamped: 24 does not become
              // 23. 1e30 still fits a float, so it takes a range check on gain to turn it away.
              EXPECT_EQ (t.key, -1);
              EXPECT_EQ (t.energy, 0);
              EXPECT_EQ (t.playCount, 0);
              EXPECT_EQ (t.gain, 0.0f);
          } },
        { "key=\"99999999999999999999\" added=\"99999999999999999999\" duration=\"-1\" bpm=\"1e9\"",
          [] (auto& t)
          {
              EXPECT_EQ (t.key, -1);
              EXPECT_EQ (t.added, 0);
              EXPECT_EQ (t.duration, 0.0);
              EXPECT_EQ (t.bpm, 0.0);
          } },
        { "key=\" 5x\" energy=\"  3\" playCount=\"+4\" duration=\" 12.5abc\" added=\"-12\"",
          [] (auto& t)
          {
              // Leading blanks and a plus sign are accepted, and reading stops at the first
              // character that cannot belong to the number, so " 5x" gives 5. added may be
              // negative, unlike playCount above.
              EXPECT_EQ (t.key, 5);
              EXPECT_EQ (t.energy, 3);
              EXPECT_EQ (t.playCount, 4);
              EXPECT_EQ (t.duration, 12.5);
              EXPECT_EQ (t.added, -12);
          } },
        { "bpm=\"fast\" key=\"\" hotcues=\"nan,inf,-2,abc\"",
          [] (auto& t)
          {
              EXPECT_EQ (t.bpm, 0.0);
              EXPECT_EQ (t.key, 0); // no digits read as 0, like atoi
              for (auto h : t.hotcues)
                  EXPECT_TRUE (h == -1.0 || h == 0.0) << h;
              EXPECT_EQ (t.hotcues[3], 0.0);
          } },
        { "",
          [] (auto& t)
          {
              // Everything missing: the fresh record.
              EXPECT_EQ (t.title, "");
              EXPECT_EQ (t.duration, 0.0);
              EXPECT_FALSE (t.analyzed);
              EXPECT_EQ (t.phraseStart, -1.0);
              EXPECT_EQ (t.kickStart, -1.0);
              EXPECT_EQ (t.kickEnd, -1.0);
              // A missing key is -1, unlike the empty one above that reads as 0: the default
              // applies when the attribute is absent or its value is out of range.
              EXPECT_EQ (t.key, -1);
              EXPECT_EQ (t.energy, 0);
              EXPECT_EQ (t.gain, 0.0f);
              for (auto h : t.hotcues)
                  EXPECT_EQ (h, -1.0);
              EXPECT_TRUE (t.sections.empty());
              EXPECT_EQ (t.playCount, 0);
              EXPECT_EQ (t.added, 0);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        const auto contents = parse (document (c.attributes));
        ASSERT_EQ (contents.tracks.size(), 1u);
        c.check (contents.tracks[0]);
    }
}

TEST (CollectionFile, ListAttributesAndAnalysedFlag)
{
    struct Case
    {
        const char* attributes;
        bool analysed;
    };
    // The flag counts only together with an analysis version of at least 8: 9 passes, while 7 and
    // a missing version do not, so a record with an older analysis reads as not analysed. Words
    // are accepted too, even with a leading blank or a capital.
    const Case flags[] = {
        { "analyzed=\"1\" analysisVersion=\"8\"", true },
        { "analyzed=\"yes\" analysisVersion=\"8\"", true },
        { "analyzed=\" True\" analysisVersion=\"9\"", true },
        { "analyzed=\"1\" analysisVersion=\"7\"", false },
        { "analyzed=\"1\"", false },
        { "analyzed=\"0\" analysisVersion=\"8\"", false },
        { "analyzed=\"no\" analysisVersion=\"8\"", false },
    };
    for (const auto& c : flags)
        EXPECT_EQ (parse (document (c.attributes)).tracks[0].analyzed, c.analysed) << c.attributes;

    // Six tokens give three sections. X is no label, the lower-case i does not match and D30 lacks
    // its colon, so these are dropped; "O:" has no digits and reads as 0. Sorting by start puts it
    // ahead of D but behind I, which has the same start and came first in the file.
    const auto t = parse (document ("sections=\"I:0.000,X:10.000,i:20.000,D:30.000,D30,O:\" hotcues=\"1.5,,2.5\"")).tracks[0];
    ASSERT_EQ (t.sections.size(), 3u);
    EXPECT_EQ (t.sections[0].label, 0);
    EXPECT_EQ (t.sections[1].label, 5); // "O:" reads as OUTRO at 0, so it moves up to its start
    EXPECT_EQ (t.sections[1].start, 0.0);
    EXPECT_EQ (t.sections[2].label, 4);
    EXPECT_EQ (t.sections[2].start, 30.0);
    EXPECT_EQ (t.hotcues[0], 1.5);
    // The empty middle entry keeps its place and reads as 0, so 2.5 stays in the third slot.
    EXPECT_EQ (t.hotcues[1], 0.0);
    EXPECT_EQ (t.hotcues[2], 2.5);
    for (size_t i = 3; i < 8; ++i)
        EXPECT_EQ (t.hotcues[i], -1.0);
}

TEST (CollectionFile, SectionsEnterARecordBoundedAndInOrder)
{
    // A damaged file with 100000 sections, latest first, and starts that are no time at all.
    juce::StringArray tokens { "D:nan", "D:inf", "D:-5.000" };
    // Latest first, so a reader that cut the list at its limit before sorting would keep 99999 and
    // its neighbours instead of 0 upwards.
    for (int i = 99999; i >= 0; --i)
        tokens.add ("M:" + juce::String (i) + ".000");
    const auto t = parse (document ("sections=\"" + tokens.joinIntoString (",") + "\"")).tracks[0];

    ASSERT_EQ (t.sections.size(), zuv::analysis::kMaxSections);
    // A start equal to its index also shows that the three bad starts are gone: had one been read
    // as 0, two sections would start at 0 and the second comparison would fail.
    for (size_t i = 0; i < t.sections.size(); ++i)
        EXPECT_EQ (t.sections[i].start, (double) i) << "the earliest, ascending";
}

TEST (CollectionFile, StructureRules)
{
    // Any child name counts inside the lists; a record without a path, or with a path already
    // read, is skipped; element names are matched ignoring case; playlist entries keep empty
    // and duplicate paths.
    const auto c = parse ("<QuibeCollection><folders><Folder path=\"/a\"/><X path=\"/a\"/><Y/></folders>"
                          "<TRACKS><Track path=\"/m/1.mp3\" title=\"first\"/><Other path=\"/m/1.mp3\" title=\"second\"/>"
                          "<Track title=\"no path\"/><Track path=\"\"/><Song path=\"/m/2.mp3\"/></TRACKS>"
                          "<Playlists><Playlist name=\"p\"><Entry path=\"/m/1.mp3\"/><E path=\"/m/1.mp3\"/><E/></Playlist>"
                          "<Foo/></Playlists></QuibeCollection>");
    // Folders are not filtered the way tracks are: the repeated /a stays, and the element without
    // a path gives an empty string.
    EXPECT_EQ (c.folders, paths ("/a", "/a", ""));
    ASSERT_EQ (c.tracks.size(), 2u);
    EXPECT_EQ (c.tracks[0].title, "first");
    EXPECT_EQ (c.tracks[1].path, "/m/2.mp3");
    ASSERT_EQ (c.playlists.size(), 2u);
    EXPECT_EQ (c.playlists[0].paths, paths ("/m/1.mp3", "/m/1.mp3", ""));
    EXPECT_EQ (c.playlists[1].name, "");
}

TEST (CollectionFile, DamagedDocumentsAreRefusedWhole)
{
    const auto c = sampleContents();
    const auto good = cf::toXml (c.folders, c.tracks, c.playlists);

    // Every truncation of a valid file must be refused rather than read as a smaller collection.
    for (size_t cut = 0; cut + 2 < good.size(); cut += 7)
    {
        // The step of 7 keeps the number of parses low while cuts still land at varied places in
        // the text. At least three bytes are missing in each round, because a cut that took only a
        // final line break would leave a complete document.
        cf::Contents out;
        EXPECT_FALSE (cf::fromXmlBytes (good.data(), cut, out)) << "cut at " << cut;
        EXPECT_TRUE (out.tracks.empty());
    }

    const char* bad[] = { "", "not xml", "<QuibeCollection><Tracks></QuibeCollection>",
                          "<QuibeCollection>\xff\xfe</QuibeCollection>", "<QuibeCollection a=\"1\" a=/>" };
    for (auto* text : bad)
    {
        cf::Contents out;
        EXPECT_FALSE (cf::fromXmlBytes (text, std::strlen (text), out)) << text;
    }
}

class CollectionFileOnDisk : public ::testing::Test
{
protected:
    // Must stay ahead of file, whose initializer uses it: members are initialised in the order of
    // their declaration.
    zuv::test::TempFolder folder;
    juce::File file { juce::String (folder.path().string()) + "/Qorvex/Quibe/collection.xml" };

    std::string sampleText()
    {
        const auto c = sampleContents();
        return cf::toXml (c.folders, c.tracks, c.playlists);
    }
};

TEST_F (CollectionFileOnDisk, AtomicWriteReplacesTheFileAndLeavesNoTemporary)
{
    ASSERT_TRUE (af::replace (file, "<QuibeCollection/>"));
    ASSERT_TRUE (af::replace (file, sampleText()));
    EXPECT_EQ (readFile (file).toStdString(), sampleText());
    EXPECT_FALSE (af::tempFileFor (file).exists());
    EXPECT_EQ (af::tempFileFor (file).getFileName(), "collection.xml.tmp");

    // A folder in the way of the temporary file makes the write fail and keeps the old file.
    ASSERT_TRUE (af::tempFileFor (file).createDirectory().wasOk());
    // A directory under the temporary name cannot be opened for writing, so the new text never
    // gets as far as taking the file's place.
    EXPECT_FALSE (af::replace (file, "<QuibeCollection/>"));
    EXPECT_EQ (readFile (file).toStdString(), sampleText());
}

TEST_F (CollectionFileOnDisk, CompleteTemporaryIsRecoveredWhenTheFileIsMissing)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (af::tempFileFor (file).replaceWithText (juce::String::fromUTF8 (sampleText().c_str())));

    cf::Contents out;
    const auto result = cf::load (file, out);
    // With the main file missing, a temporary that parses completely is taken as the collection.
    // load also puts it under the real name, so no temporary is left and recovered tells the
    // caller what happened.
    EXPECT_TRUE (result.read);
    EXPECT_TRUE (result.recovered);
    EXPECT_EQ (out.tracks.size(), 2u);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (af::tempFileFor (file).exists());
}

TEST_F (CollectionFileOnDisk, PartialTemporaryBesideTheFileIsIgnored)
{
    ASSERT_TRUE (af::replace (file, sampleText()));
    const auto text = sampleText();
    ASSERT_TRUE (af::tempFileFor (file).replaceWithText (juce::String::fromUTF8 (text.data(), (int) text.size() / 2)));

    cf::Contents out;
    const auto result = cf::load (file, out);
    EXPECT_TRUE (result.read);
    EXPECT_FALSE (result.recovered);
    EXPECT_EQ (out.tracks.size(), 2u);
}

TEST_F (CollectionFileOnDisk, UnreadableFileIsSetAsideUnderAFreeName)
{
    file.getParentDirectory().createDirectory();
    // Breaks off inside a tag, so it cannot parse. The round number appended below makes the two
    // files differ, which lets the checks tell them apart.
    const juce::String damaged = "<QuibeCollection><Tracks><Track path=\"/a.mp3\"";

    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (file.replaceWithText (damaged + juce::String (round)));
        cf::Contents out;
        const auto result = cf::load (file, out);
        EXPECT_FALSE (result.read);
        EXPECT_TRUE (out.tracks.empty());
        ASSERT_TRUE (result.setAside.existsAsFile());
        EXPECT_EQ (result.setAside.loadFileAsString(), damaged + juce::String (round));
        // The name is free again, so a later save starts a new file instead of writing over the
        // damaged one. In the second round the first set-aside file is still there, which forces
        // load to choose another name.
        EXPECT_FALSE (file.exists());
    }

    // Both damaged files are kept, none overwritten.
    juce::Array<juce::File> kept;
    file.getParentDirectory().findChildFiles (kept, juce::File::findFiles, false, "collection.xml.unreadable*");
    EXPECT_EQ (kept.size(), 2);
}
