#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zuv
{
/** Writes a document in the framework's default text form (two-space indentation, CR LF line
    ends, attributes wrapped onto a new line once a line holds more than 60 characters of them,
    non-ASCII text as character references), but straight into one string, so building it is
    linear in the size of the document. The caller gives each element's indentation. */
class XmlWriter
{
public:
    /** Starts the document with its declaration; expectedBytes is reserved up front. */
    explicit XmlWriter (size_t expectedBytes);

    /** Starts an opening tag; attributes follow, then closeEmpty() or closeOpening(). */
    void open (std::string_view tag, int indent);

    void attribute (std::string_view name, const juce::String& value);
    void attributeDouble (std::string_view name, double value);
    void attributeInt (std::string_view name, int64_t value);

    /** An attribute whose (plain) value the caller appends through text() and the append
        functions, ended by finish(). */
    void begin (std::string_view name);
    void finish();

    /** The shortest form that reads back as the same value, with ".0" on whole numbers; a
        value that is not finite is written as 0. */
    void appendDouble (double value);
    void appendFixed (double value, int decimals);
    void appendInt (int64_t value);
    void text (char c) { out += c; }
    void text (const char* s) { out += s; }

    /** Ends an element that has no children. */
    void closeEmpty() { out += "/>"; }

    /** Ends the opening tag of an element whose children follow. */
    void closeOpening() { out += '>'; }

    void newLine() { out += "\r\n"; }

    /** The closing tag of an element with children, on a line of its own. */
    void end (std::string_view tag, int indent);

    /** The finished document; nothing may be written after it. */
    std::string take();

private:
    static constexpr int kWrapLength = 60;

    void escape (const juce::String& value);

    std::string out;
    size_t attributeIndent = 0;
    size_t valueStart = 0;
    int lineLength = 0;
};
} // namespace zuv
