/*
 * Serves prepared answers over HTTP or HTTPS on a loopback port and keeps the requests it has
 * read. One thread accepts and gives each connection a thread of its own, which reads a single
 * request, looks up its path and sends the answer, whole or piece by piece. These threads and the
 * test share the answers, requests and released piece counts under one mutex. An answer must be
 * set before its request arrives, because the lookup happens once. Waiting threads notice the stop
 * by looking at a flag every 20 ms.
 */
#include "tests/support/local_http_server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <functional>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 20;
constexpr size_t kWriteBlock = 256 * 1024;

std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// One connection, plain or TLS. Every wait gives up when the server stops.
class Connection {
public:
    // Takes over the socket and, with a TLS context, does the whole handshake here; after a failed
    // one the object is only good for being destroyed.
    Connection(int socket, SSL_CTX* tls, const std::atomic<bool>& stopping) : socket_(socket), stopping_(stopping) {
        if (tls == nullptr) return;
        ssl_ = SSL_new(tls);
        SSL_set_fd(ssl_, socket_);
        if (SSL_accept(ssl_) != 1) failed_ = true;
    }
    ~Connection() {
        if (ssl_ != nullptr) {
            // OpenSSL does not allow a shutdown after a failed handshake.
            if (!failed_) SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        // SSL_set_fd leaves the socket with its caller, so SSL_free does not close it.
        close(socket_);
    }
    bool failed() const { return failed_; }

    // Waits until bytes can be read; false when the server stops first.
    bool WaitReadable() {
        // Bytes that OpenSSL has already decrypted no longer show on the socket: poll would wait
        // for data that is already here.
        if (ssl_ != nullptr && SSL_pending(ssl_) > 0) return true;
        pollfd entry{socket_, POLLIN, 0};
        while (!stopping_.load()) {
            // A hang-up or an error wakes poll too; the read that follows then reports it.
            if (poll(&entry, 1, kPollMs) > 0) return true;
        }
        return false;
    }
    // 0 at the end of the connection, -1 on failure.
    long Read(char* buffer, size_t size) {
        if (!WaitReadable()) return -1;
        if (ssl_ != nullptr) return SSL_read(ssl_, buffer, static_cast<int>(size));
        return recv(socket_, buffer, size, 0);
    }
    bool Write(const char* bytes, size_t size) {
        while (size > 0) {
            const size_t block = std::min(size, kWriteBlock);
            const long sent = ssl_ != nullptr ? SSL_write(ssl_, bytes, static_cast<int>(block))
                                              : send(socket_, bytes, block, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }
    // Waits until the client leaves or the server stops.
    void WaitForClientToLeave() {
        char byte;
        while (Read(&byte, 1) > 0) {}
    }

private:
    int socket_;
    const std::atomic<bool>& stopping_;
    SSL* ssl_ = nullptr;
    bool failed_ = false;
};

// Reads up to the blank line, then as much body as Content-Length names. Without that header the
// body is just what arrived together with the head. False when the client leaves or the server
// stops before the request is complete.
bool ReadRequest(Connection& connection, ReceivedRequest& request) {
    std::string bytes;
    char buffer[4096];
    size_t headerEnd;
    while ((headerEnd = bytes.find("\r\n\r\n")) == std::string::npos) {
        const long got = connection.Read(buffer, sizeof buffer);
        if (got <= 0) return false;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    const size_t lineEnd = bytes.find("\r\n");
    const std::string line = bytes.substr(0, lineEnd);
    const size_t space1 = line.find(' ');
    const size_t space2 = line.find(' ', space1 + 1);
    request.method = line.substr(0, space1);
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4: "/a?x=1".
    request.target = line.substr(space1 + 1, space2 - space1 - 1);
    request.headers = bytes.substr(lineEnd + 2, headerEnd - lineEnd - 2);
    request.body = bytes.substr(headerEnd + 4);
    const std::string length = request.Header("Content-Length");
    const size_t wanted = length.empty() ? 0 : std::stoul(length);
    while (request.body.size() < wanted) {
        const long got = connection.Read(buffer, sizeof buffer);
        if (got <= 0) return false;
        request.body.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// The path of a request target without its query; an absolute target (through a proxy) loses
// its scheme and host.
std::string PathOf(const std::string& target) {
    std::string path = target.substr(0, target.find('?'));
    const size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    return path;
}

// `takePiece` waits for the test's release of each piece of a slow answer.
void SendAnswer(Connection& connection, const HttpAnswer& answer, const std::function<bool()>& takePiece) {
    if (answer.silent) return connection.WaitForClientToLeave();
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Answer\r\nConnection: close\r\n";
    if (!answer.noLength) {
        // The announced length is that of the full body or the test's own text, whatever is really
        // sent, so an answer can break off before its promised end.
        head += "Content-Length: " +
                (answer.lengthHeader.empty() ? std::to_string(answer.body.size()) : answer.lengthHeader) + "\r\n";
    }
    for (const std::string& header : answer.headers) head += header + "\r\n";
    head += "\r\n";
    if (!connection.Write(head.data(), head.size())) return;
    const size_t end = std::min(answer.cutAfter, answer.body.size());
    // Without a piece size one pass sends everything, and an empty body skips the loop. A body of
    // 10 bytes with cutAfter 7 and pieceBytes 3 goes out as 3, 3 and 1 bytes, each after its own
    // release, under a Content-Length of 10.
    const size_t piece = answer.pieceBytes > 0 ? answer.pieceBytes : end;
    for (size_t at = 0; at < end; at += piece) {
        if (answer.pieceBytes > 0 && !takePiece()) return;
        if (!connection.Write(answer.body.data() + at, std::min(piece, end - at))) return;
    }
}

SSL_CTX* MakeTlsContext(const TlsIdentity& identity) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    BIO* certificate =
        BIO_new_mem_buf(identity.certificatePem.data(), static_cast<int>(identity.certificatePem.size()));
    BIO* key = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
    X509* x509 = PEM_read_bio_X509(certificate, nullptr, nullptr, nullptr);
    EVP_PKEY* pkey = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
    // The context takes its own references to the certificate and the key, so both are freed here;
    // the context itself belongs to the caller.
    SSL_CTX_use_certificate(context, x509);
    SSL_CTX_use_PrivateKey(context, pkey);
    X509_free(x509);
    EVP_PKEY_free(pkey);
    BIO_free(certificate);
    BIO_free(key);
    return context;
}

}  // namespace

// Gives the first header of that name in any letter case, without its leading spaces, or an empty
// string. The colon belongs to the comparison, so "Content" does not match "Content-Length".
std::string ReceivedRequest::Header(const std::string& name) const {
    const std::string wanted = Lowercase(name) + ":";
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find("\r\n", start);
        if (end == std::string::npos) end = headers.size();
        const std::string line = headers.substr(start, end - start);
        if (Lowercase(line.substr(0, wanted.size())) == wanted) {
            const size_t value = line.find_first_not_of(' ', wanted.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        start = end + 2;
    }
    return std::string();
}

LocalHttpServer::LocalHttpServer(const TlsIdentity* identity) {
    // Plain sends suppress the signal with MSG_NOSIGNAL, but SSL_write has no such flag: without
    // this, a client that leaves early could end the whole test process.
    std::signal(SIGPIPE, SIG_IGN);
    if (identity != nullptr) tls_ = MakeTlsContext(*identity);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is left at 0, so the system picks a free one and getsockname reads it back.
    // Listening starts before the thread does: a client may connect as soon as the constructor
    // returns.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("the local HTTP server cannot listen");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
    // The flag comes first, or the joins would wait for loops that never end. The listener and the
    // TLS context go last, since the threads use them until they are joined.
    stopping_ = true;
    acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
    close(listener_);
    if (tls_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return std::string(tls_ != nullptr ? "https" : "http") + "://localhost:" + std::to_string(port_) + path;
}

void LocalHttpServer::Answer(const std::string& path, HttpAnswer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A new object replaces the old one, so a connection still sending the earlier answer keeps it
    // alive through its own pointer.
    answers_[path] = std::make_shared<const HttpAnswer>(std::move(answer));
}

std::vector<ReceivedRequest> LocalHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LocalHttpServer::AcceptLoop() {
    pollfd entry{listener_, POLLIN, 0};
    while (!stopping_.load()) {
        if (poll(&entry, 1, kPollMs) <= 0) continue;
        const int socket = accept(listener_, nullptr, nullptr);
        if (socket < 0) continue;
        // Only this thread adds connections; the destructor joins them after this loop ended.
        connections_.emplace_back([this, socket] { Serve(socket); });
    }
}

// Uses up one release for the path, waiting if there is none. Releases made ahead of time are
// kept, and connections to the same path draw on the same count.
bool LocalHttpServer::TakeReleasedPiece(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (releasedPieces_[path] == 0) {
        if (stopping_.load()) return false;
        // The time limit is what lets a stop be seen, since the destructor does not notify.
        pieceReleased_.wait_for(lock, std::chrono::milliseconds(kPollMs));
    }
    --releasedPieces_[path];
    return true;
}

void LocalHttpServer::ReleasePieces(const std::string& path, int count) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        releasedPieces_[path] += count;
    }
    // Notified after the lock is gone, so that woken threads can take the mutex at once. All are
    // woken because they may wait for different paths.
    pieceReleased_.notify_all();
}

void LocalHttpServer::Serve(int socket) {
    Connection connection(socket, static_cast<SSL_CTX*>(tls_), stopping_);
    ReceivedRequest request;
    if (connection.failed() || !ReadRequest(connection, request)) return;
    const std::string path = PathOf(request.target);
    std::shared_ptr<const HttpAnswer> answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the answer goes out: a test that has received its answer finds the
        // request in Requests(). The lock ends before sending, so a slow answer does not hold up
        // the others.
        requests_.push_back(request);
        auto found = answers_.find(path);
        if (found != answers_.end()) answer = found->second;
    }
    HttpAnswer notFound;
    notFound.status = 404;
    SendAnswer(connection, answer != nullptr ? *answer : notFound, [&] { return TakeReleasedPiece(path); });
}
