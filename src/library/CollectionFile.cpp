#include "library/CollectionFile.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <unordered_set>

namespace zuv::collectionfile
{
namespace
{
constexpr const char* kSectionLetters = "IMBUDO";

// ---------------------------------------------------------------------------------------------
// Writing

void appendEscaped (std::string& out, const juce::String& text)
{
    const auto* p = text.toRawUTF8();
    const auto n = text.getNumBytesAsUTF8();

    for (size_t i = 0; i < n; ++i)
    {
        const auto c = (unsigned char) p[i];
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (c < 0x20)
                {
                    // Keeps tabs and line breaks inside attribute values; a parser would fold
                    // them into spaces otherwise.
                    out += "&#";
                    out += std::to_string ((int) c);
                    out += ';';
                }
                else
                {
                    out += (char) c;
                }
        }
    }
}

void appendDouble (std::string& out, double value)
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

void appendFixed (std::string& out, double value, int decimals)
{
    if (! std::isfinite (value))
        value = 0.0;

    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    out.append (buffer, (size_t) (result.ptr - buffer));
}

void appendInt (std::string& out, int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    out.append (buffer, (size_t) (result.ptr - buffer));
}

void attribute (std::string& out, const char* name, const juce::String& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped (out, value);
    out += '"';
}

void attributeDouble (std::string& out, const char* name, double value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendDouble (out, value);
    out += '"';
}

void attributeInt (std::string& out, const char* name, int64_t value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendInt (out, value);
    out += '"';
}

void writeTrack (std::string& out, const TrackEntry& t)
{
    out += "    <Track";
    attribute (out, "path", t.path);
    attribute (out, "title", t.title);
    attribute (out, "artist", t.artist);
    attribute (out, "album", t.album);
    attribute (out, "genre", t.genre);
    attributeDouble (out, "duration", t.duration);
    attributeInt (out, "analyzed", t.analyzed ? 1 : 0);
    attributeInt (out, "analysisVersion", analysis::kVersion);
    attributeDouble (out, "bpm", t.bpm);
    attributeDouble (out, "firstBeat", t.firstBeat);
    attributeDouble (out, "phraseStart", t.phraseStart);
    attributeDouble (out, "kickStart", t.kickStart);
    attributeDouble (out, "kickEnd", t.kickEnd);

    if (! t.sections.empty())
    {
        out += " sections=\"";
        bool first = true;
        for (const auto& s : t.sections)
        {
            if (! first)
                out += ',';
            first = false;
            out += kSectionLetters[juce::jlimit (0, 5, (int) s.label)];
            out += ':';
            appendFixed (out, s.start, 3);
        }
        out += '"';
    }

    attributeInt (out, "key", t.key);
    attributeDouble (out, "gain", (double) t.gain);
    if (t.energy > 0)
        attributeInt (out, "energy", t.energy);
    attributeDouble (out, "cue", t.cue);

    out += " hotcues=\"";
    for (size_t i = 0; i < t.hotcues.size(); ++i)
    {
        if (i > 0)
            out += ',';
        if (t.hotcues[i] < 0.0 || ! std::isfinite (t.hotcues[i]))
            out += "-1";
        else
            appendFixed (out, t.hotcues[i], 4);
    }
    out += '"';

    attributeInt (out, "playCount", t.playCount);
    attributeInt (out, "added", t.added);
    out += "/>\r\n";
}

// ---------------------------------------------------------------------------------------------
// Reading

/** atoll's reading: leading blanks, a sign, digits up to the first non-digit. ok is false when
    the value leaves the int64 range. */
int64_t readInteger (std::string_view text, bool& ok)
{
    ok = true;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\f' || text[i] == '\v'))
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

template <typename Fn>
void forEachToken (std::string_view text, Fn&& fn)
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
    forEachToken (text, [&] (std::string_view token)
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
    forEachToken (text, [&] (std::string_view token)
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

        if (name == "path") t.path = toString (value);
        else if (name == "title") t.title = toString (value);
        else if (name == "artist") t.artist = toString (value);
        else if (name == "album") t.album = toString (value);
        else if (name == "genre") t.genre = toString (value);
        else if (name == "duration") t.duration = numberIn (value, 0.0, kForever, 0.0);
        else if (name == "analyzed") analyzedFlag = readsTrue (value);
        else if (name == "analysisVersion") { hasVersion = true; version = integerIn (value, INT32_MIN, INT32_MAX, -1); }
        else if (name == "bpm") t.bpm = numberIn (value, 0.0, 1000.0, 0.0);
        else if (name == "firstBeat") t.firstBeat = numberIn (value, -kForever, kForever, 0.0);
        else if (name == "phraseStart") t.phraseStart = numberIn (value, -1.0, kForever, -1.0);
        else if (name == "kickStart") t.kickStart = numberIn (value, -1.0, kForever, -1.0);
        else if (name == "kickEnd") t.kickEnd = numberIn (value, -1.0, kForever, -1.0);
        else if (name == "sections") t.sections = readSections (value);
        else if (name == "key") t.key = (int) integerIn (value, -1, 23, -1);
        else if (name == "gain") t.gain = (float) numberIn (value, -24.0, 24.0, 0.0);
        else if (name == "energy") t.energy = (int) integerIn (value, 0, 10, 0);
        else if (name == "cue") t.cue = numberIn (value, 0.0, kForever, 0.0);
        else if (name == "hotcues") readHotcues (value, t.hotcues);
        else if (name == "playCount") t.playCount = (int) integerIn (value, 0, INT32_MAX, 0);
        else if (name == "added") t.added = integerIn (value, INT64_MIN, INT64_MAX, 0);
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
    DocumentReader (const char* data, size_t size, Contents& c) : p (data), end (data + size), out (c) {}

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
    enum class Section { none, folders, tracks, playlists };

    static constexpr int kMaxDepth = 256;

    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.' || c == ':' || (unsigned char) c >= 0x80;
    }

    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool atEnd() const { return p >= end; }
    bool startsWith (std::string_view s) const { return (size_t) (end - p) >= s.size() && std::memcmp (p, s.data(), s.size()) == 0; }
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
            if (entity == "amp") a.decoded += '&';
            else if (entity == "lt") a.decoded += '<';
            else if (entity == "gt") a.decoded += '>';
            else if (entity == "quot") a.decoded += '"';
            else if (entity == "apos") a.decoded += '\'';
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

bool fsyncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync (fd) == 0;
    ::close (fd);
    return ok;
}

bool isValidUtf8 (const uint8_t* p, size_t n) noexcept
{
    size_t i = 0;
    while (i < n)
    {
        const auto c = p[i];
        if (c < 0x80)
        {
            if (c == 0)
                return false;
            ++i;
            continue;
        }

        size_t extra = 0;
        uint32_t cp = 0;
        if ((c & 0xe0) == 0xc0)      { extra = 1; cp = c & 0x1f; }
        else if ((c & 0xf0) == 0xe0) { extra = 2; cp = c & 0x0f; }
        else if ((c & 0xf8) == 0xf0) { extra = 3; cp = c & 0x07; }
        else return false;

        if (extra >= n - i)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }

        static constexpr uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (cp < smallest[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;

        i += extra + 1;
    }
    return true;
}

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
    std::string out;
    out.reserve (512 + tracks.size() * 420);

    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    out += "<QuibeCollection version=\"1\">\r\n";

    out += "  <Folders>\r\n";
    for (const auto& folder : folders)
    {
        out += "    <Folder";
        attribute (out, "path", folder);
        out += "/>\r\n";
    }
    out += "  </Folders>\r\n";

    out += "  <Tracks>\r\n";
    for (const auto& t : tracks)
        writeTrack (out, t);
    out += "  </Tracks>\r\n";

    out += "  <Playlists>\r\n";
    for (const auto& p : playlists)
    {
        out += "    <Playlist";
        attribute (out, "name", p.name);
        out += ">\r\n";
        for (const auto& path : p.paths)
        {
            out += "      <Entry";
            attribute (out, "path", path);
            out += "/>\r\n";
        }
        out += "    </Playlist>\r\n";
    }
    out += "  </Playlists>\r\n";
    out += "</QuibeCollection>\r\n";
    return out;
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

    if (! isValidUtf8 (bytes, size))
        return false;

    DocumentReader reader (reinterpret_cast<const char*> (bytes), size, out);
    if (! reader.read())
    {
        out = {};
        return false;
    }
    return true;
}

juce::File tempFileFor (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".tmp");
}

bool writeAtomically (const juce::File& target, const std::string& bytes)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    const auto temp = tempFileFor (target);
    const int fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    size_t written = 0;
    bool ok = true;
    while (written < bytes.size())
    {
        const auto n = ::write (fd, bytes.data() + written, bytes.size() - written);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        written += (size_t) n;
    }

    // The data must be on the disk before the rename makes it the collection, or a power cut
    // could leave a renamed but empty file.
    ok = ok && ::fsync (fd) == 0;
    ok = ::close (fd) == 0 && ok;

    if (! ok || std::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;

    fsyncFolder (folder);
    return true;
}

LoadResult load (const juce::File& file, Contents& out)
{
    LoadResult result;
    out = {};
    const auto temp = tempFileFor (file);

    if (file.existsAsFile())
    {
        if (parseFile (file, out))
        {
            result.read = true;
            return result;
        }

        // Keep the user's file for repair; the next save would otherwise replace it.
        auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
        if (aside.exists())
            aside = aside.getNonexistentSibling (false);

        if (std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
        {
            result.setAside = aside;
            fsyncFolder (file.getParentDirectory());
        }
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
            if (std::rename (temp.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
                fsyncFolder (file.getParentDirectory());
            result.read = true;
            result.recovered = true;
            return result;
        }
    }

    out = {};
    return result;
}
} // namespace zuv::collectionfile
