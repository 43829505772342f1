// Feeds arbitrary bytes to the strict XML reader and checks what it hands over: elements open and
// close as a well-nested tree under one root, names are never empty, an element never shows two
// attributes of one name, and every name and value is valid UTF-8 without zero bytes. A second
// reading with the same reader refuses the last element the first one saw: it must fail, after
// handing over exactly what the first reading did up to that element.
#include "common/Utf8.h"
#include "library/StrictXmlReader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

bool isCleanUtf8 (std::string_view s)
{
    return zuv::utf8::isValid (reinterpret_cast<const uint8_t*> (s.data()), s.size());
}

class Recorder : public zuv::StrictXmlReader::Handler
{
public:
    bool opened (int depth, std::string_view name, std::span<const zuv::StrictXmlReader::Attribute> attributes) override
    {
        check (depth == (int) open.size());
        check (depth > 0 || roots++ == 0);
        check (! name.empty() && isCleanUtf8 (name));

        log += 'O';
        log += name;
        for (size_t i = 0; i < attributes.size(); ++i)
        {
            const auto& a = attributes[i];
            check (! a.name.empty() && isCleanUtf8 (a.name) && isCleanUtf8 (a.value()));
            for (size_t k = 0; k < i; ++k)
                check (attributes[k].name != a.name);
            log += ' ';
            log += a.name;
            log += '=';
            log += a.value();
        }
        log += '\n';

        ++elements;
        if (elements == refuseAt)
            return false;
        open.emplace_back (name);
        return true;
    }

    void closed (int depth) override
    {
        check (! open.empty() && depth == (int) open.size() - 1);
        open.pop_back();
        log += "C\n";
    }

    void reset (size_t refuse)
    {
        refuseAt = refuse;
        elements = 0;
        roots = 0;
        open.clear();
        log.clear();
    }

    size_t refuseAt = 0; ///< the element (counted from 1) to refuse; 0 accepts all
    size_t elements = 0;
    int roots = 0;
    std::vector<std::string> open;
    std::string log;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A copy of exactly size bytes, so that reading one byte too far shows as an overflow.
    const std::vector<uint8_t> bytes (data, data + size);
    Recorder recorder;
    zuv::StrictXmlReader reader (recorder);

    recorder.reset (0);
    const bool accepted = reader.read (bytes.data(), bytes.size());
    if (accepted)
        check (recorder.open.empty() && recorder.roots == 1);

    if (recorder.elements == 0)
        return 0;

    const auto firstLog = recorder.log;
    const auto lastElement = recorder.elements;
    recorder.reset (lastElement);
    check (! reader.read (bytes.data(), bytes.size()));
    check (recorder.elements == lastElement);
    check (firstLog.compare (0, recorder.log.size(), recorder.log) == 0);
    return 0;
}
