/*
 * Splits what was typed into lower-cased terms and tests a text against them; matchesAll compares
 * bytes, so its text must be lower-cased the same way.
 */
#include "browser/SearchTerms.h"

#include "browser/NaturalOrder.h"

namespace zuv::search
{
std::vector<std::string> terms (const juce::String& searchText)
{
    std::vector<std::string> result;
    juce::String term;
    bool quoted = false;

    const auto finish = [&]
    {
        if (term.containsNonWhitespaceChars())
            result.push_back (natural::lowerCase (term));
        term.clear();
    };

    for (auto p = searchText.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // A quote ends the term before it even without a space: ab"c d"e gives ab, c d and e.
        if (c == '"')
        {
            finish();
            quoted = ! quoted;
        }
        else if (c == ' ' && ! quoted)
        {
            finish();
        }
        else
        {
            term += c;
        }
    }
    // The last term has no space or quote after it.
    finish();
    return result;
}

bool matchesAll (std::string_view text, const std::vector<std::string>& terms) noexcept
{
    for (const auto& t : terms)
        if (text.find (t) == std::string_view::npos)
            return false;
    return true;
}
} // namespace zuv::search
