#include "library/CollectionFile.h"

#include "analysis/SectionList.h"
#include "common/AtomicFile.h"
#include "library/AttributeValues.h"
#include "library/StrictXmlReader.h"
#include "library/XmlWriter.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <variant>

namespace zuv::collectionfile
{
namespace
{
using Attribute = StrictXmlReader::Attribute;
using attributevalues::forEachToken;
using attributevalues::integerIn;
using attributevalues::numberIn;
using attributevalues::readNumber;
using attributevalues::readsTrue;

// The names of the document's elements and shared attributes. Reading compares element names
// regardless of case and takes any element inside a part (or a playlist) as one of its entries.
constexpr std::string_view kRootTag = "QuibeCollection";
constexpr std::string_view kEarlierRootTag = "GlimmoraCollection";
constexpr std::string_view kFoldersTag = "Folders";
constexpr std::string_view kFolderTag = "Folder";
constexpr std::string_view kTracksTag = "Tracks";
constexpr std::string_view kTrackTag = "Track";
constexpr std::string_view kPlaylistsTag = "Playlists";
constexpr std::string_view kPlaylistTag = "Playlist";
constexpr std::string_view kEntryTag = "Entry";
constexpr std::string_view kPathAttribute = "path";
constexpr std::string_view kNameAttribute = "name";

constexpr const char* kSectionLetters = "IMBUDO";
constexpr double kForever = 1.0e9; // seconds; anything longer is a damaged value

juce::String toString (std::string_view utf8)
{
    return utf8.empty() ? juce::String() : juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

bool equalsIgnoreCase (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower ((unsigned char) a[i]) != std::tolower ((unsigned char) b[i]))
            return false;
    return true;
}

std::string_view attributeValue (std::span<const Attribute> attributes, std::string_view name)
{
    for (const auto& a : attributes)
        if (a.name == name)
            return a.value();
    return {};
}

// ---------------------------------------------------------------------------------------------
// Track fields: one table says, for each attribute of a <Track>, which member of the record it
// holds, how it is written and how it reads back, so the writer and the reader cannot drift.

/** What reading a <Track> gathers beside the record itself: the record counts as analysed only
    when the file says so for the current analysis version. */
struct TrackReading
{
    TrackEntry& track;
    bool analyzedFlag = false;
    bool hasVersion = false;
    int64_t version = -1;
};

// The forms a field takes; each writes its member and reads it back.

struct TextField
{
    juce::String TrackEntry::*member;

    void write (XmlWriter& w, std::string_view name, const TrackEntry& t) const { w.attribute (name, t.*member); }
    void read (std::string_view value, TrackReading& r) const { r.track.*member = toString (value); }
};

/** Written in its shortest exact form; read back as fallback when not a finite number in lo..hi. */
template <typename T> struct NumberField
{
    T TrackEntry::*member;
    double lo, hi, fallback;

    void write (XmlWriter& w, std::string_view name, const TrackEntry& t) const
    {
        w.attributeDouble (name, (double) (t.*member));
    }
    void read (std::string_view value, TrackReading& r) const { r.track.*member = (T) numberIn (value, lo, hi, fallback); }
};

/** Read back as fallback when not a whole number in lo..hi. */
template <typename T> struct IntegerField
{
    T TrackEntry::*member;
    int64_t lo, hi, fallback;
    bool onlyWhenPositive = false; ///< written only when above zero, which marks it as set

    void write (XmlWriter& w, std::string_view name, const TrackEntry& t) const
    {
        if (! onlyWhenPositive || t.*member > 0)
            w.attributeInt (name, (int64_t) (t.*member));
    }
    void read (std::string_view value, TrackReading& r) const { r.track.*member = (T) integerIn (value, lo, hi, fallback); }
};

/** A field with a form of its own. */
struct CustomField
{
    void (*writer) (XmlWriter&, std::string_view name, const TrackEntry&);
    void (*reader) (std::string_view value, TrackReading&);

    void write (XmlWriter& w, std::string_view name, const TrackEntry& t) const { writer (w, name, t); }
    void read (std::string_view value, TrackReading& r) const { reader (value, r); }
};

using FieldForm =
    std::variant<TextField, NumberField<double>, NumberField<float>, IntegerField<int>, IntegerField<int64_t>, CustomField>;

struct TrackField
{
    std::string_view name;
    FieldForm form;
};

/** Calls fn with the form's alternative. std::visit would do, but reading calls this for every
    attribute, and a switch lets the compiler inline each case where a table of calls does not. */
template <typename Fn> void withForm (const FieldForm& form, Fn&& fn)
{
    static_assert (std::variant_size_v<FieldForm> == 6);
    switch (form.index())
    {
        case 0:
            return fn (*std::get_if<0> (&form));
        case 1:
            return fn (*std::get_if<1> (&form));
        case 2:
            return fn (*std::get_if<2> (&form));
        case 3:
            return fn (*std::get_if<3> (&form));
        case 4:
            return fn (*std::get_if<4> (&form));
        default:
            return fn (*std::get_if<5> (&form));
    }
}

void writeAnalyzed (XmlWriter& w, std::string_view name, const TrackEntry& t)
{
    w.attributeInt (name, t.analyzed ? 1 : 0);
}

void readAnalyzed (std::string_view value, TrackReading& r)
{
    r.analyzedFlag = readsTrue (value);
}

void writeAnalysisVersion (XmlWriter& w, std::string_view name, const TrackEntry&)
{
    w.attributeInt (name, analysis::kVersion);
}

void readAnalysisVersion (std::string_view value, TrackReading& r)
{
    r.hasVersion = true;
    r.version = integerIn (value, INT32_MIN, INT32_MAX, -1);
}

/** "letter:start" pairs, comma-separated, starts to the millisecond; left out when there are none. */
void writeSections (XmlWriter& w, std::string_view name, const TrackEntry& t)
{
    if (t.sections.empty())
        return;

    w.begin (name);
    bool first = true;
    for (const auto& s : t.sections)
    {
        if (! first)
            w.text (',');
        first = false;
        w.text (kSectionLetters[juce::jlimit (0, 5, (int) s.label)]);
        w.text (':');
        w.appendFixed (s.start, 3);
    }
    w.finish();
}

/** Pairs with an unknown letter or a start that is negative or no number are dropped; the rest
    are held to what a record may hold (boundedSections). */
void readSections (std::string_view value, TrackReading& r)
{
    auto& sections = r.track.sections;
    sections.clear();
    forEachToken (value,
                  [&] (std::string_view token)
                  {
                      if (token.size() >= 2 && token[1] == ':')
                      {
                          const auto* letter = token[0] != 0 ? std::strchr (kSectionLetters, token[0]) : nullptr;
                          if (letter != nullptr)
                          {
                              const auto seconds = readNumber (token.substr (2));
                              if (std::isfinite (seconds) && seconds >= 0.0)
                                  sections.push_back ({ seconds, (int32_t) (letter - kSectionLetters) });
                          }
                      }
                      return true;
                  });
    sections = analysis::boundedSections (std::move (sections));
}

/** All eight points, comma-separated, to a tenth of a millisecond; -1 for an empty one. */
void writeHotcues (XmlWriter& w, std::string_view name, const TrackEntry& t)
{
    w.begin (name);
    for (size_t i = 0; i < t.hotcues.size(); ++i)
    {
        if (i > 0)
            w.text (',');
        if (t.hotcues[i] < 0.0 || ! std::isfinite (t.hotcues[i]))
            w.text ("-1");
        else
            w.appendFixed (t.hotcues[i], 4);
    }
    w.finish();
}

/** A point that is negative or no number is empty; points past the eighth are ignored. */
void readHotcues (std::string_view value, TrackReading& r)
{
    auto& hotcues = r.track.hotcues;
    size_t i = 0;
    forEachToken (value,
                  [&] (std::string_view token)
                  {
                      const auto v = readNumber (token);
                      hotcues[i] = std::isfinite (v) && v >= 0.0 ? v : -1.0;
                      return ++i < hotcues.size();
                  });
}

// In the order they are written.
constexpr TrackField kTrackFields[] = {
    { kPathAttribute, TextField { &TrackEntry::path } },
    { "title", TextField { &TrackEntry::title } },
    { "artist", TextField { &TrackEntry::artist } },
    { "album", TextField { &TrackEntry::album } },
    { "genre", TextField { &TrackEntry::genre } },
    { "duration", NumberField<double> { &TrackEntry::duration, 0.0, kForever, 0.0 } },
    { "analyzed", CustomField { writeAnalyzed, readAnalyzed } },
    { "analysisVersion", CustomField { writeAnalysisVersion, readAnalysisVersion } },
    { "bpm", NumberField<double> { &TrackEntry::bpm, 0.0, 1000.0, 0.0 } },
    { "firstBeat", NumberField<double> { &TrackEntry::firstBeat, -kForever, kForever, 0.0 } },
    { "phraseStart", NumberField<double> { &TrackEntry::phraseStart, -1.0, kForever, -1.0 } },
    { "kickStart", NumberField<double> { &TrackEntry::kickStart, -1.0, kForever, -1.0 } },
    { "kickEnd", NumberField<double> { &TrackEntry::kickEnd, -1.0, kForever, -1.0 } },
    { "sections", CustomField { writeSections, readSections } },
    { "key", IntegerField<int> { &TrackEntry::key, -1, 23, -1 } },
    { "gain", NumberField<float> { &TrackEntry::gain, -24.0, 24.0, 0.0 } },
    { "energy", IntegerField<int> { &TrackEntry::energy, 0, 10, 0, true } },
    { "cue", NumberField<double> { &TrackEntry::cue, 0.0, kForever, 0.0 } },
    { "hotcues", CustomField { writeHotcues, readHotcues } },
    { "playCount", IntegerField<int> { &TrackEntry::playCount, 0, INT32_MAX, 0 } },
    { "added", IntegerField<int64_t> { &TrackEntry::added, INT64_MIN, INT64_MAX, 0 } },
};

void writeTrack (XmlWriter& w, const TrackEntry& t)
{
    w.newLine();
    w.open (kTrackTag, 4);
    for (const auto& field : kTrackFields)
        withForm (field.form, [&] (const auto& form) { form.write (w, field.name, t); });
    w.closeEmpty();
}

/** The row for an attribute name, or null. Attributes mostly come in the order they were
    written, so the row after the last one found is tried first. */
const TrackField* findField (std::string_view name, size_t& next)
{
    constexpr auto count = std::size (kTrackFields);
    for (size_t k = 0; k < count; ++k)
    {
        const auto i = (next + k) % count;
        if (name == kTrackFields[i].name)
        {
            next = i + 1;
            return &kTrackFields[i];
        }
    }
    return nullptr;
}

void readTrack (std::span<const Attribute> attributes, TrackEntry& t)
{
    TrackReading r { t };
    size_t next = 0;
    for (const auto& a : attributes)
        if (const auto* field = findField (a.name, next))
        {
            const auto value = a.value();
            withForm (field->form, [&] (const auto& form) { form.read (value, r); });
        }

    t.analyzed = r.analyzedFlag && r.hasVersion && r.version >= analysis::kVersion;
}

// ---------------------------------------------------------------------------------------------
// The document

/** Builds the contents from the reader's elements. */
class ContentsReading : public StrictXmlReader::Handler
{
public:
    explicit ContentsReading (Contents& c)
        : out (c)
    {
    }

    bool opened (int depth, std::string_view elementName, std::span<const Attribute> attributes) override
    {
        if (depth == 0)
            return equalsIgnoreCase (elementName, kRootTag) || equalsIgnoreCase (elementName, kEarlierRootTag);

        if (depth == 1)
        {
            // The first element of each name counts; later ones are ignored.
            part = Part::none;
            if (! seenFolders && equalsIgnoreCase (elementName, kFoldersTag))
                seenFolders = true, part = Part::folders;
            else if (! seenTracks && equalsIgnoreCase (elementName, kTracksTag))
                seenTracks = true, part = Part::tracks;
            else if (! seenPlaylists && equalsIgnoreCase (elementName, kPlaylistsTag))
                seenPlaylists = true, part = Part::playlists;
            return true;
        }

        if (depth == 2)
        {
            if (part == Part::folders)
                out.folders.add (toString (attributeValue (attributes, kPathAttribute)));
            else if (part == Part::playlists)
                out.playlists.push_back ({ toString (attributeValue (attributes, kNameAttribute)), {} });
            else if (part == Part::tracks && ! attributeValue (attributes, kPathAttribute).empty())
            {
                TrackEntry t;
                readTrack (attributes, t);
                if (seenPaths.insert (t.path).second)
                    out.tracks.push_back (std::move (t));
            }
            return true;
        }

        if (depth == 3 && part == Part::playlists && ! out.playlists.empty())
            out.playlists.back().paths.add (toString (attributeValue (attributes, kPathAttribute)));

        return true;
    }

    void closed (int depth) override
    {
        if (depth == 1)
            part = Part::none;
    }

private:
    enum class Part
    {
        none,
        folders,
        tracks,
        playlists
    };

    Contents& out;
    Part part = Part::none;
    bool seenFolders = false, seenTracks = false, seenPlaylists = false;
    PathSet seenPaths;
};

bool parseFile (const juce::File& f, Contents& out)
{
    juce::MemoryBlock bytes;
    if (! f.loadFileAsData (bytes))
        return false;

    return fromXmlBytes (bytes.getData(), bytes.getSize(), out);
}
} // namespace

std::string toXml (const juce::StringArray& folders, const std::vector<TrackEntry>& tracks,
                   const std::vector<Playlist>& playlists)
{
    XmlWriter w (512 + tracks.size() * 480);

    // A <Folder> or <Entry> line: an element with a path and nothing else.
    const auto pathLine = [&w] (std::string_view tag, int indent, const juce::String& path)
    {
        w.newLine();
        w.open (tag, indent);
        w.attribute (kPathAttribute, path);
        w.closeEmpty();
    };

    w.open (kRootTag, 0);
    w.attribute ("version", "1");
    w.closeOpening();

    w.newLine();
    w.open (kFoldersTag, 2);
    if (folders.isEmpty())
        w.closeEmpty();
    else
    {
        w.closeOpening();
        for (const auto& folder : folders)
            pathLine (kFolderTag, 4, folder);
        w.end (kFoldersTag, 2);
    }

    w.newLine();
    w.open (kTracksTag, 2);
    if (tracks.empty())
        w.closeEmpty();
    else
    {
        w.closeOpening();
        for (const auto& t : tracks)
            writeTrack (w, t);
        w.end (kTracksTag, 2);
    }

    w.newLine();
    w.open (kPlaylistsTag, 2);
    if (playlists.empty())
        w.closeEmpty();
    else
    {
        w.closeOpening();
        for (const auto& p : playlists)
        {
            w.newLine();
            w.open (kPlaylistTag, 4);
            w.attribute (kNameAttribute, p.name);
            if (p.paths.isEmpty())
            {
                w.closeEmpty();
                continue;
            }
            w.closeOpening();
            for (const auto& path : p.paths)
                pathLine (kEntryTag, 6, path);
            w.end (kPlaylistTag, 4);
        }
        w.end (kPlaylistsTag, 2);
    }

    w.end (kRootTag, 0);
    return w.take();
}

bool fromXml (const juce::String& text, Contents& out)
{
    return fromXmlBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), out);
}

bool fromXmlBytes (const void* data, size_t size, Contents& out)
{
    out = {};
    ContentsReading contents (out);
    StrictXmlReader reader (contents);
    if (! reader.read (data, size))
    {
        out = {};
        return false;
    }
    return true;
}

LoadResult load (const juce::File& file, Contents& out)
{
    LoadResult result;
    out = {};
    const auto temp = atomicfile::tempFileFor (file);

    if (file.existsAsFile())
    {
        if (parseFile (file, out))
        {
            result.read = true;
            return result;
        }

        // Keep the user's file for repair; the next save would otherwise replace it.
        auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
        for (int n = 2; aside.exists(); ++n)
            aside = file.getSiblingFile (file.getFileName() + ".unreadable-" + juce::String (n));

        if (atomicfile::rename (file, aside))
            result.setAside = aside;
        else
        {
            result.mustNotOverwrite = true;
            return result;
        }
    }

    if (! file.existsAsFile() && temp.existsAsFile())
    {
        // A save was interrupted after its temporary file was complete but before the rename.
        // A partial temporary file does not parse and is simply overwritten by the next save.
        if (parseFile (temp, out))
        {
            atomicfile::rename (temp, file);
            result.read = true;
            result.recovered = true;
            return result;
        }
    }

    out = {};
    return result;
}
} // namespace zuv::collectionfile
