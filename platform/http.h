#pragma once
// HTTP and HTTPS requests for the download worker. Blocking: one call carries one request on the
// calling thread, which alone opens and closes the transfer's handles. Only http and https are
// spoken, redirects included (at most 10); certificates and host names are checked, and of a
// certificate's faults only an expired date is let pass.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class HttpProxyMode {
    System,  // the environment's proxy variables (http_proxy, https_proxy, no_proxy)
    Direct,  // no proxy at all
    Named,   // `proxy` below
};

struct HttpRequest {
    std::string url;
    bool post = false;
    std::string postBody;     // POST only, sent as it is
    std::string contentType;  // POST only; CR, LF and NUL are dropped from it
    std::string userAgent;
    HttpProxyMode proxyMode = HttpProxyMode::System;
    std::string proxy;  // Named: "host:port"
};

// Called on the transferring thread. `answer` once the final answer's status and announced length
// (-1 when it gives none) are known, before its first body bytes; `body` for each piece of the
// body. Either returning false ends the transfer as failed.
struct HttpReceiver {
    std::function<bool(int status, int64_t announcedLength)> answer;
    std::function<bool(const char* bytes, size_t size)> body;
};

enum class HttpOutcome { Complete, Failed, Cancelled };

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = -1;    // of the final answer; -1 when none arrived
    std::string error;  // why it failed, for logs and tests
    // The failure was the check of a server's certificate or host name, at `host`.
    bool certificateRefused = false;
    std::string host;
};

// Runs the request until its body is complete, it fails, or `cancel` is set (seen within about
// 20 ms, also while connecting or waiting for a silent server). A body shorter than announced
// fails. A CA file or folder named by SSL_CERT_FILE or SSL_CERT_DIR replaces the system's.
HttpResult RunHttpRequest(const HttpRequest& request, const HttpReceiver& receiver, const std::atomic<bool>& cancel);
