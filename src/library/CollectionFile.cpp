#include "library/CollectionFile.h"

#include "common/AtomicFile.h"
#include "common/Utf8.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace zuv::collectionfile
{
namespace
{
constexpr const char* kSectionLetters = "IMBUDO";

// ---------------------------------------------------------------------------------------------
// Writing

/** Characters the framework's XML writer leaves as they are; everything else in an attribute
    value becomes an entity or a numeric character reference. */
constexpr bool isPlainXmlChar (uint32_t c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c < 0x80 && std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\").find ((char) c) != std::string_view::npos);
}

/** Writes the document in the framework's default text form (two-space indentation, CR LF line
    ends, attributes wrapped onto a new line once a line holds more than 60 characters of them,
    non-ASCII text as character references), but straight into one string, so building it is
    linear in the size of the collection. */
class DocumentWriter
{
public:
    explicit DocumentWriter (size_t expectedBytes)
    {
        out.reserve (expectedBytes);
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    }

    void open (const char* tag, int indent)
    {
        out.append ((size_t) indent, ' ');
        out += '<';
        out += tag;
        attributeIndent = (size_t) indent + std::strlen (tag) + 1;
        lineLength = 0;
    }

    void attribute (const char* name, const juce::String& value)
    {
        begin (name);
        escape (value);
        finish();
    }

    void attributeDouble (const char* name, double value)
    {
        begin (name);
        appendDouble (value);
        finish();
    }

    void attributeInt (const char* name, int64_t value)
    {
        begin (name);
        appendInt (value);
        finish();
    }

    /** An attribute whose (plain) value the caller appends through text(). */
    void begin (const char* name)
    {
        if (lineLength > kWrapLength)
        {
            out += "\r\n";
            out.append (attributeIndent, ' ');
            lineLength = 0;
        }
        valueStart = out.size();
        out += ' ';
        out += name;
        out += "=\"";
    }

    void finish()
    {
        out += '"';
        lineLength += (int) (out.size() - valueStart);
    }

    void appendDouble (double value)
    {
        if (! std::isfinite (value))
            value = 0.0;

        char buffer[64];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
        const std::string_view text (buffer, (size_t) (result.ptr - buffer));
        out += text;

        if (text.find_first_of (".e") == std::string_view::npos)
            out += ".0";
    }

    void appendFixed (double value, int decimals)
    {
        if (! std::isfinite (value))
            value = 0.0;

        char buffer[400];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
        out.append (buffer, (size_t) (result.ptr - buffer));
    }

    void appendInt (int64_t value)
    {
        char buffer[32];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
        out.append (buffer, (size_t) (result.ptr - buffer));
    }

    void text (char c) { out += c; }
    void text (const char* s) { out += s; }

    /** Ends an element that has no children. */
    void closeEmpty() { out += "/>"; }

    /** Ends the opening tag of an element whose children follow. */
    void closeOpening() { out += '>'; }

    void newLine() { out += "\r\n"; }

    void end (const char* tag, int indent)
    {
        out += "\r\n";
        out.append ((size_t) indent, ' ');
        out += "</";
        out += tag;
        out += '>';
    }

    std::string take()
    {
        out += "\r\n";
        return std::move (out);
    }

private:
    static constexpr int kWrapLength = 60;

    void escape (const juce::String& value)
    {
        for (auto p = value.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = (uint32_t) p.getAndAdvance();
            if (isPlainXmlChar (c))
            {
                out += (char) c;
                continue;
            }

            switch (c)
            {
                case '&':
                    out += "&amp;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                default:
                    out += "&#";
                    appendInt ((int64_t) c);
                    out += ';';
            }
        }
    }

    std::string out;
    size_t attributeIndent = 0;
    size_t valueStart = 0;
    int lineLength = 0;
};

void writeTrack (DocumentWriter& w, const TrackEntry& t)
{
    w.newLine();
    w.open ("Track", 4);
    w.attribute ("path", t.path);
    w.attribute ("title", t.title);
    w.attribute ("artist", t.artist);
    w.attribute ("album", t.album);
    w.attribute ("genre", t.genre);
    w.attributeDouble ("duration", t.duration);
    w.attributeInt ("analyzed", t.analyzed ? 1 : 0);
    w.attributeInt ("analysisVersion", analysis::kVersion);
    w.attributeDouble ("bpm", t.bpm);
    w.attributeDouble ("firstBeat", t.firstBeat);
    w.attributeDouble ("phraseStart", t.phraseStart);
    w.attributeDouble ("kickStart", t.kickStart);
    w.attributeDouble ("kickEnd", t.kickEnd);

    if (! t.sections.empty())
    {
        w.begin ("sections");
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

    w.attributeInt ("key", t.key);
    w.attributeDouble ("gain", (double) t.gain);
    if (t.energy > 0)
        w.attributeInt ("energy", t.energy);
    w.attributeDouble ("cue", t.cue);

    w.begin ("hotcues");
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

    w.attributeInt ("playCount", t.playCount);
    w.attributeInt ("added", t.added);
    w.closeEmpty();
}

// ---------------------------------------------------------------------------------------------
// Reading

/** atoll's reading: leading blanks, a sign, digits up to the first non-digit. ok is false when
    the value leaves the int64 range. */
int64_t readInteger (std::string_view text, bool& ok)
{
    ok = true;
    size_t i = 0;
    while (i < text.size()
           && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\f' || text[i] == '\v'))
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';

    uint64_t value = 0;
    const uint64_t limit = negative ? (uint64_t) std::numeric_limits<int64_t>::max() + 1
                                    : (uint64_t) std::numeric_limits<int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        const auto digit = (uint64_t) (text[i] - '0');
        if (value > (limit - digit) / 10)
        {
            ok = false;
            return 0;
        }
        value = value * 10 + digit;
    }

    return negative ? (int64_t) (0 - value) : (int64_t) value;
}

int64_t integerIn (std::string_view text, int64_t lo, int64_t hi, int64_t fallback)
{
    bool ok = false;
    const auto v = readInteger (text, ok);
    return ok && v >= lo && v <= hi ? v : fallback;
}

/** Leading blanks and a plus sign allowed; text that is no number reads as 0, and a number too
    large to hold reads as not finite. */
double readNumber (std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;

    double value = 0.0;
    const auto result = std::from_chars (text.data() + i, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::quiet_NaN();
    if (result.ec != std::errc())
        return 0.0;
    return value;
}

double numberIn (std::string_view text, double lo, double hi, double fallback)
{
    const auto v = readNumber (text);
    return std::isfinite (v) && v >= lo && v <= hi ? v : fallback;
}

bool readsTrue (std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    if (i >= text.size())
        return false;
    const auto c = text[i];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

template <typename Fn> void forEachToken (std::string_view text, Fn&& fn)
{
    size_t start = 0;
    for (;;)
    {
        const auto comma = text.find (',', start);
        const auto token = text.substr (start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (! fn (token) || comma == std::string_view::npos)
            return;
        start = comma + 1;
    }
}

std::vector<analysis::Section> readSections (std::string_view text)
{
    std::vector<analysis::Section> sections;
    forEachToken (text,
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
    return sections;
}

void readHotcues (std::string_view text, std::array<double, 8>& hotcues)
{
    size_t i = 0;
    forEachToken (text,
                  [&] (std::string_view token)
                  {
                      const auto v = readNumber (token);
                      hotcues[i] = std::isfinite (v) && v >= 0.0 ? v : -1.0;
                      return ++i < hotcues.size();
                  });
}

juce::String toString (std::string_view utf8)
{
    return utf8.empty() ? juce::String() : juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

struct Attribute
{
    std::string_view name;
    std::string_view raw;     ///< the value as it stands in the document
    bool usesDecoded = false; ///< the value had references, so decoded holds it
    std::string decoded;

    std::string_view value() const { return usesDecoded ? std::string_view (decoded) : raw; }
};

void readTrack (const std::vector<Attribute>& attributes, size_t count, TrackEntry& t)
{
    constexpr double kForever = 1.0e9; // seconds; anything longer is a damaged value
    bool analyzedFlag = false, hasVersion = false;
    int64_t version = -1;

    for (size_t i = 0; i < count; ++i)
    {
        const auto name = attributes[i].name;
        const auto value = attributes[i].value();

        if (name == "path")
            t.path = toString (value);
        else if (name == "title")
            t.title = toString (value);
        else if (name == "artist")
            t.artist = toString (value);
        else if (name == "album")
            t.album = toString (value);
        else if (name == "genre")
            t.genre = toString (value);
        else if (name == "duration")
            t.duration = numberIn (value, 0.0, kForever, 0.0);
        else if (name == "analyzed")
            analyzedFlag = readsTrue (value);
        else if (name == "analysisVersion")
        {
            hasVersion = true;
            version = integerIn (value, INT32_MIN, INT32_MAX, -1);
        }
        else if (name == "bpm")
            t.bpm = numberIn (value, 0.0, 1000.0, 0.0);
        else if (name == "firstBeat")
            t.firstBeat = numberIn (value, -kForever, kForever, 0.0);
        else if (name == "phraseStart")
            t.phraseStart = numberIn (value, -1.0, kForever, -1.0);
        else if (name == "kickStart")
            t.kickStart = numberIn (value, -1.0, kForever, -1.0);
        else if (name == "kickEnd")
            t.kickEnd = numberIn (value, -1.0, kForever, -1.0);
        else if (name == "sections")
            t.sections = readSections (value);
        else if (name == "key")
            t.key = (int) integerIn (value, -1, 23, -1);
        else if (name == "gain")
            t.gain = (float) numberIn (value, -24.0, 24.0, 0.0);
        else if (name == "energy")
            t.energy = (int) integerIn (value, 0, 10, 0);
        else if (name == "cue")
            t.cue = numberIn (value, 0.0, kForever, 0.0);
        else if (name == "hotcues")
            readHotcues (value, t.hotcues);
        else if (name == "playCount")
            t.playCount = (int) integerIn (value, 0, INT32_MAX, 0);
        else if (name == "added")
            t.added = integerIn (value, INT64_MIN, INT64_MAX, 0);
    }

    t.analyzed = analyzedFlag && hasVersion && version >= analysis::kVersion;
}

std::string_view attributeValue (const std::vector<Attribute>& attributes, size_t count, std::string_view name)
{
    for (size_t i = 0; i < count; ++i)
        if (attributes[i].name == name)
            return attributes[i].value();
    return {};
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

void appendUtf8 (std::string& out, uint32_t c)
{
    if (c == 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        c = 0xfffd;

    if (c < 0x80)
        out += (char) c;
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

/** A strict, non-validating reader for the collection document: elements, attributes,
    character references and the five predefined entities, comments, processing instructions,
    CDATA and a doctype. Any structural error (an unclosed or mismatched element, a truncated
    file) fails the whole document, so a damaged file is never taken for a smaller collection. */
class DocumentReader
{
public:
    DocumentReader (const char* data, size_t size, Contents& c)
        : p (data)
        , end (data + size)
        , out (c)
    {
    }

    bool read()
    {
        skipMisc();
        if (! consume ('<'))
            return false;

        std::string_view rootName;
        if (! element (0, rootName))
            return false;

        return true;
    }

private:
    enum class Section
    {
        none,
        folders,
        tracks,
        playlists
    };

    static constexpr int kMaxDepth = 256;

    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.'
               || c == ':' || (unsigned char) c >= 0x80;
    }

    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool atEnd() const { return p >= end; }
    bool startsWith (std::string_view s) const
    {
        return (size_t) (end - p) >= s.size() && std::memcmp (p, s.data(), s.size()) == 0;
    }
    bool consume (char c)
    {
        if (p < end && *p == c)
        {
            ++p;
            return true;
        }
        return false;
    }
    void skipSpace()
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    bool skipPast (std::string_view terminator)
    {
        for (; p < end; ++p)
            if (startsWith (terminator))
            {
                p += terminator.size();
                return true;
            }
        return false;
    }

    bool skipDoctype()
    {
        int brackets = 0;
        for (; p < end; ++p)
        {
            if (*p == '[')
                ++brackets;
            else if (*p == ']')
                --brackets;
            else if (*p == '>' && brackets <= 0)
            {
                ++p;
                return true;
            }
        }
        return false;
    }

    void skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return;
            }
            else if (startsWith ("<!DOCTYPE"))
            {
                if (! skipDoctype())
                    return;
            }
            else
                return;
        }
    }

    std::string_view name()
    {
        const auto* start = p;
        while (p < end && isNameChar (*p))
            ++p;
        return { start, (size_t) (p - start) };
    }

    bool attributeText (char quote, Attribute& a)
    {
        const auto* start = p;
        bool plain = true;
        while (p < end && *p != quote)
        {
            if (*p == '<')
                return false;
            if (*p == '&')
                plain = false;
            ++p;
        }
        if (p >= end)
            return false;

        const std::string_view raw (start, (size_t) (p - start));
        ++p;

        a.raw = raw;
        a.usesDecoded = ! plain;
        if (plain)
            return true;

        a.decoded.clear();
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '&')
            {
                a.decoded += raw[i];
                continue;
            }

            const auto semicolon = raw.find (';', i);
            if (semicolon == std::string_view::npos || semicolon - i > 12)
            {
                a.decoded += '&';
                continue;
            }

            const auto entity = raw.substr (i + 1, semicolon - i - 1);
            if (entity == "amp")
                a.decoded += '&';
            else if (entity == "lt")
                a.decoded += '<';
            else if (entity == "gt")
                a.decoded += '>';
            else if (entity == "quot")
                a.decoded += '"';
            else if (entity == "apos")
                a.decoded += '\'';
            else if (entity.size() >= 2 && entity[0] == '#')
            {
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                const auto digits = entity.substr (hex ? 2 : 1);
                uint32_t code = 0;
                const auto r = std::from_chars (digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
                appendUtf8 (a.decoded, r.ec == std::errc() && r.ptr == digits.data() + digits.size() ? code : 0xfffd);
            }
            else
            {
                a.decoded += '&';
                continue;
            }
            i = semicolon;
        }
        return true;
    }

    /** Reads one element after its '<'. */
    bool element (int depth, std::string_view& elementName)
    {
        if (depth > kMaxDepth)
            return false;

        elementName = name();
        if (elementName.empty())
            return false;

        auto& attributes = attributeStack (depth);
        size_t count = 0;
        bool selfClosing = false;

        for (;;)
        {
            const bool hadSpace = p < end && isSpace (*p);
            skipSpace();
            if (atEnd())
                return false;
            if (startsWith ("/>"))
            {
                p += 2;
                selfClosing = true;
                break;
            }
            if (consume ('>'))
                break;
            if (! hadSpace)
                return false;

            if (count == attributes.size())
                attributes.emplace_back();
            auto& a = attributes[count];
            a.name = name();
            skipSpace();
            if (a.name.empty() || ! consume ('='))
                return false;
            skipSpace();
            if (atEnd() || (*p != '"' && *p != '\''))
                return false;
            const char quote = *p++;
            if (! attributeText (quote, a))
                return false;

            bool duplicate = false;
            for (size_t i = 0; i < count && ! duplicate; ++i)
                duplicate = attributes[i].name == a.name;
            if (! duplicate)
                ++count;
        }

        if (! opened (depth, elementName, attributes, count))
            return false;

        if (! selfClosing)
        {
            for (;;)
            {
                while (p < end && *p != '<')
                    ++p;
                if (atEnd())
                    return false;

                if (startsWith ("</"))
                {
                    p += 2;
                    const auto closing = name();
                    skipSpace();
                    if (closing != elementName || ! consume ('>'))
                        return false;
                    break;
                }
                if (startsWith ("<!--"))
                {
                    if (! skipPast ("-->"))
                        return false;
                    continue;
                }
                if (startsWith ("<![CDATA["))
                {
                    if (! skipPast ("]]>"))
                        return false;
                    continue;
                }
                if (startsWith ("<?"))
                {
                    if (! skipPast ("?>"))
                        return false;
                    continue;
                }

                ++p;
                std::string_view childName;
                if (! element (depth + 1, childName))
                    return false;
            }
        }

        closed (depth);
        return true;
    }

    std::vector<Attribute>& attributeStack (int depth)
    {
        while ((int) stack.size() <= depth)
            stack.emplace_back();
        return stack[(size_t) depth];
    }

    bool opened (int depth, std::string_view elementName, const std::vector<Attribute>& attributes, size_t count)
    {
        if (depth == 0)
        {
            return equalsIgnoreCase (elementName, "QuibeCollection") || equalsIgnoreCase (elementName, "GlimmoraCollection");
        }

        if (depth == 1)
        {
            // The first element of each name counts; later ones are ignored.
            section = Section::none;
            if (! seenFolders && equalsIgnoreCase (elementName, "Folders"))
                seenFolders = true, section = Section::folders;
            else if (! seenTracks && equalsIgnoreCase (elementName, "Tracks"))
                seenTracks = true, section = Section::tracks;
            else if (! seenPlaylists && equalsIgnoreCase (elementName, "Playlists"))
                seenPlaylists = true, section = Section::playlists;
            return true;
        }

        if (depth == 2)
        {
            if (section == Section::folders)
                out.folders.add (toString (attributeValue (attributes, count, "path")));
            else if (section == Section::playlists)
                out.playlists.push_back ({ toString (attributeValue (attributes, count, "name")), {} });
            else if (section == Section::tracks)
            {
                const auto path = attributeValue (attributes, count, "path");
                if (! path.empty())
                {
                    TrackEntry t;
                    readTrack (attributes, count, t);
                    if (seenPaths.insert (t.path).second)
                        out.tracks.push_back (std::move (t));
                }
            }
            return true;
        }

        if (depth == 3 && section == Section::playlists && ! out.playlists.empty())
            out.playlists.back().paths.add (toString (attributeValue (attributes, count, "path")));

        return true;
    }

    void closed (int depth)
    {
        if (depth == 1)
            section = Section::none;
    }

    const char* p;
    const char* end;
    Contents& out;
    std::vector<std::vector<Attribute>> stack;
    Section section = Section::none;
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
    DocumentWriter w (512 + tracks.size() * 480);

    // A <Folder> or <Entry> line: an element with a path and nothing else.
    const auto pathLine = [&w] (const char* tag, int indent, const juce::String& path)
    {
        w.newLine();
        w.open (tag, indent);
        w.attribute ("path", path);
        w.closeEmpty();
    };

    w.open ("QuibeCollection", 0);
    w.attribute ("version", "1");
    w.closeOpening();

    w.newLine();
    w.open ("Folders", 2);
    if (folders.isEmpty())
        w.closeEmpty();
    else
    {
        w.closeOpening();
        for (const auto& folder : folders)
            pathLine ("Folder", 4, folder);
        w.end ("Folders", 2);
    }

    w.newLine();
    w.open ("Tracks", 2);
    if (tracks.empty())
        w.closeEmpty();
    else
    {
        w.closeOpening();
        for (const auto& t : tracks)
            writeTrack (w, t);
        w.end ("Tracks", 2);
    }

    w.newLine();
    w.open ("Playlists", 2);
    if (playlists.empty())
        w.closeEmpty();
    else
    {
        w.closeOpening();
        for (const auto& p : playlists)
        {
            w.newLine();
            w.open ("Playlist", 4);
            w.attribute ("name", p.name);
            if (p.paths.isEmpty())
            {
                w.closeEmpty();
                continue;
            }
            w.closeOpening();
            for (const auto& path : p.paths)
                pathLine ("Entry", 6, path);
            w.end ("Playlist", 4);
        }
        w.end ("Playlists", 2);
    }

    w.end ("QuibeCollection", 0);
    return w.take();
}

bool fromXml (const juce::String& text, Contents& out)
{
    return fromXmlBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), out);
}

bool fromXmlBytes (const void* data, size_t size, Contents& out)
{
    out = {};
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr || size == 0)
        return false;

    // Skip a byte-order mark; anything that is not clean UTF-8 is not a file this program wrote.
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    if (! utf8::isValid (bytes, size))
        return false;

    DocumentReader reader (reinterpret_cast<const char*> (bytes), size, out);
    if (! reader.read())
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
