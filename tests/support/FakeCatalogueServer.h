#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zuv::test
{
/** An HTTP/1.1 server in the test process, on 127.0.0.1 and a port of the system's choosing,
    that plays scripted replies to the catalogue client and records every request it gets.
    Optionally TLS, with a certificate and key from files.

    Each connection has its own thread and carries one request; the destructor stops them all,
    also those that hold or drip a reply. */
class FakeCatalogueServer
{
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    struct Reply
    {
        enum class Framing
        {
            length,   ///< Content-Length
            noLength, ///< neither length nor chunks: the body ends when the connection closes
            chunked   ///< Transfer-Encoding: chunked
        };

        int status = 200;
        std::string body;
        Fields headers; ///< extra response headers
        Framing framing = Framing::length;
        int delayBeforeHeadersMs = 0;
        bool hold = false;                      ///< waits for release() before the headers
        int dripBytesPerSecond = 0;             ///< 0: the body at once; release() ends a drip
        std::optional<size_t> cutAfter;         ///< closes after this many body bytes
        std::optional<int64_t> announcedLength; ///< a Content-Length other than the body's size

        static Reply json (std::string body, int status = 200);
        static Reply redirect (int status, std::string location);
    };

    struct Request
    {
        std::string method, path, query; ///< query as sent, without "?"
        Fields queryFields, formFields, headers;
        std::string body;

        /** The first value of a header (names compare without case), empty when absent. */
        std::string header (const std::string& name) const;
        int headerCount (const std::string& name) const;
    };

    struct Tls
    {
        std::string certificateFile, keyFile;
    };

    FakeCatalogueServer();
    explicit FakeCatalogueServer (const Tls& tls);
    ~FakeCatalogueServer();

    int port() const noexcept { return listenPort; }
    /** "http://127.0.0.1:<port>" (https with TLS). */
    std::string origin() const;
    std::string url (const std::string& path) const { return origin() + path; }

    /** The reply to every request for this path (without query) that no queued reply takes. */
    void reply (const std::string& path, Reply r);
    /** A reply for the next request to this path only; queued ones go first, in order. */
    void replyOnce (const std::string& path, Reply r);
    /** `path` redirects with `status` through count - 1 hops on this server (relative Locations),
        the last one to `finalLocation`. */
    void redirectChain (const std::string& path, int count, int status, const std::string& finalLocation);

    /** Lets every held reply go and finishes every drip at full speed, now and from now on. */
    void release();

    std::vector<Request> requests() const;
    std::vector<Request> requestsTo (const std::string& path) const;
    /** Connections accepted (TLS: also those whose handshake failed). */
    int connections() const;
    /** Waits until at least `count` requests have arrived. */
    bool waitForRequests (size_t count, int timeoutMs = 5000) const;

private:
    struct Connection;

    void start();
    void acceptLoop();
    void serve (Connection& connection);
    Reply replyFor (const std::string& path);
    bool waitStoppingOrReleased (int ms);

    struct TlsContext;
    std::unique_ptr<TlsContext> tls;
    int listenFd = -1;
    int listenPort = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    bool released = false;
    int accepted = 0;
    std::map<std::string, Reply> standing;
    std::map<std::string, std::vector<Reply>> queued;
    std::vector<Request> log;
    std::vector<std::unique_ptr<Connection>> open;

    std::thread acceptor;
};
} // namespace zuv::test
