#include "browser/TrackDrag.h"

namespace zuv
{
bool isAbsoluteTrackPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~');
}

std::optional<juce::File> fileForTrackPath (const juce::String& path)
{
    if (! isAbsoluteTrackPath (path))
        return std::nullopt;
    return juce::File (path);
}

bool isCarriableTrackPath (const juce::String& path)
{
    return isAbsoluteTrackPath (path) && ! path.containsAnyOf ("\r\n");
}

juce::var trackDragDescription (const juce::StringArray& paths)
{
    juce::StringArray carried;
    carried.ensureStorageAllocated (paths.size());
    for (const auto& path : paths)
        if (isCarriableTrackPath (path))
            carried.add (path);

    // Joined in one go: appending path by path would copy the growing text every time.
    return kTrackDragPrefix + carried.joinIntoString ("\n");
}

juce::StringArray pathsFromDragDescription (const juce::var& description)
{
    const auto text = description.toString();
    if (! text.startsWith (kTrackDragPrefix))
        return {};

    juce::StringArray paths;
    const auto addLine = [&paths] (juce::CharPointer_UTF8 start, juce::CharPointer_UTF8 end)
    {
        juce::String line (start, end);
        if (line.containsNonWhitespaceChars())
            paths.add (std::move (line));
    };

    auto p = text.getCharPointer() + kTrackDragPrefix.length();
    auto lineStart = p;
    while (! p.isEmpty())
    {
        const auto lineEnd = p;
        const auto c = p.getAndAdvance();
        if (c != '\n' && c != '\r')
            continue;

        addLine (lineStart, lineEnd);
        if (c == '\r' && *p == '\n')
            ++p;
        lineStart = p;
    }
    addLine (lineStart, p);
    return paths;
}

bool isTrackDrag (const juce::var& description)
{
    const auto text = description.toString();
    if (! text.startsWith (kTrackDragPrefix))
        return false;

    // A line is blank when it holds only white space; line breaks are white space too, so the
    // first character that is not white space starts a path.
    for (auto p = text.getCharPointer() + kTrackDragPrefix.length(); ! p.isEmpty(); ++p)
        if (! juce::CharacterFunctions::isWhitespace (*p))
            return true;
    return false;
}
} // namespace zuv
