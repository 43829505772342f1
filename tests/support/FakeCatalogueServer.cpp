/*
 * Runs a small HTTP or HTTPS server on the loopback address that logs requests and answers them
 * with replies the test has set up. An acceptor thread gives every connection its own thread,
 * where serve reads one request, logs it, picks a reply and sends it, if asked late, slowly or cut
 * short. One mutex guards the replies, the log, the connection list and the stopping and released
 * flags. The condition variable "changed" wakes both tests waiting for requests and replies being
 * held back. The destructor stops and joins all threads.
 */
#include "support/FakeCatalogueServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace zuv::test
{
namespace
{
std::string lower (std::string s)
{
    // tolower is undefined for negative values, so the characters pass through unsigned char.
    std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return s;
}

std::string trim (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t");
    if (first == std::string::npos)
        return {};
    // The length includes both ends: in " ab " the first letter is at 1 and the last at 2, giving
    // 2 - 1 + 1 = 2.
    return s.substr (first, s.find_last_not_of (" \t") - first + 1);
}

// "a%20b+c" becomes "a b c". A percent sign without two hex digits after it is kept as it is.
std::string urlDecode (const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '+')
            out += ' ';
        else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit ((unsigned char) s[i + 1])
                 && std::isxdigit ((unsigned char) s[i + 2]))
        {
            out += (char) std::stoi (s.substr (i + 1, 2), nullptr, 16);
            // Skips the two digits; the loop's own step skips the percent sign.
            i += 2;
        }
        else
            out += s[i];
    }
    return out;
}

// Splits before decoding, so an encoded %26 or %3D inside a value doesn't separate anything. Order
// and duplicates are kept: "a=1&&b" gives (a, 1) and (b, empty), and the empty piece is dropped.
FakeCatalogueServer::Fields parseFields (const std::string& text)
{
    FakeCatalogueServer::Fields fields;
    size_t start = 0;
    while (start < text.size())
    {
        auto end = text.find ('&', start);
        if (end == std::string::npos)
            end = text.size();

        const auto pair = text.substr (start, end - start);
        const auto eq = pair.find ('=');
        if (! pair.empty())
            fields.emplace_back (urlDecode (pair.substr (0, eq)),
                                 eq == std::string::npos ? "" : urlDecode (pair.substr (eq + 1)));
        start = end + 1;
    }
    return fields;
}

const char* reasonPhrase (int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Chunk sizes are sent in hexadecimal, so 255 becomes "ff".
std::string hex (size_t n)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%zx", n);
    return buffer;
}
} // namespace

//==============================================================================
struct FakeCatalogueServer::TlsContext
{
    SSL_CTX* context = nullptr;
    ~TlsContext()
    {
        if (context != nullptr)
            SSL_CTX_free (context);
    }
};

// Owns the socket, the TLS session and the thread that serves them. The thread must be joined
// before this object is destroyed, or std::thread ends the program.
struct FakeCatalogueServer::Connection
{
    int fd = -1;
    SSL* ssl = nullptr;
    std::thread thread;

    ~Connection()
    {
        // The session goes first because it still refers to the socket. SSL_free leaves a
        // descriptor set with SSL_set_fd open, so it is closed separately.
        if (ssl != nullptr)
            SSL_free (ssl);
        if (fd >= 0)
            ::close (fd);
    }

    // For plain and TLS connections alike, a positive result is a byte count, and zero or less
    // means the end or an error.
    int readSome (char* buffer, int size)
    {
        if (ssl != nullptr)
            return SSL_read (ssl, buffer, size);
        return (int) ::recv (fd, buffer, (size_t) size, 0);
    }

    bool writeAll (const std::string& data)
    {
        size_t done = 0;
        while (done < data.size())
        {
            // One call may take just part of the data, so the loop goes on from where it stopped.
            // MSG_NOSIGNAL covers plain sockets; SSL_write has no such flag and relies on start
            // ignoring SIGPIPE.
            const int n = ssl != nullptr ? SSL_write (ssl, data.data() + done, (int) (data.size() - done))
                                         : (int) ::send (fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += (size_t) n;
        }
        return true;
    }
};

//==============================================================================
FakeCatalogueServer::Reply FakeCatalogueServer::Reply::json (std::string body, int status)
{
    Reply r;
    r.status = status;
    r.body = std::move (body);
    r.headers = { { "Content-Type", "application/json" } };
    return r;
}

FakeCatalogueServer::Reply FakeCatalogueServer::Reply::redirect (int status, std::string location)
{
    Reply r;
    r.status = status;
    r.headers = { { "Location", std::move (location) } };
    return r;
}

// Names are compared without regard to case and the first match wins. A missing header and an
// empty one both give an empty string; headerCount tells them apart.
std::string FakeCatalogueServer::Request::header (const std::string& name) const
{
    for (const auto& [k, v] : headers)
        if (lower (k) == lower (name))
            return v;
    return {};
}

int FakeCatalogueServer::Request::headerCount (const std::string& name) const
{
    return (int) std::count_if (headers.begin(), headers.end(), [&] (const auto& h) { return lower (h.first) == lower (name); });
}

//==============================================================================
FakeCatalogueServer::FakeCatalogueServer()
{
    start();
}

FakeCatalogueServer::FakeCatalogueServer (const Tls& t)
    : tls (std::make_unique<TlsContext>())
{
    tls->context = SSL_CTX_new (TLS_server_method());
    // No thread is running yet, so throwing here is harmless to the rest, and the tls member,
    // already built, frees the context.
    if (tls->context == nullptr || SSL_CTX_use_certificate_chain_file (tls->context, t.certificateFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file (tls->context, t.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error ("the test server's certificate or key cannot be read");

    // Comes last because the acceptor's connections read tls without a lock.
    start();
}

void FakeCatalogueServer::start()
{
    // A client that hangs up mid-reply must not end the test program.
    std::signal (SIGPIPE, SIG_IGN);

    listenFd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt (listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, so several servers can run at once. getsockname
    // then tells which one it was.
    address.sin_port = 0;
    if (::bind (listenFd, (sockaddr*) &address, sizeof (address)) != 0 || ::listen (listenFd, 64) != 0)
        throw std::runtime_error ("the test server cannot listen on 127.0.0.1");

    socklen_t length = sizeof (address);
    ::getsockname (listenFd, (sockaddr*) &address, &length);
    listenPort = ntohs (address.sin_port);

    acceptor = std::thread ([this] { acceptLoop(); });
}

FakeCatalogueServer::~FakeCatalogueServer()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    changed.notify_all();
    // The acceptor must be gone before the list is taken, or it could still add a connection that
    // nobody would join.
    acceptor.join();
    ::close (listenFd);

    std::vector<std::unique_ptr<Connection>> connections;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        connections.swap (open);
        // shutdown wakes threads blocked in a read or write but keeps the descriptor reserved.
        // Closing it now could let its number be reused while a thread still works with it.
        for (auto& c : connections)
            ::shutdown (c->fd, SHUT_RDWR);
    }

    // Joined without the lock, because serve needs the mutex to finish. The descriptors are closed
    // afterwards, when the list is destroyed.
    for (auto& c : connections)
        c->thread.join();
}

std::string FakeCatalogueServer::origin() const
{
    return std::string (tls != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string (listenPort);
}

// Stays in force for the path until another call replaces it.
void FakeCatalogueServer::reply (const std::string& path, Reply r)
{
    const std::lock_guard<std::mutex> lock (mutex);
    standing[path] = std::move (r);
}

// Replies queued for a path are used up in order, one per request, before the standing reply
// applies.
void FakeCatalogueServer::replyOnce (const std::string& path, Reply r)
{
    const std::lock_guard<std::mutex> lock (mutex);
    queued[path].push_back (std::move (r));
}

void FakeCatalogueServer::redirectChain (const std::string& path, int count, int status, const std::string& finalLocation)
{
    // Gives every chain its own path prefix, so two chains never overwrite each other's hops.
    static std::atomic<int> chains { 0 };
    const auto base = "/hop/" + std::to_string (++chains) + "/";

    // Hops alternate absolute paths and relative references, so resolution is exercised too.
    for (int i = 1; i <= count; ++i)
    {
        // With count 3 from "/a" and chain number 1: "/a" leads to "/hop/1/1", that one to the
        // relative "2", meaning "/hop/1/2", and that one to finalLocation. A count of 0 sets up
        // nothing.
        const auto from = i == 1 ? path : base + std::to_string (i - 1);
        const auto to = i == count ? finalLocation : (i % 2 == 1 ? base + std::to_string (i) : std::to_string (i));
        reply (from, Reply::redirect (status, to));
    }
}

// The flag is not cleared again, so replies that ask to be held later go straight through, and
// slow ones are sent at full speed.
void FakeCatalogueServer::release()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
    }
    changed.notify_all();
}

std::vector<FakeCatalogueServer::Request> FakeCatalogueServer::requests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return log;
}

std::vector<FakeCatalogueServer::Request> FakeCatalogueServer::requestsTo (const std::string& path) const
{
    std::vector<Request> matching;
    // requests() takes the lock itself and returns a copy. The mutex isn't recursive, so it must
    // not be held here.
    for (auto& r : requests())
        if (r.path == path)
            matching.push_back (r);
    return matching;
}

// Counted on accept, before any TLS handshake, so connections whose handshake fails are included.
int FakeCatalogueServer::connections() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return accepted;
}

// Counts requests to all paths since the server started, and returns false if the time runs out
// first.
bool FakeCatalogueServer::waitForRequests (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return log.size() >= count; });
}

FakeCatalogueServer::Reply FakeCatalogueServer::replyFor (const std::string& path)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (auto q = queued.find (path); q != queued.end() && ! q->second.empty())
    {
        auto r = std::move (q->second.front());
        q->second.erase (q->second.begin());
        return r;
    }

    if (auto s = standing.find (path); s != standing.end())
        return s->second;

    return Reply::json (R"({"detail":"no such path"})", 404);
}

// Waits at most ms. A release ends the wait early but still returns false, so the caller goes on
// sending; true means the server is shutting down.
bool FakeCatalogueServer::waitStoppingOrReleased (int ms)
{
    std::unique_lock<std::mutex> lock (mutex);
    changed.wait_for (lock, std::chrono::milliseconds (ms), [this] { return stopping || released; });
    return stopping;
}

void FakeCatalogueServer::acceptLoop()
{
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (stopping)
                return;
        }

        pollfd p { listenFd, POLLIN, 0 };
        // The 20 ms limit makes the loop come back to check stopping, since nothing else would
        // interrupt the wait.
        if (::poll (&p, 1, 20) <= 0)
            continue;

        const int fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;

        const std::lock_guard<std::mutex> lock (mutex);
        ++accepted;
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        // The pointer stays valid when the vector grows, because only the unique_ptr moves and not
        // the Connection.
        auto* raw = connection.get();
        open.push_back (std::move (connection));
        raw->thread = std::thread ([this, raw] { serve (*raw); });
    }
}

void FakeCatalogueServer::serve (Connection& c)
{
    if (tls != nullptr)
    {
        c.ssl = SSL_new (tls->context);
        SSL_set_fd (c.ssl, c.fd);
        if (SSL_accept (c.ssl) != 1)
        {
            // A failed handshake is expected when a client rejects the certificate. Its errors are
            // removed from this thread's OpenSSL queue.
            ERR_clear_error();
            return;
        }
    }

    // The request head, then a body of Content-Length bytes.
    std::string data;
    char buffer[16384];
    size_t headEnd = std::string::npos;
    // The whole text is searched after each read, so a blank line split over two reads is still
    // found. Heads beyond about 1 MiB end the connection.
    while ((headEnd = data.find ("\r\n\r\n")) == std::string::npos)
    {
        const int n = c.readSome (buffer, (int) sizeof (buffer));
        if (n <= 0 || data.size() > (1u << 20))
            return;
        data.append (buffer, (size_t) n);
    }

    Request request;
    const auto head = data.substr (0, headEnd);
    auto lineEnd = head.find ("\r\n");
    // "GET /a?b=1 HTTP/1.1" gives method GET, path "/a" and query "b=1". The path isn't decoded,
    // so replies must be registered under the form the client sends.
    const auto requestLine = head.substr (0, lineEnd);
    const auto firstSpace = requestLine.find (' ');
    const auto secondSpace = requestLine.find (' ', firstSpace + 1);
    request.method = requestLine.substr (0, firstSpace);
    const auto target = requestLine.substr (firstSpace + 1, secondSpace - firstSpace - 1);
    const auto question = target.find ('?');
    request.path = target.substr (0, question);
    request.query = question == std::string::npos ? "" : target.substr (question + 1);
    request.queryFields = parseFields (request.query);

    // lineEnd marks the line break before the next header, hence the + 2. Lines without a colon
    // are skipped.
    while (lineEnd != std::string::npos)
    {
        const auto next = head.find ("\r\n", lineEnd + 2);
        const auto line = head.substr (lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
        if (const auto colon = line.find (':'); colon != std::string::npos)
            request.headers.emplace_back (line.substr (0, colon), trim (line.substr (colon + 1)));
        lineEnd = next;
    }

    // Some clients, curl among them, hold back a larger body until they get this interim answer.
    if (lower (request.header ("Expect")) == "100-continue")
        c.writeAll ("HTTP/1.1 100 Continue\r\n\r\n");

    const auto lengthText = request.header ("Content-Length");
    const size_t bodyLength = lengthText.empty() ? 0 : (size_t) std::stoul (lengthText);
    // The last read may already have brought in part of the body.
    request.body = data.substr (headEnd + 4);
    while (request.body.size() < bodyLength)
    {
        const int n = c.readSome (buffer, (int) sizeof (buffer));
        // The client left before its body was complete, so the request doesn't reach the log.
        if (n <= 0)
            return;
        request.body.append (buffer, (size_t) n);
    }

    // Searched for rather than compared, as a charset may follow the type.
    if (lower (request.header ("Content-Type")).find ("application/x-www-form-urlencoded") != std::string::npos)
        request.formFields = parseFields (request.body);

    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Logged before a reply is chosen or held back, so a test can wait for a request that is
        // still unanswered, and a client that has its answer finds its request in the log.
        log.push_back (request);
    }
    changed.notify_all();

    const auto r = replyFor (request.path);

    if (r.hold)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Has no time limit: just release() or the destructor ends it.
        changed.wait (lock, [this] { return stopping || released; });
        if (stopping)
            return;
    }

    if (r.delayBeforeHeadersMs > 0)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Only shutdown cuts this delay short; release() doesn't.
        if (changed.wait_for (lock, std::chrono::milliseconds (r.delayBeforeHeadersMs), [this] { return stopping; }))
            return;
    }

    // Date and Server first, as real servers send them: the framework's libcurl reader loses the
    // first header line after the status line, which must not be one the client needs.
    std::string headers = "HTTP/1.1 " + std::to_string (r.status) + " " + reasonPhrase (r.status) + "\r\n"
                          + "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\nServer: fake-catalogue\r\n";
    for (const auto& [k, v] : r.headers)
        headers += k + ": " + v + "\r\n";

    // announcedLength can state a length that differs from the real body. With any other framing
    // neither header is sent, and the end of the connection marks the end of the body.
    if (r.framing == Reply::Framing::length)
        headers += "Content-Length: " + std::to_string (r.announcedLength.value_or ((int64_t) r.body.size())) + "\r\n";
    else if (r.framing == Reply::Framing::chunked)
        headers += "Transfer-Encoding: chunked\r\n";

    headers += "Connection: close\r\n\r\n";
    if (! c.writeAll (headers))
        return;

    // With a 100-byte body and cutAfter 40, 40 bytes are sent while Content-Length still says 100.
    const size_t toSend = std::min (r.body.size(), r.cutAfter.value_or (r.body.size()));
    const auto sendPiece = [&] (size_t from, size_t count)
    {
        const auto piece = r.body.substr (from, count);
        // "hello" goes out as 5, a line break, the text and another line break.
        if (r.framing == Reply::Framing::chunked)
            return c.writeAll (hex (piece.size()) + "\r\n" + piece + "\r\n");
        return c.writeAll (piece);
    };

    size_t sent = 0;
    while (sent < toSend)
    {
        bool drip = r.dripBytesPerSecond > 0;
        if (drip)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            drip = ! released;
        }

        // Twenty pieces a second, one every 50 ms: 200 bytes per second means 10 bytes each time.
        // Rates below 20 are raised to one byte per piece.
        const size_t piece = drip ? (size_t) std::max (1, r.dripBytesPerSecond / 20) : size_t (65536);
        const auto count = std::min (piece, toSend - sent);
        if (! sendPiece (sent, count))
            return;
        sent += count;

        // No pause follows the last piece, so the end isn't delayed.
        if (drip && sent < toSend && waitStoppingOrReleased (50))
            return;
    }

    // The closing zero chunk is left out for a cut reply, so the client can tell that the body is
    // incomplete.
    if (r.framing == Reply::Framing::chunked && ! r.cutAfter)
        c.writeAll ("0\r\n\r\n");

    // The TLS close message must go out before the sending side of the socket is shut.
    if (c.ssl != nullptr)
        SSL_shutdown (c.ssl);
    ::shutdown (c.fd, SHUT_WR);

    // Wait for the client to close so the last bytes are not lost to a reset.
    while (c.readSome (buffer, (int) sizeof (buffer)) > 0)
    {
    }
}
} // namespace zuv::test
