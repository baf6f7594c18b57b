/*
 * Runs one HTTP or HTTPS request to its end on the calling thread with libcurl, handing the answer
 * to the caller's receiver as it arrives. The URL is escaped and parsed, the options are set on an
 * easy handle, and a loop drives that handle through a multi handle so that a cancel flag can be
 * checked between steps. While the loop runs, curl calls back with pieces of the body; the status
 * and length go to the receiver once, before the first piece. A Transfer on the stack carries the
 * state shared by the loop and the callback.
 */
#include "platform/http.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace {

constexpr long kMaxRedirects = 10;
constexpr int kPollMilliseconds = 20;
// Near the defaults of the system the games were made on: a minute to connect, and a minute
// without a single byte ends a stalled answer.
constexpr long kConnectSeconds = 60;
constexpr long kStallSeconds = 60;

// curl's global setup must come before its other calls; call_once makes threads that arrive
// together wait until it has finished.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Spaces, control bytes and bytes above 0x7E are sent percent-encoded: a raw one would break the
// request line or smuggle a header.
std::string EscapeUnsafeUrlBytes(const std::string& url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // The byte is unsigned so that the comparisons and the shift work above 0x7F: 0xE9 gives "%E9"
    // and a space "%20". A '%' passes unchanged, so escapes already in the URL are not doubled.
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F) {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xF];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

// Keeps a header value on one line. Zero bytes go too, since the caller passes the text on as a C
// string, which would end there.
std::string WithoutLineBreaks(const std::string& text) {
    std::string kept;
    for (char c : text) {
        if (c != '\r' && c != '\n' && c != '\0') kept += c;
    }
    return kept;
}

// Of a certificate's faults only an expired date passes; names and issuers are checked.
int VerifyAllowingExpiry(int ok, X509_STORE_CTX* store) {
    if (!ok && X509_STORE_CTX_get_error(store) == X509_V_ERR_CERT_HAS_EXPIRED) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    return ok;
}

CURLcode SetUpTls(CURL*, void* context, void*) {
    SSL_CTX_set_verify(static_cast<SSL_CTX*>(context), SSL_VERIFY_PEER, VerifyAllowingExpiry);
    return CURLE_OK;
}

// The status stays -1 until Answer has run. The receiver and the flag are only referenced, so both
// must outlive the transfer.
struct Transfer {
    const HttpReceiver& receiver;
    const std::atomic<bool>& cancel;
    CURL* easy = nullptr;
    bool answered = false;
    bool refused = false;
    int status = -1;
};

// Tells the receiver the status and length on the first call; later calls only repeat its
// decision. The length is -1 when the server gave none.
bool Answer(Transfer& transfer) {
    if (transfer.answered) return !transfer.refused;
    transfer.answered = true;
    long code = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    transfer.status = static_cast<int>(code);
    transfer.refused = !transfer.receiver.answer(transfer.status, length);
    return !transfer.refused;
}

size_t ReceiveBody(char* bytes, size_t, size_t size, void* user) {
    Transfer& transfer = *static_cast<Transfer*>(user);
    // Returning fewer bytes than were offered makes curl end the transfer with a write error,
    // which is how both a cancel and a refusal stop it.
    if (transfer.cancel.load() || !Answer(transfer)) return 0;
    if (size > 0 && !transfer.receiver.body(bytes, size)) {
        transfer.refused = true;
        return 0;
    }
    return size;
}

struct CurlHandles {
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    CURLU* url = curl_url();
    curl_slist* headers = nullptr;
    ~CurlHandles() {
        // The easy handle leaves the multi handle before either is destroyed, and the URL and
        // header list are freed last because the easy handle only borrows them.
        if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (multi != nullptr) curl_multi_cleanup(multi);
        if (url != nullptr) curl_url_cleanup(url);
        curl_slist_free_all(headers);
    }
};

void SetOptions(CurlHandles& handles, const HttpRequest& request, Transfer& transfer, char* errorText) {
    CURL* easy = handles.easy;
    curl_easy_setopt(easy, CURLOPT_CURLU, handles.url);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, SetUpTls);
    if (const char* file = std::getenv("SSL_CERT_FILE")) curl_easy_setopt(easy, CURLOPT_CAINFO, file);
    if (const char* folder = std::getenv("SSL_CERT_DIR")) curl_easy_setopt(easy, CURLOPT_CAPATH, folder);
    // An empty proxy string also turns off proxies named in the environment; with neither mode set
    // here, curl looks there itself.
    if (request.proxyMode == HttpProxyMode::Direct) curl_easy_setopt(easy, CURLOPT_PROXY, "");
    if (request.proxyMode == HttpProxyMode::Named) curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());
    if (request.post) {
        handles.headers =
            curl_slist_append(handles.headers, ("Content-Type: " + WithoutLineBreaks(request.contentType)).c_str());
        // The body goes at once, as the games' own system sends it, without waiting for a 100.
        handles.headers = curl_slist_append(handles.headers, "Expect:");
        // The explicit size lets a body with zero bytes go out whole. curl does not copy the body,
        // so the request must stay alive until the transfer ends.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.postBody.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, handles.headers);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, ReceiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
}

// The host of the URL the transfer last spoke to (after redirects).
std::string LastHost(CURL* easy) {
    // This string belongs to the easy handle and is not freed here, unlike the host part below.
    // Any failure gives an empty host.
    char* url = nullptr;
    std::string host;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) return host;
    CURLU* parts = curl_url();
    char* part = nullptr;
    if (parts != nullptr && curl_url_set(parts, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(parts);
    return host;
}

}  // namespace

HttpResult RunHttpRequest(const HttpRequest& request, const HttpReceiver& receiver, const std::atomic<bool>& cancel) {
    InitialiseCurlOnce();
    HttpResult result;
    CurlHandles handles;
    if (handles.easy == nullptr || handles.multi == nullptr || handles.url == nullptr) {
        result.error = "the HTTP library could not start";
        return result;
    }
    const std::string url = EscapeUnsafeUrlBytes(request.url);
    if (curl_url_set(handles.url, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        result.error = "bad URL";
        return result;
    }
    char errorText[CURL_ERROR_SIZE] = "";
    Transfer transfer{receiver, cancel};
    transfer.easy = handles.easy;
    SetOptions(handles, request, transfer, errorText);
    curl_multi_add_handle(handles.multi, handles.easy);

    int running = 1;
    // Each pass waits at most kPollMilliseconds for the network, so a cancel is noticed soon even
    // when no data comes.
    while (running != 0) {
        if (cancel.load()) {
            result.outcome = HttpOutcome::Cancelled;
            result.status = transfer.status;
            return result;
        }
        if (curl_multi_perform(handles.multi, &running) != CURLM_OK) break;
        if (running != 0) curl_multi_poll(handles.multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    // Starts as a failure, so leaving the loop without a finished message is reported as an error.
    CURLcode code = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(handles.multi, &left)) {
        if (message->msg == CURLMSG_DONE) code = message->data.result;
    }
    // Cancel is tested first, because a transfer stopped by ReceiveBody would otherwise look like
    // a write error.
    if (cancel.load()) {
        result.outcome = HttpOutcome::Cancelled;
    } else if (code == CURLE_OK && Answer(transfer)) {
        result.outcome = HttpOutcome::Complete;
    } else {
        result.error = transfer.refused ? "refused by the receiver"
                                        : (errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
        if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_ISSUER_ERROR) {
            result.certificateRefused = true;
            result.host = LastHost(handles.easy);
        }
    }
    result.status = transfer.status;
    // A transfer can fail after the status line but before any body, leaving -1 here; curl's own
    // record then gives the status, where 0 means that no answer came.
    if (result.status < 0) {
        long code = 0;
        if (curl_easy_getinfo(handles.easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code > 0) {
            result.status = static_cast<int>(code);
        }
    }
    return result;
}
