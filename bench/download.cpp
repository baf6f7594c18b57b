// Cost of a download: a 50 MB body from our local server through the HTTP layer into the
// worker's body block (the transfer phase; the worker's fixed waits are not part of it), against
// reading the same answer from the same server with a bare socket into a block of its size.
// Also the block's size against the body, which must stay within one growth step of it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/http.h"
#include "net/download_job.h"
#include "bench/ratio_report.h"
#include "tests/support/local_http_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kBodyBytes = 50u * 1024 * 1024;

LocalHttpServer& Server() {
    static LocalHttpServer server;
    static bool ready = [] {
        HttpAnswer answer;
        answer.body.assign(kBodyBytes, 'd');
        server.Answer("/big.bin", answer);
        HttpAnswer unannounced = answer;
        unannounced.noLength = true;
        server.Answer("/unannounced.bin", unannounced);
        return true;
    }();
    (void)ready;
    return server;
}

// The worker's way: the HTTP layer feeding the body block.
size_t Download(const std::string& url, size_t* capacity) {
    DownloadBody body;
    HttpRequest request;
    request.url = url;
    request.userAgent = "bench";
    request.proxyMode = HttpProxyMode::Direct;
    HttpReceiver receiver;
    receiver.answer = [&](int status, int64_t length) { return status == 200 && body.Expect(length); };
    receiver.body = [&](const char* bytes, size_t size) { return body.Append(bytes, size); };
    const std::atomic<bool> cancel{false};
    if (RunHttpRequest(request, receiver, cancel).outcome != HttpOutcome::Complete) return 0;
    if (capacity != nullptr) *capacity = body.bytes().capacity();
    return body.bytes().size();
}

// The reference: one GET written by hand and the whole answer read into a block of its size.
size_t ReadWithSocket(int port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    if (send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) return 0;
    std::string block(kBodyBytes + 4096, '\0');
    size_t received = 0;
    for (;;) {
        const ssize_t got = recv(fd, block.data() + received, std::min<size_t>(block.size() - received, 1 << 20), 0);
        if (got <= 0) break;
        received += static_cast<size_t>(got);
    }
    close(fd);
    benchmark::DoNotOptimize(block.data());
    return received;
}

void BM_DownloadAgainstSocketRead(benchmark::State& state) {
    LocalHttpServer& server = Server();
    const std::string path = state.range(0) == 0 ? "/big.bin" : "/unannounced.bin";
    Clock::duration measured{}, reference{};
    size_t capacity = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (Download(server.Url(path), &capacity) != kBodyBytes) state.SkipWithError("the download failed");
        const auto t1 = Clock::now();
        if (ReadWithSocket(server.port(), path) < kBodyBytes) state.SkipWithError("the socket read failed");
        measured += t1 - t0;
        reference += Clock::now() - t1;
    }
    ReportRatio(state, {"download_ns_per_byte", "socket_ns_per_byte"}, measured, reference,
                static_cast<double>(state.iterations()) * kBodyBytes);
    state.counters["block_bytes_per_body_byte"] = static_cast<double>(capacity) / kBodyBytes;
}
// 0: the answer announces its length; 1: it does not.
BENCHMARK(BM_DownloadAgainstSocketRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
BENCHMARK_MAIN();
