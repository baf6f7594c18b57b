#include "platform/decoder_client.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/decoder_arena.h"
#include "platform/program_start.h"
#include "platform/window.h"
#include "decode/decoder_sandbox.h"

namespace {

// A wait on the decoder looks at the window between slices of this length, and hands it its
// events as often as every other wait in the player.
constexpr int kWaitSliceMs = 20;

// Variables of the player handed to the decoder, the only ones it gets.
const char* const kPassedVariables[] = {"UBSAN_OPTIONS", "LSAN_OPTIONS", kDecoderTestFaultsVariable};

int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// The decoder's resident bytes, 0 when they cannot be read. Its address space is bounded by the
// kernel, except under AddressSanitizer, whose shadow needs more: the player bounds its resident
// memory to the same figure.
uint64_t ResidentBytes(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/statm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    unsigned long long size = 0, resident = 0;
    if (got <= 0 || std::sscanf(text, "%llu %llu", &size, &resident) != 2) return 0;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The environment the decoder gets: its own address sanitizer's options (the player's are for
// the player, and some would clash with the decoder's bounds), the other sanitizers' as the
// player has them, and the tests' variable when it is set.
std::vector<std::string> DecoderEnvironment(bool testFaults) {
    std::vector<std::string> environment = {std::string("ASAN_OPTIONS=") + kDecoderSanitizerOptions};
    for (const char* name : kPassedVariables) {
        const char* value = std::getenv(name);
        if (value) environment.push_back(std::string(name) + "=" + value);
    }
    if (testFaults && !std::getenv(kDecoderTestFaultsVariable))
        environment.push_back(std::string(kDecoderTestFaultsVariable) + "=1");
    return environment;
}

// Where the decoder lies: beside this program, else where this build made it (the test
// programs lie in a folder of their own).
std::vector<std::string> DecoderPaths() {
    std::vector<std::string> paths;
    const std::string self = ThisProgramPath();
    const size_t slash = self.rfind('/');
    if (slash != std::string::npos) paths.push_back(self.substr(0, slash + 1) + "zant-decoder");
#ifdef ZANT_DECODER_BUILD_PATH
    paths.push_back(ZANT_DECODER_BUILD_PATH);
#endif
    return paths;
}

// What a wait ended with.
enum class Answer { Reply, Closed, Lost, PastBudget, PastMemory };

class DecoderClient {
public:
    bool Decode(const ApartImageRequest& request, DecodedImage& out);
    ImageLoadFault SendFault(DecoderRequestKind kind, DecoderReply* reply);
    void AllowTestFaults(bool allowed) { testFaultsAllowed_ = allowed; }
    void SetBudget(int ms) { budgetMs_ = ms > 0 ? ms : kImageDecodeBudgetMs; }
    int Process() const { return pid_; }
    std::mutex& Lock() { return mutex_; }

private:
    // Started now if none runs; false when it cannot be.
    bool Running();
    bool Start();
    void End();
    bool Send(const DecoderRequest& request, int fd);
    Answer Wait(DecoderReply& reply, uint32_t serial, int64_t deadline);
    ImageLoadFault FaultOf(Answer answer);
    bool TestFaultsOn() const { return testFaultsAllowed_ || std::getenv(kDecoderTestFaultsVariable) != nullptr; }
    ImageLoadFault HandOver(const DecoderReply& size, uint32_t serial, int64_t deadline, DecodedImage& out);

    std::mutex mutex_;
    pid_t pid_ = -1;
    int socket_ = -1;
    bool startedWithTestFaults_ = false;
    bool limitsTold_ = false;
    bool testFaultsAllowed_ = false;
    int budgetMs_ = kImageDecodeBudgetMs;
    uint32_t serial_ = 0;
    DecoderArena arena_;
};

bool DecoderClient::Running() {
    // A decoder answers the test faults as they were allowed when it started.
    if (pid_ > 0 && startedWithTestFaults_ != TestFaultsOn()) End();
    return pid_ > 0 || Start();
}

bool DecoderClient::Start() {
    if (!arena_.Ready()) return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // Above the numbers the decoder finds them at, so that placing one never overwrites the other.
    const int ends[2] = {pair[0], fcntl(pair[1], F_DUPFD_CLOEXEC, kDecoderArenaFd + 1)};
    const int arena = fcntl(arena_.Fd(), F_DUPFD_CLOEXEC, kDecoderArenaFd + 1);
    close(pair[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kDecoderSocketFd);
    posix_spawn_file_actions_adddup2(&actions, arena, kDecoderArenaFd);
    startedWithTestFaults_ = TestFaultsOn();
    std::vector<std::string> environment = DecoderEnvironment(startedWithTestFaults_);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string tell = "--tell-limits";
    pid_t pid = -1;
    for (std::string& path : DecoderPaths()) {
        std::vector<char*> argv = {path.data()};
        if (!limitsTold_) argv.push_back(tell.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) break;
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    close(arena);
    if (pid <= 0) {
        close(ends[0]);
        return false;
    }
    limitsTold_ = true;
    pid_ = pid;
    socket_ = ends[0];
    return true;
}

// At once, whatever it is doing: nothing it holds is wanted.
void DecoderClient::End() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    }
    if (socket_ >= 0) close(socket_);
    pid_ = -1;
    socket_ = -1;
}

bool DecoderClient::Send(const DecoderRequest& request, int fd) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec part{const_cast<DecoderRequest*>(&request), sizeof request};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t sent;
    do {
        sent = sendmsg(socket_, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof request);
}

Answer DecoderClient::Wait(DecoderReply& reply, uint32_t serial, int64_t deadline) {
    for (;;) {
        if (ProcessMessagesIfDue(kAnswerIntervalMs) != 0) return Answer::Closed;
        pollfd watch{socket_, POLLIN, 0};
        const int ready = poll(&watch, 1, kWaitSliceMs);
        if (ready < 0 && errno != EINTR) return Answer::Lost;
        if (ready > 0) {
            const ssize_t got = recv(socket_, &reply, sizeof reply, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got != static_cast<ssize_t>(sizeof reply)) return Answer::Lost;
            if (reply.serial == serial) return Answer::Reply;
            continue;
        }
        if (NowMs() > deadline) return Answer::PastBudget;
        if (ResidentBytes(pid_) > kDecoderAddressSpaceBytes) return Answer::PastMemory;
    }
}

ImageLoadFault DecoderClient::FaultOf(Answer answer) {
    End();
    if (answer == Answer::Closed) return ImageLoadFault::Closed;
    return answer == Answer::PastMemory ? ImageLoadFault::OutOfMemory : ImageLoadFault::Unreadable;
}

// The pixels of an accepted size, through the arena into `out`.
ImageLoadFault DecoderClient::HandOver(const DecoderReply& size, uint32_t serial, int64_t deadline, DecodedImage& out) {
    const uint64_t bytes = uint64_t(size.width) * uint64_t(size.height) * 4;
    DecoderRequest handOver;
    handOver.kind = DecoderRequestKind::HandOver;
    handOver.serial = serial;
    try {
        out.pixels.reserve(bytes / 4);
    } catch (const std::bad_alloc&) {
        handOver.kind = DecoderRequestKind::Drop;
    }
    if (handOver.kind == DecoderRequestKind::HandOver && !arena_.Hold(bytes)) handOver.kind = DecoderRequestKind::Drop;
    handOver.arenaBytes = arena_.Size();
    if (!Send(handOver, -1)) return FaultOf(Answer::Lost);
    if (handOver.kind == DecoderRequestKind::Drop) return ImageLoadFault::OutOfMemory;
    DecoderReply ready;
    const Answer answer = Wait(ready, serial, deadline);
    if (answer != Answer::Reply) return FaultOf(answer);
    if (ready.kind != DecoderReplyKind::ImageReady) return ImageLoadFault::Unreadable;
    if (!arena_.CopyOut(bytes, out.pixels)) return ImageLoadFault::OutOfMemory;
    out.width = size.width;
    out.height = size.height;
    return ImageLoadFault::None;
}

// Bytes the player holds, as a descriptor the decoder can read and nobody can change.
int SealedBytes(const void* bytes, size_t size) {
    const int fd = memfd_create("zant-decoder-file", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    const char* from = static_cast<const char*>(bytes);
    for (size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, from + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<size_t>(wrote);
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

// The test fault named by bytes beginning with kTestFaultPrefix, or DecodeImage.
DecoderRequestKind KindOf(const void* bytes, size_t size) {
    const size_t prefix = std::strlen(kTestFaultPrefix);
    if (size < prefix || std::memcmp(bytes, kTestFaultPrefix, prefix) != 0) return DecoderRequestKind::DecodeImage;
    const std::string name(static_cast<const char*>(bytes) + prefix, size - prefix);
    if (name.rfind("crash", 0) == 0) return DecoderRequestKind::CrashForTests;
    if (name.rfind("spin", 0) == 0) return DecoderRequestKind::SpinForTests;
    if (name.rfind("allocate", 0) == 0) return DecoderRequestKind::AllocateForTests;
    return DecoderRequestKind::DecodeImage;
}

bool DecoderClient::Decode(const ApartImageRequest& request, DecodedImage& out) {
    out = DecodedImage();
    if (!request.bytes || request.size < 4) {
        out.fault = ImageLoadFault::Unreadable;
        return false;
    }
    // Once the window closes no picture is wanted: the decoder is not asked.
    if (ProcessMessagesIfDue(kAnswerIntervalMs) != 0) {
        out.fault = ImageLoadFault::Closed;
        return false;
    }
    if (TestFaultsOn()) {
        const DecoderRequestKind kind = KindOf(request.bytes, request.size);
        if (kind != DecoderRequestKind::DecodeImage) {
            out.fault = SendFault(kind, nullptr);
            return false;
        }
    }
    const int fd = SealedBytes(request.bytes, request.size);
    if (fd < 0) {
        out.fault = errno == ENOMEM || errno == ENOSPC ? ImageLoadFault::OutOfMemory : ImageLoadFault::Unreadable;
        return false;
    }
    DecoderRequest decode;
    decode.kind = DecoderRequestKind::DecodeImage;
    decode.serial = ++serial_;
    decode.limit = request.maxPixels;
    // A decoder that ended since its last request (killed from outside) is started again once.
    bool sent = Running() && Send(decode, fd);
    if (!sent && pid_ > 0) {
        End();
        sent = Start() && Send(decode, fd);
    }
    close(fd);
    if (!sent) {
        End();
        out.fault = ImageLoadFault::Unreadable;
        return false;
    }
    const int64_t deadline = NowMs() + budgetMs_;
    DecoderReply size;
    const Answer answer = Wait(size, decode.serial, deadline);
    if (answer != Answer::Reply) {
        out.fault = FaultOf(answer);
        return false;
    }
    if (size.kind != DecoderReplyKind::ImageSize) {
        out.fault = size.kind == DecoderReplyKind::Refused ? static_cast<ImageLoadFault>(size.fault)
                                                           : ImageLoadFault::Unreadable;
        if (out.fault == ImageLoadFault::None || out.fault == ImageLoadFault::Closed)
            out.fault = ImageLoadFault::Unreadable;
        return false;
    }
    // The decoder's word is checked, not trusted.
    const bool fits = size.width > 0 && size.height > 0 && size.width <= kMaxImageSide &&
                      size.height <= kMaxImageSide && int64_t{size.width} * size.height <= request.maxPixels &&
                      int64_t{size.width} * size.height <= kMaxImagePixels;
    if (!fits || (request.accept && !request.accept(size.width, size.height))) {
        DecoderRequest drop;
        drop.kind = DecoderRequestKind::Drop;
        drop.serial = decode.serial;
        if (!Send(drop, -1)) End();
        out.fault = fits ? ImageLoadFault::TooLarge : ImageLoadFault::Unreadable;
        return false;
    }
    const ImageLoadFault fault = HandOver(size, decode.serial, deadline, out);
    if (fault != ImageLoadFault::None) {
        out = DecodedImage();
        out.fault = fault;
        return false;
    }
    return true;
}

ImageLoadFault DecoderClient::SendFault(DecoderRequestKind kind, DecoderReply* reply) {
    DecoderRequest request;
    request.kind = kind;
    request.serial = ++serial_;
    if (!Running() || !Send(request, -1)) return FaultOf(Answer::Lost);
    DecoderReply answer;
    const Answer how = Wait(answer, request.serial, NowMs() + budgetMs_);
    if (how != Answer::Reply) return FaultOf(how);
    if (reply) *reply = answer;
    return answer.kind == DecoderReplyKind::Refused ? static_cast<ImageLoadFault>(answer.fault) : ImageLoadFault::None;
}

DecoderClient& Client() {
    // Never destroyed: the decoder ends with the player (its socket closes, and it asked the
    // kernel to end it with its parent).
    static DecoderClient* client = new DecoderClient;
    return *client;
}

}  // namespace

bool DecodeImageApart(const ApartImageRequest& request, DecodedImage& out) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    return Client().Decode(request, out);
}

void AllowDecoderTestFaultsForTests(bool allowed) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    Client().AllowTestFaults(allowed);
}

ImageLoadFault SendDecoderFaultForTests(DecoderRequestKind kind, DecoderReply* reply) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    return Client().SendFault(kind, reply);
}

void SetDecoderBudgetForTests(int milliseconds) {
    std::lock_guard<std::mutex> hold(Client().Lock());
    Client().SetBudget(milliseconds);
}

int DecoderProcessForTests() {
    std::lock_guard<std::mutex> hold(Client().Lock());
    return Client().Process();
}
