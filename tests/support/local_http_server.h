#pragma once
// A small HTTP or HTTPS server of the tests on 127.0.0.1. Each path answers as the test describes:
// normally, piece by piece as the test releases them, cut short, with a false or no length,
// redirected, or not at all. Every request it receives is kept for the test to look at. One thread per connection; the connection closes
// after each answer.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_certificates.h"

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // further header lines ("Location: ...")
    // The Content-Length sent: the body's size unless `lengthHeader` gives the text, or
    // `noLength` leaves the header out (the end of the body is then the end of the connection).
    std::string lengthHeader;
    bool noLength = false;
    size_t cutAfter = std::numeric_limits<size_t>::max();  // body bytes sent before the connection is cut
    // Slow answers: the body in pieces of this size, each sent once the test releases it, so that
    // the test, not the clock, decides what the client has seen when.
    size_t pieceBytes = 0;
    bool silent = false;  // no answer at all; waits until the client leaves
};

struct ReceivedRequest {
    std::string method;
    std::string target;   // as in the request line (absolute through a proxy)
    std::string headers;  // the header lines as sent
    std::string body;
    // The value of header `name` (case-insensitive); empty when absent.
    std::string Header(const std::string& name) const;
};

class LocalHttpServer {
public:
    // Plain HTTP, or HTTPS with `identity`.
    explicit LocalHttpServer(const TlsIdentity* identity = nullptr);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    // "http://localhost:PORT" + path (https with an identity).
    std::string Url(const std::string& path) const;
    // How `path` (without its query) answers; any other path answers 404.
    void Answer(const std::string& path, HttpAnswer answer);
    std::vector<ReceivedRequest> Requests() const;
    // Lets the next `count` pieces of the slow answers of `path` go, in the order the requests
    // reach them.
    void ReleasePieces(const std::string& path, int count = 1);

private:
    void AcceptLoop();
    void Serve(int socket);
    // Waits until a piece of `path` is released and takes it; false when the server stops first.
    bool TakeReleasedPiece(const std::string& path);

    int listener_ = -1;
    int port_ = 0;
    void* tls_ = nullptr;  // SSL_CTX
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const HttpAnswer>> answers_;
    std::vector<ReceivedRequest> requests_;
    std::map<std::string, int> releasedPieces_;
    std::condition_variable pieceReleased_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};
