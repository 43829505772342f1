#pragma once

#include <cstddef>
#include <cstdint>

/** Strict UTF-8 for text from outside the program (the collection file, tags, saved state): no
    overlong forms, surrogates or code points above U+10FFFF, and nothing past the given size is read. */
namespace zuv::utf8
{
/** Decodes the sequence at p, which has n > 0 bytes left. Returns its length (1 to 4) with
    codePoint set, 0 when it is malformed, or -1 when the end cuts it off. */
inline int decode (const uint8_t* p, size_t n, uint32_t& codePoint) noexcept
{
    const auto lead = p[0];
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }

    size_t extra = 0;
    uint32_t c = 0;
    if ((lead & 0xe0) == 0xc0)
    {
        extra = 1;
        c = lead & 0x1f;
    }
    else if ((lead & 0xf0) == 0xe0)
    {
        extra = 2;
        c = lead & 0x0f;
    }
    else if ((lead & 0xf8) == 0xf0)
    {
        extra = 3;
        c = lead & 0x07;
    }
    else
        return 0;

    if (extra >= n)
        return -1;

    for (size_t k = 1; k <= extra; ++k)
    {
        if ((p[k] & 0xc0) != 0x80)
            return 0;
        c = (c << 6) | (p[k] & 0x3f);
    }

    static constexpr uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
    if (c < smallest[extra] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return 0;

    codePoint = c;
    return (int) extra + 1;
}

/** True when all n bytes are well-formed sequences and none of them is a zero byte. */
inline bool isValid (const uint8_t* p, size_t n) noexcept
{
    size_t i = 0;
    while (i < n)
    {
        uint32_t c = 0;
        const auto length = decode (p + i, n - i, c);
        if (length <= 0 || c == 0)
            return false;
        i += (size_t) length;
    }
    return true;
}
} // namespace zuv::utf8
