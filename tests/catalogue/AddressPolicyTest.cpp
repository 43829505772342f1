// Which addresses requests may go to and which redirects they may follow, as pure tables: no
// connection is made here.
#include "catalogue/AddressPolicy.h"

#include <gtest/gtest.h>

namespace address = zuv::beatport::address;

// Each address is judged twice, with the test option off and on. In this table https passes alike
// for names, IPv4 and bracketed IPv6. Plain http passes only with the option on and only for a
// literal loopback address. No address refused over https gains anything from the option.
TEST (CatalogueAddressPolicy, WhereRequestsMayGo)
{
    struct Case
    {
        const char* address;
        bool allowed, allowedWithTestOption;
    };
    const Case cases[] = {
        { "https://api.beatport.com/v4/catalog/search/?q=a", true, true },
        { "HTTPS://API.BEATPORT.COM/v4", true, true },
        { "https://127.0.0.1:8443/v4", true, true },
        { "https://[2001:db8::1]/x", true, true },
        { "http://127.0.0.1:8080/v4", false, true },
        { "http://127.255.0.9/v4", false, true },
        { "http://[::1]:8080/v4", false, true },
        { "http://[0:0:0:0:0:0:0:1]/", false, true },
        { "http://api.beatport.com/v4", false, false },
        { "http://localhost:8080/", false, false },
        { "http://128.0.0.1/", false, false },
        { "http://10.0.0.1/", false, false },
        { "http://[::2]/", false, false },
        { "http://[::ffff:127.0.0.1]/", false, false },
        { "http://0177.0.0.1/", false, false },
        { "http://127.1/", false, false },
        { "http://2130706433/", false, false },
        { "http://0x7f.0.0.1/", false, false },
        { "http://127.0.0.1@example.com/", false, false },
        { "https://user:pw@example.com/", false, false },
        { "http://127.0.0.1%2f@example.com/", false, false },
        { "https://exa%6dple.com/", false, false },
        { "https://example.com\\@127.0.0.1/", false, false },
        { "file:///etc/passwd", false, false },
        { "ftp://127.0.0.1/", false, false },
        { "gopher://127.0.0.1:70/", false, false },
        { "dict://127.0.0.1:11211/", false, false },
        { "//example.com/", false, false },
        { "example.com/path", false, false },
        { "https:example.com", false, false },
        { "https://", false, false },
        { "https://:443/", false, false },
        { "https://example.com:0/", false, false },
        { "https://example.com:65536/", false, false },
        { "https://example.com:/", false, false },
        { "https://example.com:44a/", false, false },
        { "https://exa mple.com/", false, false },
        { "https://example.com/a b", false, false },
        { "https://example.com/\r\nX-Injected: 1", false, false },
        { "https://ex\xc3\xa4mple.com/", false, false },
        { "https://[::1/", false, false },
        { "https://[zz::1]/", false, false },
        { "", false, false },
    };

    for (const auto& c : cases)
    {
        // One row holds bytes above 127, which a juce::String built straight from a char pointer
        // does not take as UTF-8.
        const auto text = juce::String::fromUTF8 (c.address);
        EXPECT_EQ (address::isAllowed (text, false), c.allowed) << c.address;
        EXPECT_EQ (address::isAllowed (text, true), c.allowedWithTestOption) << c.address;
    }

    // The host comes back in lower case, the path and query as written, and a missing port as the
    // scheme's default.
    const auto parts = address::parse ("https://Api.Beatport.com/v4?q=1");
    // The next lines read through the optional, so the test has to stop here if it is empty.
    ASSERT_TRUE (parts.has_value());
    EXPECT_EQ (parts->host, "api.beatport.com");
    EXPECT_EQ (parts->port, 443);
    EXPECT_EQ (parts->rest, "/v4?q=1");
    // This address parses although isAllowed refuses it without the test option: parsing and
    // permission are separate questions.
    EXPECT_EQ (address::parse ("http://127.0.0.1/")->port, 80);
}

// The result is a complete address without a fragment, or an empty string where the base or the
// target is refused.
TEST (CatalogueAddressPolicy, RedirectLocationsResolve)
{
    struct Case
    {
        const char* base;
        const char* location;
        const char* resolved;
    };
    // "../c/./d" on /v4/a/b first drops the last segment b, then ".." drops a, "." changes
    // nothing, and /v4/c/d is left. Surplus ".." steps stop at the root. A base ending in a slash
    // keeps its last segment, one without it has that segment replaced. "?q=2" replaces only the
    // query, an address starting with // keeps only the scheme, and %2B stays encoded.
    const Case cases[] = {
        { "https://a.example/v4/catalog/search/?q=x", "https://b.example/y?z=1", "https://b.example/y?z=1" },
        { "https://a.example/v4/catalog/search/?q=x", "/other?s=%2B", "https://a.example/other?s=%2B" },
        { "https://a.example/v4/catalog/search/?q=x", "next", "https://a.example/v4/catalog/search/next" },
        { "https://a.example/v4/catalog/search", "next", "https://a.example/v4/catalog/next" },
        { "https://a.example/v4/a/b", "../c/./d", "https://a.example/v4/c/d" },
        { "https://a.example/v4", "../../../x", "https://a.example/x" },
        { "https://a.example:8443/v4/x?q=1", "?q=2", "https://a.example:8443/v4/x?q=2" },
        { "https://a.example/v4/x?q=1", "#frag", "https://a.example/v4/x?q=1" },
        { "https://a.example/v4/x", "//c.example:99/p", "https://c.example:99/p" },
        { "http://127.0.0.1:5/v4/x", " /y#top ", "http://127.0.0.1:5/y" },
        { "https://a.example/v4", "file:///etc/passwd", "" },
        { "https://a.example/v4", "ftp://a.example/", "" },
        { "https://a.example/v4", "https://user@b.example/", "" },
        { "not an address", "/x", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (address::resolve (c.base, c.location), c.resolved) << c.base << " + " << c.location;
}

// Status, method, both addresses, the rule and the test option all have to agree before a redirect
// is followed, so most refused rows break a single condition.
TEST (CatalogueAddressPolicy, WhichRedirectsAreFollowed)
{
    // The second member is what the cases turn on: true holds a redirect to the origin it came
    // from, false lets it leave. No case varies the first member alone.
    const address::RedirectRule sameOrigin { 3, true };
    const address::RedirectRule anyOrigin { 5, false };

    struct Case
    {
        const char* what;
        int status;
        bool post;
        const char* from;
        const char* to;
        address::RedirectRule rule;
        bool testOption, follows;
    };
    // An origin is scheme, host and port together, with 443 left out or written out counting as
    // equal. Of the statuses tried with a POST, only 307 and 308 are followed, because they keep
    // the method. The https to http row on loopback has the test option on, so its target alone
    // would be allowed: it is the step down from https that is refused.
    const Case cases[] = {
        { "GET, same origin, 302", 302, false, "https://a.example/x", "https://a.example/y", sameOrigin, false, true },
        { "GET follows 301, 303, 307 and 308 too", 303, false, "https://a.example/x", "https://a.example/y", sameOrigin, false,
          true },
        { "not a redirect status", 304, false, "https://a.example/x", "https://a.example/y", sameOrigin, false, false },
        { "300 is no redirect to follow", 300, false, "https://a.example/x", "https://a.example/y", sameOrigin, false, false },
        { "POST on 307 within the origin", 307, true, "https://a.example/t", "https://a.example/u", sameOrigin, false, true },
        { "POST on 308 within the origin", 308, true, "https://a.example/t", "https://a.example/u", sameOrigin, false, true },
        { "POST never turns into a GET", 302, true, "https://a.example/t", "https://a.example/u", sameOrigin, false, false },
        { "POST on 303 neither", 303, true, "https://a.example/t", "https://a.example/u", sameOrigin, false, false },
        { "other host", 307, true, "https://a.example/t", "https://b.example/t", sameOrigin, false, false },
        { "other port", 302, false, "https://a.example/x", "https://a.example:444/x", sameOrigin, false, false },
        { "default port written out is the same origin", 302, false, "https://a.example/x", "https://a.example:443/y", sameOrigin,
          false, true },
        { "host case does not matter", 302, false, "https://a.example/x", "https://A.EXAMPLE/y", sameOrigin, false, true },
        { "other host when the origin does not matter", 302, false, "https://a.example/x", "https://cdn.example/c.mp3", anyOrigin,
          false, true },
        { "https to http, never", 302, false, "https://a.example/x", "http://a.example/x", anyOrigin, true, false },
        { "https to http on loopback, never", 302, false, "https://127.0.0.1:5/x", "http://127.0.0.1:5/x", anyOrigin, true,
          false },
        { "http to https is fine", 302, false, "http://127.0.0.1:5/x", "https://127.0.0.1:6/x", anyOrigin, true, true },
        { "plain http target needs the test option", 302, false, "http://127.0.0.1:5/x", "http://127.0.0.1:5/y", sameOrigin,
          false, false },
        { "plain http within loopback with it", 302, false, "http://127.0.0.1:5/x", "http://127.0.0.1:5/y", sameOrigin, true,
          true },
        { "plain http off loopback, never", 302, false, "http://127.0.0.1:5/x", "http://10.0.0.1:5/y", anyOrigin, true, false },
        { "another loopback host is another origin", 302, false, "http://127.0.0.1:5/x", "http://127.0.0.2:5/x", sameOrigin, true,
          false },
        { "no other scheme", 302, false, "https://a.example/x", "file:///etc/passwd", anyOrigin, true, false },
    };

    // The row's description is printed on a failure, since several rows share the same addresses.
    for (const auto& c : cases)
        EXPECT_EQ (address::mayFollow (c.status, c.post, c.from, c.to, c.rule, c.testOption), c.follows) << c.what;
}
