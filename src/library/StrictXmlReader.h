#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuv
{
/** A strict, non-validating XML reader that hands each element to a handler as it goes:
    elements, attributes, character references and the five predefined entities, comments,
    processing instructions, CDATA and a doctype. Only valid UTF-8 is read (a byte-order mark
    allowed), and any structural error (an unclosed or mismatched element, a truncated
    document) fails the whole document, so a damaged file is never taken for a smaller one.
    Text content is skipped. */
class StrictXmlReader
{
public:
    /** One attribute of the element being read. The name and raw text point into the document
        and stay valid until the reading ends. */
    struct Attribute
    {
        std::string_view name;
        std::string_view raw;     ///< the value as it stands in the document
        bool usesDecoded = false; ///< the value had references, so decoded holds it
        std::string decoded;

        /** The value with its references decoded: valid UTF-8 without zero bytes. */
        std::string_view value() const { return usesDecoded ? std::string_view (decoded) : raw; }
    };

    /** Receives the elements in document order. */
    class Handler
    {
    public:
        virtual ~Handler() = default;

        /** An opening tag at depth (0 for the root) with its attributes, the first of each
            name in document order. The attributes are valid only during the call. Returning
            false fails the document. */
        virtual bool opened (int depth, std::string_view name, std::span<const Attribute> attributes) = 0;

        /** The element last opened at depth has ended (after all of its children). */
        virtual void closed (int depth) = 0;
    };

    explicit StrictXmlReader (Handler& handler);

    /** Reads one document of size bytes. False when it is empty, not valid UTF-8 or not
        well-formed, or when the handler refused an element. */
    bool read (const void* data, size_t size);

private:
    Handler& handler;
    std::vector<std::vector<Attribute>> attributeStacks; ///< one per depth, reused from element to element
};
} // namespace zuv
