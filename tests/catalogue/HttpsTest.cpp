// The one test over real TLS, without the plain-http test option. libcurl here reads only the
// system CA bundle (it ignores CURL_CA_BUNDLE, SSL_CERT_FILE and SSL_CERT_DIR, and the framework
// cannot name a CA file), so the test runs its client in a private mount namespace where a test
// CA is bound over /etc/ssl/certs/ca-certificates.crt. The servers stay in this process; the
// client is this same test, started again inside `unshare -m` with the addresses to use.
#include "catalogue/CatalogueRig.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zuv::test::FakeCatalogueServer;
using zuv::test::kSearchPath;
using Reply = FakeCatalogueServer::Reply;

namespace
{
// Carries the server addresses to the inner run and also marks it as the inner run. Without the
// mark the restarted test would start itself again.
constexpr const char* kInsideVariable = "QUIBE_TEST_TLS_ADDRESSES";
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

// The exit code begins at -1, so a program that could not start isn't taken for one that
// succeeded.
struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run run (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments))
        return { -1, "cannot start " + arguments[0] };

    Run r;
    // The output is read to its end before the wait. In the other order a child with much to print
    // could fill the pipe and block, and the wait would run into its limit.
    r.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60'000);
    r.exitCode = (int) process.getExitCode();
    return r;
}

/** A test CA, a server certificate it signed and a self-signed one, all for 127.0.0.1. */
bool makeCertificates (const juce::File& dir, juce::String& failure)
{
    const auto path = [&] (const char* name) { return dir.getChildFile (name).getFullPathName(); };
    // -nodes leaves the keys unencrypted, so openssl doesn't stop to ask for a passphrase.
    const juce::StringArray ec { "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes" };
    // The address is given as an IP entry in subjectAltName because the client connects to an
    // address, not to a host name.
    const juce::StringArray forLoopback { "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" };

    // The order matters: the third step signs the request made by the second with the CA made by
    // the first.
    std::vector<juce::StringArray> steps;
    steps.push_back (juce::StringArray { "openssl", "req", "-x509" });
    steps.back().addArray (ec);
    steps.back().addArray ({ "-keyout", path ("ca.key"), "-out", path ("ca.pem"), "-days", "2", "-subj", "/CN=Quibe Test CA" });

    steps.push_back (juce::StringArray { "openssl", "req" });
    steps.back().addArray (ec);
    steps.back().addArray ({ "-keyout", path ("server.key"), "-out", path ("server.csr") });
    steps.back().addArray (forLoopback);

    // Without -copy_extensions the signed certificate would lose the subjectAltName from the
    // request, and the check of the address would fail.
    steps.push_back ({ "openssl", "x509", "-req", "-in", path ("server.csr"), "-CA", path ("ca.pem"), "-CAkey", path ("ca.key"),
                       "-CAcreateserial", "-copy_extensions", "copy", "-out", path ("server.pem"), "-days", "2" });

    // This certificate names the same address as the signed one, so a refusal comes from its
    // issuer and not from its name.
    steps.push_back (juce::StringArray { "openssl", "req", "-x509" });
    steps.back().addArray (ec);
    steps.back().addArray ({ "-keyout", path ("self.key"), "-out", path ("self.pem"), "-days", "2" });
    steps.back().addArray (forLoopback);

    for (const auto& step : steps)
        if (const auto r = run (step); r.exitCode != 0)
        {
            failure = step.joinIntoString (" ") + ": " + r.output;
            return false;
        }

    return true;
}

/** The client's side, inside the namespace: the addresses come from the outer run. */
void searchInside (const juce::String& addresses)
{
    const auto bases = juce::StringArray::fromTokens (addresses, " ", "");
    // The three addresses are used by index below, so a wrong count ends the check here.
    ASSERT_EQ (bases.size(), 3);

    const auto searchAt = [] (const juce::String& base)
    {
        // Only the base address is set. The plain-http option keeps its default, as in normal use.
        zuv::beatport::Client::Options options;
        options.baseUrl = base;
        zuv::beatport::Client client (options);
        client.setCredentials (zuv::test::userToken());
        return zuv::test::searchOffThread (client);
    };

    const auto verified = searchAt (bases[0]);
    EXPECT_EQ (verified.error, "");
    EXPECT_EQ (verified.tracks.size(), 2u);

    EXPECT_EQ (searchAt (bases[1]).error, "Can't reach Beatport (check the internet connection)") << "self-signed";
    // The 302 itself comes back as the error, which shows the redirect was not followed.
    EXPECT_EQ (searchAt (bases[2]).error, "Beatport error 302") << "redirect to plain http";
}
} // namespace

TEST (CatalogueHttps, VerifiedServerWorksSelfSignedAndDowngradeAreRefused)
{
    // The inner run branches off here, before it would make certificates or start servers.
    if (const char* inside = std::getenv (kInsideVariable))
    {
        searchInside (inside);
        return;
    }

    zuv::test::TempFolder folder;
    const juce::File dir (folder.path().string());
    juce::String failure;
    ASSERT_TRUE (makeCertificates (dir, failure)) << failure;
    const auto ca = dir.getChildFile ("ca.pem").getFullPathName();

    // Tries the same mount in a namespace that ends with the command. Private propagation keeps
    // the mount from spreading to the parent, so the system's bundle is unchanged outside.
    if (const auto probe = run ({ "unshare", "-m", "--propagation", "private", "mount", "--bind", ca, kSystemBundle });
        probe.exitCode != 0)
        GTEST_SKIP() << "unshare -m or mount --bind is refused here, so no test CA can be installed: " << probe.output;

    FakeCatalogueServer verified ({ dir.getChildFile ("server.pem").getFullPathName().toStdString(),
                                    dir.getChildFile ("server.key").getFullPathName().toStdString() });
    FakeCatalogueServer selfSigned ({ dir.getChildFile ("self.pem").getFullPathName().toStdString(),
                                      dir.getChildFile ("self.key").getFullPathName().toStdString() });
    FakeCatalogueServer plain;

    // The plain server could answer a search as well, so a client that followed the downgrade
    // would get tracks instead of an error.
    for (auto* server : { &verified, &selfSigned, &plain })
        server->reply (kSearchPath, Reply::json (zuv::test::tracksReply (2)));
    verified.reply ("/downgrade/v4/catalog/search/", Reply::redirect (302, plain.url (kSearchPath)));

    // The order must match the indexes in searchInside: verified, self-signed, downgrade.
    const auto addresses = verified.url ("/v4") + " " + selfSigned.url ("/v4") + " " + verified.url ("/downgrade/v4");
    ::setenv (kInsideVariable, addresses.c_str(), 1);
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // For sh -c the first argument after the script is $0, here the CA file, and the rest form $@,
    // here the test program and its filter. With exec the program replaces the shell, so its exit
    // code is the one returned. If the mount fails, && keeps the test from starting.
    const auto inside = run ({ "unshare", "-m", "--propagation", "private", "sh", "-c",
                               "mount --bind \"$0\" " + juce::String (kSystemBundle) + " && exec \"$@\"", ca, self,
                               "--gtest_filter=CatalogueHttps.VerifiedServerWorksSelfSignedAndDowngradeAreRefused" });
    ::unsetenv (kInsideVariable);

    EXPECT_EQ (inside.exitCode, 0) << inside.output;
    // A filter that matches no test can also end with exit code 0. This line catches that, for
    // example after the test is renamed but the filter text is not.
    EXPECT_TRUE (inside.output.contains ("[  PASSED  ] 1 test")) << inside.output;

    // The downgrade search uses another path, so exactly one request is expected here.
    const auto searches = verified.requestsTo (kSearchPath);
    ASSERT_EQ (searches.size(), 1u);
    EXPECT_EQ (searches[0].header ("Authorization"), "Bearer dummy-user-token");
    EXPECT_GE (selfSigned.connections(), 1) << "the client reached the self-signed server";
    // A connection without a request means the client stopped during the TLS handshake, before it
    // sent its token.
    EXPECT_TRUE (selfSigned.requests().empty()) << "and sent it nothing";
    EXPECT_EQ (plain.connections(), 0) << "the downgrade went nowhere";
}
